/*
 * Takes one player at a time through the hand-over. ShowMessage stores the player number and fills
 * the card from the group globals, and the "comein" and "leave" animations call back FinishComing
 * and FinishLeaving. Names and genders are written straight into those globals, where an empty
 * name means the player still goes by the default name. Holds on the busy flag `movingnow` span
 * the animations, an edit and the short delays after a press, and update reads no input while the
 * flag is set. FinishLeaving closes the card before it starts the questions.
 */
#include "src/readings/multiplayer.h"

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/hooks.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/readings/card_row.h"
#include "src/readings/names.h"

namespace vellmira {

using engine::Color;
using engine::Object;
using G = globals;


// ---------------------------------------------------------------------------------------
// Creation

void multiplayer::awake() {
  // Zero in `sentence` doubles as the mark for "no phone class", so on other screen sizes the
  // method returns below and the scene's own layout stands.
  float sentence = 0, warning = 0, field_scale = 0, field_w = 0, icons = 0, tab = 0;
  if (G::GL_GUISIZE == size_class::kMediumScreen)
    sentence = 45, warning = 90, field_scale = 1.1f, field_w = 650, icons = 1.7f, tab = 1.25f;
  if (G::GL_GUISIZE == size_class::kSmallScreen)
    sentence = 50, warning = 95, field_scale = 1.2f, field_w = 600, icons = 1.9f, tab = 1.25f;
  if (sentence == 0) return;
  // The player's tab (one is shown at a time, so the grown tabs may reach past their
  // neighbours' places) names the player at a size a phone reads.
  for (const engine::Handle<Object>* t : {&tab0, &tab1, &tab2, &tab3, &tab4})
    if (*t) (*t)->rect().scale = {tab, tab, 1};
  // Enlarged, the name field, the gender button and the leave button are too wide for one
  // row: the leave button goes under the sentence, the gender button beside the field.
  if (input_rect) input_rect->rect().anchored_position = {-120, 200};
  // Both marks get the same place because ShowMessageCo and InputNewName show one and hide the
  // other.
  for (const engine::Handle<Object>* mark : {&input_no, &input_yes})
    if (*mark) (*mark)->rect().anchored_position = {285, 200};
  // The parent is moved rather than the button, so that the prompt found under it goes along.
  if (Object* gender = gender_male ? gender_male->object()->parent() : nullptr) {
    gender->rect().anchored_position = {420, 215};
    // There its prompt keeps inside the card's rim (from 563) and under the grown icons, on
    // two lines where it needs them, at a size a phone reads.
    if (Object* prompt = gender->child("multi_gender_prompt")) {
      // The offset follows the icon scale: 1.7 gives -50 * 1.7 - 50 = -135, and 1.9 gives -145.
      prompt->rect().anchored_position.y = -50 * icons - 50;
      prompt->rect().set_size(270, 90);
      if (auto* t = prompt->get<engine::Text>()) {
        t->set_max_font_size(40);
        t->set_min_font_size(30);
      }
    }
  }
  if (exit) exit->object()->rect().anchored_position = {0, -335};
  if (center_message) center_message->set_font_size(sentence);
  if (top_message) top_message->set_font_size(warning);
  if (input_rect) {
    input_rect->rect().scale = {field_scale, field_scale, 1};
    input_rect->rect().size_delta = {field_w, 104};
  }
  // The scale goes on the buttons themselves and not on the gender parent, which would enlarge the
  // prompt set up above as well.
  for (Object* o : {exit ? exit->object() : nullptr, gender_male ? gender_male->object() : nullptr,
                    gender_female ? gender_female->object() : nullptr})
    if (o) o->rect().scale = {icons, icons, 1};
}

// Wires the name field's three callbacks. With the system keyboard an edit runs from on_select
// through on_end_edit to on_deselect, where the text is checked.
void multiplayer::start() {
  engine::InputField* f = input_name.get();
  if (!f) return;
  f->use_system_keyboard = G::use_mykeyboard != 1;
  // The callbacks hold a handle instead of `this`, so that one arriving after the card is gone
  // finds null and returns.
  engine::Handle<multiplayer> self = this;
  f->on_select = [self](const std::string& text) {
    multiplayer* m = self.get();
    if (!m) return;
    // The on-screen keyboard replaces the field's own editing. `inputting` stays as it is on this
    // path, so the deselect that follows does not take the text for a finished edit.
    if (G::use_mykeyboard == 1) {
      m->input_name->deactivate();
      m->MyKeyboard("input_name");
      return;
    }
    // `inputting` is 0 when idle, 1 during an edit with the system keyboard and 2 for the half
    // second after it.
    m->inputting = 1;
    // Held until InputNewName, so that keys typed into the name are not read as navigation by
    // update.
    m->editing_ = m->busy_.sequence();
    m->Touch_RememberName(text);
    // The default name is selected, so typing replaces it.
    if (text == m->ReturnPlayer(m->player)) m->input_name->select_all();
  };
  // Moving the selection from the field to the card is what brings on_deselect. During a selection
  // change already under way, a second one must not be started from here.
  f->on_end_edit = [self](const std::string&) {
    if (!self || engine::ui::selection_changing()) return;
    engine::ui::set_selection(self->object());
  };
  f->on_deselect = [self](const std::string& text) {
    multiplayer* m = self.get();
    if (!m || m->inputting != 1) return;
    // Set before deactivate, so that a deselect raised by that call stops at the check above and
    // the name is handled once.
    m->inputting = 2;
    if (m->input_name) m->input_name->deactivate();
    m->InputNewName(text);
    m->WaitAndDo(0.5f, engine::call_while_alive(self, &multiplayer::InputLater));
  };
}

// ---------------------------------------------------------------------------------------
// Showing the card

std::string* multiplayer::group_name(int n) const {
  // The name globals count from 0 and the gender globals from 1: player 1 has multiplayer0_name
  // but multiplayer1_gender. Both lookups take 1..5 and give null for other numbers.
  switch (n) {
    case 1: return &G::multiplayer0_name;
    case 2: return &G::multiplayer1_name;
    case 3: return &G::multiplayer2_name;
    case 4: return &G::multiplayer3_name;
    case 5: return &G::multiplayer4_name;
    default: return nullptr;
  }
}

int* multiplayer::group_gender(int n) const {
  switch (n) {
    case 1: return &G::multiplayer1_gender;
    case 2: return &G::multiplayer2_gender;
    case 3: return &G::multiplayer3_gender;
    case 4: return &G::multiplayer4_gender;
    case 5: return &G::multiplayer5_gender;
    default: return nullptr;
  }
}

void multiplayer::ShowMessage(int which_player) {
  player = which_player;
  start_routine(ShowMessageCo());
}

engine::Routine multiplayer::ShowMessageCo() {
  hasname = 0;
  G::dialogue_open = focus::kHandOver;
  // Kept until FinishComing, so no input is read while the card slides in.
  coming_ = busy_.sequence();
  take_edits({input_name.get()}, true);
  show(cvg_top_message, false);

  if (std::string* name = group_name(player)) {
    // A name was found, so `player` is 1..5 and player - 1 is a valid index into both arrays.
    const Color colors[5] = {color_user0, color_user1, color_user2, color_user3, color_user4};
    tint(img_frame, colors[player - 1]);
    const engine::Handle<Object>* tabs[5] = {&tab0, &tab1, &tab2, &tab3, &tab4};
    for (int i = 0; i < 5; ++i) show(*tabs[i], i == player - 1);

    show_default_name();
    std::string sentence_name;
    if (name->empty()) {
      // The default name is put in the field but not in the global. Leaving the global empty is
      // what lets clickGender2 change the default's form later.
      if (input_name) input_name->set_text(ReturnPlayer(player));
      show(input_no, true);
      show(input_yes, false);
      Blink_InputName();
      sentence_name = ReturnPlayer(player);
    } else {
      if (input_name) input_name->set_text(*name);
      show(input_no, false);
      show(input_yes, true);
      sentence_name = *name;
      // Makes FinishComing start the highlight on the leave button, since a known player needs no
      // typing.
      hasname = 1;
    }
    FixText(sentence_name);
    // Needs no null check because group_gender accepts the same 1..5 that group_name has just
    // accepted.
    show_gender(*group_gender(player));
  }

  // The device picture by the running platform.
  engine::Handle<Object>* picture = nullptr;
  // FixText picks its sentence by the same cases, so a platform added here needs its case there
  // too. A platform not listed leaves the pictures as they are.
  switch (engine::platform().runtime_platform()) {
    case engine::RuntimePlatform::WindowsEditor: picture = &controller_phone; break;
    case engine::RuntimePlatform::PS4: picture = &controller_ps4; break;
    case engine::RuntimePlatform::Android:
      if (tv_build()) picture = &controller_googletv;
      else picture = G::ReturnScreenInches() < 7 ? &controller_phone : &controller_tablet;
      break;
    case engine::RuntimePlatform::OSXPlayer:
    case engine::RuntimePlatform::WindowsPlayer:
    case engine::RuntimePlatform::LinuxPlayer: picture = &controller_mouse; break;
    default: break;
  }
  if (picture) {
    // The comparison is of handle addresses, so one of the eight pictures is shown and the other
    // seven are hidden.
    for (auto* p : {&controller_ps4, &controller_xbox, &controller_switch, &controller_appletv,
                    &controller_googletv, &controller_mouse, &controller_phone, &controller_tablet})
      show(*p, p == picture);
  }

  if (tanimator) tanimator->set_trigger("comein");
  co_await engine::next_frame();
}

void multiplayer::FinishComing() {
  // The highlight is set before the hold is released, so the first input read already acts on the
  // right button.
  if (joystick_mode()) SelectButton(hasname == 1 ? 3 : 1);
  coming_.release();
}

std::string multiplayer::ReturnPlayer(int no) const { return readings::default_player_name(no); }

// The tab's label gets a text code and the placeholder gets finished text. Both depend on the
// player's gender, so clickGender2 calls this again after a change.
void multiplayer::show_default_name() {
  const engine::Handle<Object>* tabs[5] = {&tab0, &tab1, &tab2, &tab3, &tab4};
  if (player >= 1 && player <= 5 && *tabs[player - 1])
    if (auto* label = (*tabs[player - 1])->get_in_children<languageSet>()) {
      label->code = readings::default_player_code(player);
      label->SetText();
    }
  if (engine::Text* t = input_name ? dynamic_cast<engine::Text*>(input_name->placeholder.get()) : nullptr)
    t->set_text(engine::plain_run(ReturnPlayer(player)));
}

void multiplayer::FixText(std::string tname) {
  const char* code = nullptr;
  switch (engine::platform().runtime_platform()) {
    case engine::RuntimePlatform::WindowsEditor: code = "204|12\u203B "; break;
    case engine::RuntimePlatform::PS4: code = "204|9\u203B "; break;
    case engine::RuntimePlatform::Android:
      if (tv_build()) code = "204|10\u203B ";
      else code = G::ReturnScreenInches() < 7 ? "204|12\u203B " : "204|13\u203B ";
      break;
    case engine::RuntimePlatform::OSXPlayer:
    case engine::RuntimePlatform::WindowsPlayer:
    case engine::RuntimePlatform::LinuxPlayer: code = "204|11\u203B "; break;
    default: break;
  }
  if (!code || !center_message_code) return;
  center_message_code->code = std::string(code) + literal_part(tname);
  center_message_code->SetText();
}

// No timer takes the warning down: it stays until InputNewName accepts a name or the card is shown
// again.
void multiplayer::Blink_InputName() {
  show(cvg_top_message, true);
  if (top_message_code) top_message_code->SetCode("204|7");
}

void multiplayer::Blink_InputShort() {
  play(sound_wrong);
  show(cvg_top_message, true);
  if (top_message_code) top_message_code->SetCode("204|8");
}

// ---------------------------------------------------------------------------------------
// Name

void multiplayer::Touch_RememberName(std::string text) {
  tint(img_input, inpt_selected);
  if (img_input_text) img_input_text->set_color(clr_selected);
  // InputNewName puts this text back when the new one is refused.
  remember_name = std::move(text);
}

// Ends an edit in one of three ways: the untouched default is kept without being stored, a long
// enough name is stored, and a short one is refused. After "Al", for example, the field gets its
// former text back and the global keeps its value.
void multiplayer::InputNewName(std::string newname) {
  // With the joystick the field is still the highlighted item after the edit, so its colours are
  // left alone.
  if (!joystick_mode()) {
    tint(img_input, Color{1, 1, 1, 1});
    if (img_input_text) img_input_text->set_color(clr_normal);
  }
  std::string* name = group_name(player);
  // Applies just while no name is stored. A player who already has a name and types the default
  // text gets it stored like any other name.
  if (name && name->empty() && newname == ReturnPlayer(player)) {
    // The default name left as it stands is no typed name: it keeps following the gender.
    if (input_name) input_name->set_text(newname);
  } else if (!readings::name_too_short(newname)) {
    const std::string kept = readings::kept_name(newname);
    play(sound_rechnormal);
    show(cvg_top_message, false);
    if (name) *name = kept;
    if (input_name) input_name->set_text(kept);
    show(input_no, false);
    show(input_yes, true);
    FixText(kept);
  } else {
    if (input_name) input_name->set_text(remember_name);
    Blink_InputShort();
  }
  // update reads input under this focus code alone, so it is set again after an edit, whichever
  // keyboard was used.
  G::dialogue_open = focus::kHandOver;
  editing_.release();
}

// The end of the half second after an edit; an edit begun meanwhile is left as it is.
void multiplayer::InputLater() {
  if (inputting == 2) inputting = 0;
}

void multiplayer::MyKeyboard(std::string whichone) {
  if (whichone != "input_name") return;
  const std::string text = input_name ? input_name->text : std::string();
  // The default name stands in the field until an edit begins: the keyboard starts empty,
  // with the default as the field's placeholder.
  G::keyboard_input_string = text == ReturnPlayer(player) ? std::string() : text;
  // Takes the field's text with the default included, unlike the keyboard's starting string, so a
  // refused name brings back what stood there.
  remember_name = text;
  // The keyboard reports the kept name back to InputNewName (bound by the keyboard's
  // install step to the field "input_multiname"). Its title names the field as the profile
  // card's does; the default stands in its label, and Return with nothing typed keeps it.
  hooks::open_keyboard(Canvas.get(), Template_Keyboard, input_name.get(), LoadTextUniv(9),
                       ReturnPlayer(player));
}

void multiplayer::edit_name() {
  if (G::use_mykeyboard == 1) {
    MyKeyboard("input_name");
    return;
  }
  // The press that ends an edit may arrive here too and must not reopen the field. With an edit
  // ended at 0 s, a press at 0.2 s finds 2 and just resets it, while one at 0.6 s finds 0, set by
  // InputLater, and opens the field.
  if (inputting == 0) {
    if (input_name) input_name->activate();
  } else {
    inputting = 0;
  }
}

// ---------------------------------------------------------------------------------------
// Gender

void multiplayer::show_gender(int g) {
  // Gender 1 shows the woman's button and any other value the man's, so one of the two is active
  // at a time.
  const bool female = g == 1;
  if (gender_female) gender_female->object()->set_active(female);
  if (gender_male) gender_male->object()->set_active(!female);
}

// `clicked` wins over `selected`. Both buttons are coloured although one is hidden, so the one
// that appears after a change already has the right colour.
void multiplayer::color_gender(bool selected, bool clicked) {
  tint(gender_male, clicked ? color_man_clicked : selected ? color_man_selected : color_man_normal);
  tint(gender_female, clicked    ? color_woman_clicked
                      : selected ? color_woman_selected
                                 : color_woman_normal);
}

void multiplayer::clickGender() {
  play(sound_ok);
  color_gender(false, true);
  // The hold travels with the delayed call, so update accepts no second press in the 0.1 s before
  // the gender changes.
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { clickGender2(busy); });
}

