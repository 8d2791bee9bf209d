/*
 * Runs an on-screen keyboard that edits one shared text, G::keyboard_input_string, and mirrors it
 * into an input field and an optional label line. open_keyboard builds it from a template and
 * awake saves the focus globals. Pointer and joystick presses meet in ClickButton, which adds the
 * character at once and leaves the key's action to ClickButton2 0.1 s later. prepare_GoOut starts
 * the way out; FinishGoOut must follow it to restore the focus, settle the field's text by
 * saveinputfield and tell the owner listed in kOwners. Come-in, key press, page change and way out
 * each hold busy_ while they run.
 */
#include "src/textentry/keyboard.h"

#include "engine/anim/tween.h"
#include "engine/text/layout.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/joystick_reader.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/textentry/input_emails.h"

namespace vellmira {

using engine::Color;
using G = globals;

// ---------------------------------------------------------------------------------------
// Owners

namespace {

// Who hears the return, by the edited field's object name: the owner object (a screen made
// from a template is the template's clone), its report method, and the focus code a cancel
// gives back.
struct Owner {
  const char* field;
  const char* object;
  bool clone;
  const char* method;
  focus::Code cancel_code;
};
// The edited field's object name selects the row. A saved "input_name", for example, calls
// "karteles::UpdateWroteName" on "Karteles" with the typed text, while a cancel calls nothing and
// only sets G::dialogue_open to focus::kProfileCards. A field without a row still gets its text,
// but nobody is told.
constexpr Owner kOwners[] = {
    {"input_name", "Karteles", false, "karteles::UpdateWroteName", focus::kProfileCards},
    {"input_surname", "Karteles", false, "karteles::UpdateWroteSurName", focus::kProfileCards},
    {"input_email", input_emails::kTemplate, true, "input_emails::ExportEmailWroteNewEmail", focus::kPanel},
    {"input_multiname", "multiplayer", false, "multiplayer::InputNewName", focus::kHandOver},
};

std::string owner_object(const Owner& o) {
  return o.clone ? engine::clone_name(o.object) : o.object;
}

const Owner* owner_of(std::string_view field_name) {
  for (const Owner& o : kOwners)
    if (field_name == o.field) return &o;
  return nullptr;
}

}  // namespace

namespace keyboard_owners {

NamedMethods<std::string>& methods() {
  // A local static is built on the first call, so code that registers a method during static
  // initialisation finds the table ready whatever the order of the source files.
  static NamedMethods<std::string> m;
  return m;
}

bool call(std::string_view owner_object, std::string_view qualified_name, const std::string& text) {
  return methods().call(owner_object, qualified_name, text);
}

std::vector<std::string> names_in_use() {
  std::vector<std::string> out;
  for (const Owner& o : kOwners) out.emplace_back(o.method);
  return out;
}

// The names come from kOwners itself, so a new row is covered here without a second list to
// maintain.
std::vector<std::string> unbound() { return methods().unbound(names_in_use()); }

}  // namespace keyboard_owners

namespace {

// Removes the last character (a whole UTF-8 sequence, so the text stays valid).
void drop_last_character(std::string& s) {
  // On an empty text size() - 1 would wrap round to a huge index.
  if (s.empty()) return;
  // Continuation bytes have the form 10xxxxxx, so the loop steps back over them to the lead byte.
  // For "aé" (61 C3 A9) i goes from 2 to 1, and erase(1) leaves "a".
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation, come-in and return

void keyboard::awake() {
  coming_in_ = busy_.sequence();
  keyboard_input_string = G::keyboard_input_string;
  // The previous focus code must be read before kOverlay replaces it, because FinishGoOut gives it
  // back. update takes input only while the code is still kOverlay.
  dialogue_open = G::dialogue_open;
  G::dialogue_open = focus::kOverlay;
  joystickno = G::joystickno;
}

void keyboard::prepare_ComeIn() {
  coming_in_ = busy_.sequence();
  start_routine(prepare_ComeInCo());
}

// Lays the keyboard out before the "comein" trigger starts the animation. Side 1 is centred on
// every screen size; sides 0 and 2 are shifted by 435 only on a large screen, and otherwise the
// template's own position stays.
engine::Routine keyboard::prepare_ComeInCo() {
  if (G::GL_DETAILS == detail_level::kHigh && keyboard_back)
    keyboard_back->color = clr_dark_keyboard_seethrough;
  if (the_keyboard) {
    engine::Rect& r = the_keyboard->rect();
    const int gs = G::GL_GUISIZE;
    const float scale = gs == size_class::kMediumScreen  ? 0.75f
                        : gs == size_class::kSmallScreen ? 0.9f
                                                         : 0.55f;
    r.scale = {scale, scale, 1};
    const int side = static_cast<int>(keyboardSide);
    if (side == 1) r.anchored_position = {0, -800};
    else if (gs == size_class::kLargeScreen && side == 0) r.anchored_position = {-435, -800};
    else if (gs == size_class::kLargeScreen && side == 2) r.anchored_position = {435, -800};
    if (hasLabel) r.set_size(1920, 890);
  }
  if (hasLabel) {
    if (keyboard_up) keyboard_up->object()->set_active(true);
    if (label_text) label_text->set_text(label_line());
  }
  if (tanimator) tanimator->set_trigger("comein");
  co_await engine::next_frame();
}

// Builds the rich text of the label: the typed text, or the grey placeholder while nothing is
// typed, after the title if there is one. A colon is added only when the title has none anywhere,
// so "Name" shows as "Name:" and "Name:" stays as it is. The title goes in unchanged, while the
// other two pass through engine::plain_run.
std::string keyboard::label_line() const {
  const std::string typed = G::keyboard_input_string.empty() && !placeholder.empty()
                                ? "<color=#909090>" + engine::plain_run(placeholder) + "</color>"
                                : engine::plain_run(G::keyboard_input_string);
  if (!hasTitle) return typed;
  const bool colon = theTitle.find(':') != std::string::npos;
  return "<color=#505050>" + theTitle + (colon ? "</color>" : ":</color>") + " " + typed;
}

void keyboard::set_placeholder(std::string text) {
  placeholder = std::move(text);
  if (hasLabel && label_text) label_text->set_text(label_line());
}

void keyboard::PlaySlide() { play(sound_slide); }

void keyboard::FinishComeIn() {
  // In joystick mode a key has to be selected before input starts, since myTouchJoystick finds its
  // way from the key numbered G::joystickno.
  if (joystick_mode()) SelectButtons("g");
  coming_in_.release();
}

void keyboard::prepare_GoOut() {
  going_out_ = busy_.sequence();
  start_routine(prepare_GoOutCo());
}

engine::Routine keyboard::prepare_GoOutCo() {
  if (tanimator) tanimator->set_trigger("goout");
  co_await engine::next_frame();
}

// The saved focus is restored before the owner is told, so a focus change made by the owner's
// method is not overwritten. On a cancel the field returns to its text at opening, which undoes
// the live updates made while typing.
void keyboard::FinishGoOut() {
  going_out_.release();
  G::dialogue_open = dialogue_open;
  G::joystickno = joystickno;
  if (selected_input_field)
    selected_input_field->set_text(saveinputfield ? G::keyboard_input_string : field_text_at_opening);
  engine::destroy(object());

  const std::string field_name = selected_input_field ? selected_input_field->object()->name()
                                                      : std::string();
  const Owner* owner = owner_of(field_name);
  if (saveinputfield) {
    if (owner) keyboard_owners::call(owner_object(*owner), owner->method, G::keyboard_input_string);
  } else if (owner) {
    // This replaces the focus code restored above; a field without an owner keeps the restored
    // one.
    G::dialogue_open = owner->cancel_code;
  }
}

// ---------------------------------------------------------------------------------------
// Mode switches

void keyboard::Event_LoseJoystick() {
  // A TV build stays in joystick mode: its remote has no pointer of its own.
  if (!pointer_leaves_joystick()) return;
  G::GL_INPUT = input_mode::kTouch;
  SelectButtons("");
  play(sound_click);
}

void keyboard::Activated_Joystick() {
  if (!joystick_takes_over(true)) return;
  SelectButtons("g");
}

void keyboard::Activated_Touch() { Event_LoseJoystick(); }

// ---------------------------------------------------------------------------------------
// Highlight and pointer

Color keyboard::normal_colour(const keys::Key& k) const {
  if (k.kind == keys::Kind::Function) return clr_normal2;
  if (k.kind == keys::Kind::Caps && capslock) return clr_enabled_normal;
  return clr_normal;
}

Color keyboard::selected_colour(const keys::Key& k) const {
  return k.kind == keys::Kind::Caps && capslock ? clr_enabled_selected : clr_selected;
}

// Names without an entry in buttons are ignored. The call below needs its namespace, because this
// member hides the free function of the same name.
void keyboard::tint(std::string_view key, Color c) {
  auto it = buttons.find(key);
  if (it != buttons.end()) vellmira::tint(it->second, c);
}

void keyboard::reset_page_colours() {
  // Only keys of the showing page are reset, so any other value of keyboard_showing leaves the
  // colours alone.
  if (keyboard_showing != 1 && keyboard_showing != 2) return;
  const keys::Key* all = keys::all_keys();
  for (int i = 0; i < keys::kKeyCount; ++i)
    if (all[i].page == keyboard_showing) tint(all[i].name, normal_colour(all[i]));
  tint("numbers", clr_normal2);
  tint("letters", clr_normal2);
}

// Moves the highlight to one key. The number is cleared and the page recoloured first, so a name
// that matches no key leaves nothing selected and plays no sound.
void keyboard::SelectButtons(std::string_view whichbutton) {
  G::joystickno = 0;
  reset_page_colours();
  const keys::Key* k = keys::find(whichbutton);
  if (!k) return;
  Play_select();
  // The "numbers" and "letters" keys share one number, so both are tinted and the highlight stays
  // right when the page changes.
  if (k->number == keys::kPageKeyNumber) {
    tint("numbers", clr_selected);
    tint("letters", clr_selected);
  } else {
    tint(k->name, selected_colour(*k));
  }
  G::joystickno = k->number;
}

void keyboard::Event_Button_Enter(std::string_view button) {
  // Leaving joystick mode recolours the whole page, so it must come before the hover tint or it
  // would wipe it.
  Event_LoseJoystick();
  if (const keys::Key* k = keys::find(button)) tint(k->name, selected_colour(*k));
}

void keyboard::Event_Button_Exit(std::string_view button) {
  if (const keys::Key* k = keys::find(button)) tint(k->name, normal_colour(*k));
}

void keyboard::Event_Button_click(std::string_view button) {
  play(sound_click);
  if (const keys::Key* k = keys::find(button))
    tint(k->name, k->kind == keys::Kind::Caps && capslock ? clr_enabled_pressed : clr_pressed);
}

void keyboard::Touch_Button(std::string_view thebutton) {
  if (movingnow) return;
  // On a TV the touched key becomes the joystick's selected key; elsewhere a touch ends joystick
  // mode. Both recolour the page, so they come before ClickButton sets the pressed colour.
  if (tv_build()) SelectButtons(thebutton);
  else Event_LoseJoystick();
  ClickButton(thebutton);
}

void keyboard::Play_select() { play(sound_click); }

// ---------------------------------------------------------------------------------------
// Key presses

void keyboard::ClickButton(std::string_view thebutton) {
  const keys::Key* k = keys::find(thebutton);
  const std::string typed = k ? keys::typed_text(*k, capslock) : std::string();
  // A character past the field's limit is refused.
  const bool takes = fits(typed);
  play(takes ? sound_ok : sound_wrong);
  currentbutton = std::string(thebutton);
  BusyHold busy = busy_.sequence();
  if (k) {
    tint(k->name, clr_pressed);
    // The shared text grows at once, but the field and the label follow only in ClickButton2.
    if (takes) G::keyboard_input_string += typed;
  }
  WaitAndDo(0.1f, [this, busy] { ClickButton2(busy); });
}

// Counts code points, not bytes, so an accented letter uses one place. With a limit of 20, a text
// of 19 takes one more character and a text of 20 refuses it. Keys that type nothing always pass,
// and a limit of 0 or less means no limit.
bool keyboard::fits(std::string_view typed) const {
  const int limit = selected_input_field ? selected_input_field->character_limit : 0;
  return typed.empty() || limit <= 0 ||
         engine::code_point_count(G::keyboard_input_string) + engine::code_point_count(typed) <=
             static_cast<std::size_t>(limit);
}

// A page change or the way out takes its own hold before the press lets go of its one.
void keyboard::ClickButton2(BusyHold busy) {
  const keys::Key* k = keys::find(currentbutton);
  if (k) {
    tint(k->name, joystick_mode() ? selected_colour(*k) : normal_colour(*k));
    const std::string_view n = k->name;
    if (n == "back1" || n == "back2") {
      Click_Back();
    } else if (k->kind == keys::Kind::Caps) {
      Click_CapsLock();
    } else if (n == "numbers") {
      Click_Numbers();
    } else if (n == "letters") {
      Click_Letters();
    } else if (n == "return1" || n == "return2") {
      Click_Return();
    } else if (n == "exit1" || n == "exit2") {
      // Update_Selected_Input_Field below still writes the typed text into the field; FinishGoOut
      // later puts the opening text back.
      saveinputfield = false;
      prepare_GoOut();
    }
  }
  busy.release();
  Update_Selected_Input_Field();
}

void keyboard::Click_Back() { drop_last_character(G::keyboard_input_string); }

void keyboard::Click_CapsLock() {
  capslock = !capslock;
  for (auto& [letter, label] : letter_labels) {
    // Only one-character names are letters to convert; 'q' (113) becomes 113 - 97 + 65 = 81, 'Q'.
    if (!label || letter.size() != 1) continue;
    const char c = letter[0];
    label->set_text(std::string(1, capslock ? static_cast<char>(c - 'a' + 'A') : c));
  }
  // ClickButton2 tinted the pressed key by the old caps state, so both caps keys are coloured
  // again for the new one.
  const Color normal = capslock ? clr_enabled_normal : clr_normal;
  const Color selected = capslock ? clr_enabled_selected : clr_selected;
  const bool joystick = joystick_mode();
  tint("caps1", joystick && G::joystickno == 22 ? selected : normal);
  tint("caps2", joystick && G::joystickno == 32 ? selected : normal);
}

// Fades the old page out, then page_change2 swaps the groups and fades the new one in, and
// page_change3 ends the change. A missing group skips its fade but not the next step, so the hold
// in paging_ is still released.
void keyboard::page_change(bool to_numbers) {
  paging_ = busy_.sequence();
  play(sound_slide);
  engine::CanvasGroup* from = to_numbers ? keyboard_letters.get() : keyboard_numbers.get();
  if (!from) {
    page_change2(to_numbers);
    return;
  }
  engine::tween_alpha(from, 0, 0.05f).ease(engine::Ease::InOutSine).owner(this).on_complete([this, to_numbers] {
    page_change2(to_numbers);
  });
}

void keyboard::page_change2(bool to_numbers) {
  engine::CanvasGroup* from = to_numbers ? keyboard_letters.get() : keyboard_numbers.get();
  engine::CanvasGroup* to = to_numbers ? keyboard_numbers.get() : keyboard_letters.get();
  if (from) {
    from->object()->set_active(false);
    from->alpha = 1;
  }
  if (!to) {
    page_change3(to_numbers);
    return;
  }
  // The page is made transparent before it is activated, so it does not flash at full strength
  // ahead of its fade.
  to->alpha = 0;
  to->object()->set_active(true);
  engine::tween_alpha(to, 1, 0.05f).ease(engine::Ease::InOutSine).owner(this).on_complete([this, to_numbers] {
    page_change3(to_numbers);
  });
}

void keyboard::page_change3(bool to_numbers) {
  paging_.release();
  // Changes only at the end, as it decides which page's keys by_number finds and
  // reset_page_colours recolours.
  keyboard_showing = to_numbers ? 2 : 1;
}

void keyboard::Click_Numbers() { page_change(true); }
void keyboard::Click_Numbers2() { page_change2(true); }
void keyboard::Click_Numbers3() { page_change3(true); }
void keyboard::Click_Letters() { page_change(false); }
void keyboard::Click_Letters2() { page_change2(false); }
void keyboard::Click_Letters3() { page_change3(false); }

// Cancels from the joystick or back key: shows both exit keys pressed for 0.1 s, then leaves. The
// press hold is released after Click_Exit1, whose prepare_GoOut has by then taken its own, so the
// two overlap.
void keyboard::Click_Exit0() {
  saveinputfield = false;
  play(sound_wrong);
  BusyHold busy = busy_.sequence();
  tint("exit1", clr_pressed);
  tint("exit2", clr_pressed);
  WaitAndDo(0.1f, [this, busy]() mutable {
    Click_Exit1();
    busy.release();
  });
}

void keyboard::Click_Exit1() {
  tint("exit1", clr_normal2);
  tint("exit2", clr_normal2);
  saveinputfield = false;
  prepare_GoOut();
}

void keyboard::Click_Return() {
  // Return on an empty text while a placeholder is set counts as a cancel, so the field gets its
  // opening text back. Without a placeholder the empty text is saved and reported.
  saveinputfield = !(G::keyboard_input_string.empty() && !placeholder.empty());
  prepare_GoOut();
}

void keyboard::Click_Exit() {
  saveinputfield = false;
  prepare_GoOut();
}

void keyboard::Update_Selected_Input_Field() {
  if (selected_input_field) selected_input_field->set_text(G::keyboard_input_string);
  if (label_text) label_text->set_text(label_line());
}

// ---------------------------------------------------------------------------------------
// Navigation

void keyboard::myTouchJoystick(int direction) {
  // Outside joystick mode the first move only switches the mode and selects "g"; it does not step
  // to a neighbour. Confirm is ignored there because no key is highlighted, and back cancels at
  // once.
  if (!joystick_mode()) {
    if (direction == nav::kBack) Click_Exit0();
    else if (direction != nav::kConfirm) Activated_Joystick();
    return;
  }
  const keys::Key* k = keys::by_number(G::joystickno, keyboard_showing);
  if (!k) return;
  if (nav::is_move(direction)) {
    if (const keys::Key* next = keys::neighbour(*k, direction)) SelectButtons(next->name);
  } else if (direction == nav::kConfirm) {
    ClickButton(k->name);
  } else if (direction == nav::kBack) {
    Click_Exit0();
  }
}

void keyboard::update() {
  if (G::dialogue_open != focus::kOverlay || movingnow || !object()->active_in_hierarchy()) return;
  if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void keyboard::play(const engine::Handle<engine::AudioSource>& s) const { play_unless_muted(s); }

// ---------------------------------------------------------------------------------------
// Opening

keyboard* open_keyboard(engine::Object* canvas, const engine::Template& tmpl,
                        engine::InputField* field, const std::string& title) {
  if (!canvas || !tmpl.valid()) return nullptr;
  engine::Object* o = engine::instantiate(tmpl, canvas);
  keyboard* k = o ? o->get<keyboard>() : nullptr;
  // A template without a keyboard component would leave a useless object on the canvas, so the new
  // object is destroyed and the caller gets null.
  if (!k) {
    if (o) engine::destroy(o);
    return nullptr;
  }
  // Side, field, label and title must be set before prepare_ComeIn, whose routine reads them for
  // the layout and the label's first text.
  k->keyboardSide = keyboard::enumKeyboardSide::Left;
  k->Set_Canvas(canvas);
  k->Set_InputFiled(field);
  k->hasLabel = true;
  k->hasTitle = true;
  k->theTitle = title;
  k->prepare_ComeIn();
  return k;
}

}  // namespace vellmira