void multiplayer::clickGender2(BusyHold busy) {
  if (int* g = group_gender(player)) {
    color_gender(joystick_mode(), false);
    // Must be read before the gender changes: the default name depends on it, and the old form is
    // needed below to recognise a field that still shows the default.
    const std::string old_default = ReturnPlayer(player);
    *g = *g == 1 ? 0 : 1;
    show_gender(*g);
    // A player who has typed no name goes by the default name, in the gender's form.
    show_default_name();
    const std::string* name = group_name(player);
    if (name && name->empty()) {
      if (input_name && input_name->text == old_default) input_name->set_text(ReturnPlayer(player));
      // Without this, a name refused later would bring back the default in the former gender's
      // form.
      if (remember_name == old_default) remember_name = ReturnPlayer(player);
      FixText(ReturnPlayer(player));
    }
  }
  busy.release();
}

// ---------------------------------------------------------------------------------------
// Leaving

void multiplayer::clickExit() {
  play(sound_ok);
  tint(exit, inpt_pressed);
  // Held through the delay and the whole animation until FinishLeaving, so the card cannot be
  // operated on its way out.
  leaving_ = busy_.sequence();
  take_edits({input_name.get()}, false);
  WaitAndDo(0.1f, [this] { ClickExit2(); });
}

void multiplayer::ClickExit2() {
  tint(exit, inpt_normal);
  if (Capp_1_tests) hooks::test_list::MousePositionOut(*Capp_1_tests);
  if (tanimator) tanimator->set_trigger("leave");
}

void multiplayer::FinishLeaving() {
  object()->set_active(false);
  // The focus is cleared before the question cards are started, so that a focus they set for
  // themselves is not overwritten here.
  G::dialogue_open = focus::kNone;
  BringOtherCard();
  leaving_.release();
}

void multiplayer::BringOtherCard() {
  if (Capp_1_tests) hooks::test_list::StartMultiplayerQuestions(*Capp_1_tests);
}

void multiplayer::PlaySlide() { play(sound_slide); }

// ---------------------------------------------------------------------------------------
// Highlight, navigation and modes

void multiplayer::SelectButton(int which) {
  auto name_box = [this](bool selected) {
    tint(img_input, selected ? inpt_selected : inpt_normal);
    if (img_input_text) img_input_text->set_color(selected ? clr_selected : clr_normal);
  };
  switch (which) {
    case 0:
      // Number 0 clears the colours without a sound and returns early, so `joystickno` keeps the
      // last highlighted item.
      name_box(false);
      color_gender(false, false);
      tint(exit, inpt_normal);
      return;
    case 1:
      play(sound_select);
      name_box(true);
      color_gender(false, false);
      tint(exit, inpt_normal);
      break;
    case 2:
      play(sound_select);
      name_box(false);
      color_gender(true, false);
      tint(exit, inpt_normal);
      break;
    case 3:
      play(sound_select);
      name_box(false);
      color_gender(false, false);
      tint(exit, inpt_selected);
      break;
    default: return;
  }
  G::joystickno = which;
}

void multiplayer::myTouchJoystick(int direction) {
  // The actions stand in the order of the highlight numbers 1 to 3, so a change of order in
  // SelectButton has to be made here as well.
  card_row::move(*this, direction,
                 {&multiplayer::edit_name, &multiplayer::clickGender, &multiplayer::clickExit});
}

void multiplayer::Event_LoseJoystick() { card_row::lose_joystick(*this); }

void multiplayer::Activated_Joystick() { card_row::activate_joystick(*this, 1); }

void multiplayer::update() {
  if (G::dialogue_open != focus::kHandOver || movingnow) return;
  read_input();
}

void multiplayer::read_input() {
  // Stick and keys are both read in one frame, the stick first, so a key can act on a highlight
  // the stick has just moved.
  if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

// ---------------------------------------------------------------------------------------
// Pointer and touch handlers

void multiplayer::Event_Name_Enter() {
  // The mode change comes first, so that the highlight colours set after it are the ones that
  // remain.
  Event_LoseJoystick();
  tint(img_input, inpt_selected);
  if (img_input_text) img_input_text->set_color(clr_selected);
}
void multiplayer::Event_Name_Exit() {
  tint(img_input, Color{1, 1, 1, 1});
  if (img_input_text) img_input_text->set_color(clr_normal);
}
void multiplayer::Event_Gender_Enter() {
  Event_LoseJoystick();
  color_gender(true, false);
}
void multiplayer::Event_Gender_Exit() { color_gender(false, false); }
void multiplayer::Event_Gender_click() {
  // Gives just the sound and the pressed colour; the gender itself changes through clickGender.
  play(sound_click);
  color_gender(false, true);
}
void multiplayer::Event_Leave_Enter() {
  Event_LoseJoystick();
  tint(exit, inpt_selected);
}
void multiplayer::Event_Leave_Exit() { tint(exit, inpt_normal); }
void multiplayer::Event_Leave_click() {
  play(sound_click);
  tint(exit, inpt_pressed);
}

void multiplayer::Touch_ClickGender() {
  touch_item(*this, &multiplayer::SelectButton, 2, &multiplayer::clickGender);
}

void multiplayer::Touch_ClickExit() {
  touch_item(*this, &multiplayer::SelectButton, 3, &multiplayer::clickExit);
}

void multiplayer::play(const H<engine::AudioSource>& s) const { play_unless_muted(s); }

}  // namespace vellmira
