// The profile cards: coming in, filling the card, highlight and navigation, name and surname
// entry, gender, birth date, tabs, pointer handlers and leaving.
#include "src/start/karteles.h"

#include <utility>

#include "engine/anim/tween.h"
#include "engine/log/log.h"
#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/nav_graph.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/palette.h"
#include "src/core/popup.h"
#include "src/core/screen_util.h"
#include "src/readings/names.h"
#include "src/core/hooks.h"
#include "src/core/screen_classes.h"
#include "src/start/app_0_main.h"
#include "src/start/date_picker.h"

namespace vellmira {

using engine::Color;

namespace {

// Resting place of the card above the screen area it slides into. ComeKarteles moves it from here
// to kInPosition, LeaveKarteles2 moves it back.
constexpr engine::Vec2 kOutPosition{0, 1000};
constexpr engine::Vec2 kInPosition{0, -50};
// The navigation graph of the card's items, top to bottom: the profile tabs 6, name 5,
// surname 4, birth date 3, gender 2 and the OK button 1.
constexpr auto kFields = nav::column({6, karteles::kNameItem, karteles::kSurnameItem, 3, 2, 1});

// Negative when no profile is selected; the methods here check that before indexing the profile
// arrays.
int profile() { return globals::selected_profile(); }

}  // namespace

void karteles::play(const H<engine::AudioSource>& s) const { play_if_sound_on(s); }

// Gathers what differs between the two text fields, so that one set of methods serves both. The
// entries are pointers to this object's members and to the global array, so a copied Field still
// reads and writes the live values. `stored` points to the array of all profiles and is indexed by
// profile where it is used.
karteles::Field karteles::name_field() {
  return {.input = &input_name,
          .txt = &input_name_txt,
          .img = &input_name_img,
          .title = &input_name_text,
          .remember = &remember_name,
          .stored = &globals::user_name,
          .object_name = "input_name",
          .popup_code = "204|8",
          .popup_name = "karteles_name",
          .highlight = kNameItem,
          .title_text = 9,
          .title_fallback = "Name:",
          .blank_log = "name"};
}

karteles::Field karteles::surname_field() {
  return {.input = &input_surname,
          .txt = &input_surname_txt,
          .img = &input_surname_img,
          .title = &input_surname_text,
          .remember = &remember_surname,
          .stored = &globals::user_surname,
          .object_name = "input_surname",
          .popup_code = "204|14",
          .popup_name = "karteles_surname",
          .highlight = kSurnameItem,
          .title_text = 10,
          .title_fallback = "Surname:",
          .blank_log = "surname"};
}

// ---------------------------------------------------------------- creation

void karteles::awake() {
  apply_size_class();
  // The field handlers are in place before the panel can first take a tap.
  register_field(name_field());
  register_field(surname_field());
}

// Acts only on medium and small screens; on any other size class it returns early and the layout
// of the template stands.
void karteles::apply_size_class() {
  struct Sizes {
    float leave_scale, field_h, font, gender_scale;
  };
  Sizes z;
  // In order: scale of the OK button, height of the field backgrounds, largest font size, scale of
  // the gender pictures.
  if (globals::GL_GUISIZE == size_class::kMediumScreen) z = {1.1f, 100, 52, 0.45f};
  else if (globals::GL_GUISIZE == size_class::kSmallScreen) z = {1.2f, 100, 60, 0.5f};
  else return;
  if (ok_button) ok_button->object()->rect().scale = {z.leave_scale, z.leave_scale, 1};
  for (const H<engine::Image>* bg : {&input_name_img, &input_surname_img, &input_birtdate_img})
    if (*bg) (*bg)->object()->rect().set_size(385, z.field_h);
  // The rows of titles and fields stand 136 apart (100 on a large screen), so that each field
  // takes a finger's 7 mm.
  const H<engine::Text>* titles[4] = {&input_name_text, &input_surname_text, &input_birtdate_text,
                                      &input_gender_text};
  // The gender row has no field background, hence the null entry; its pictures are placed
  // separately below.
  const H<engine::Image>* fields[4] = {&input_name_img, &input_surname_img, &input_birtdate_img, nullptr};
  for (int row = 0; row < 4; ++row) {
    // Rows 0 to 3 land at y = 270, 134, -2 and -138.
    const float y = 270.0f - 136.0f * row;
    // The titles widen to the left, up to the picture, and take two lines of their row where
    // they need them, so the longest keep a readable size.
    if (*titles[row]) {
      engine::Rect& r = (*titles[row])->object()->rect();
      r.anchored_position = {-75, y};
      r.set_size(370, 120);
    }
    if (fields[row] && *fields[row]) (*fields[row])->object()->rect().anchored_position.y = y;
  }
  // The parent of the male picture is moved, to -138, level with the gender title in row 3.
  if (input_male_img)
    input_male_img->object()->parent()->rect().anchored_position.y = 270.0f - 136.0f * 3;
  // The date and the fields' blank texts read on a phone (capitals of 1.4 mm).
  if (input_birtdate_txt) input_birtdate_txt->set_font_size(40);
  // The blank text is found as the child named "Placeholder"; a field without one is skipped.
  for (const H<engine::Image>* f : {&input_name_img, &input_surname_img})
    if (engine::Object* blank = *f ? (*f)->object()->child("Placeholder") : nullptr)
      if (auto* t = blank->get<engine::Text>()) t->set_max_font_size(40);
  for (const H<engine::Text>* t :
       {&input_name_text, &input_surname_text, &input_birtdate_text, &input_gender_text,
        &input_name_txt, &input_surname_txt, &input_birtdate_txt})
    if (*t) (*t)->set_max_font_size(z.font);
  for (const H<engine::Image>* g : {&input_male_img, &input_female_img})
    if (*g) (*g)->object()->rect().scale = {z.gender_scale, z.gender_scale, 1};
}

// ---------------------------------------------------------------- coming in

void karteles::ComeKarteles() {
  // The hold lasts until the card has arrived, so update() ignores input during the slide.
  BusyHold busy = busy_.sequence();
  globals::dialogue_open = focus::kProfileCards;
  // Placed outside before the object is activated, so the card is not seen in an old position
  // first.
  if (thekartela) thekartela->rect().anchored_position = kOutPosition;
  // The fields accept edits from here until LeaveKarteles turns them off again.
  take_edits({input_name.get(), input_surname.get()}, true);
  object()->set_active(true);
  SetEverythingOnActiveKartela();
  play(sound_slide);
  if (black_back)
    engine::tween_color(black_back.get(), kDimBack, 0.3f).ease(engine::Ease::InOutSine).owner(this);
  // Without a card object there is no slide to wait for; the sequence must still go on, or the
  // hold would never be released.
  if (!thekartela) {
    ComeKarteles2(busy);
    return;
  }
  engine::tween_move(thekartela.get(), kInPosition, 0.5f)
      .ease(engine::Ease::InOutSine)
      .owner(this)
      .on_complete([this, busy] { ComeKarteles2(busy); });
}

void karteles::ComeKarteles2(BusyHold busy) {
  if (joystick_mode()) SelectButtons(1);
  busy.release();
}

// ---------------------------------------------------------------- filling the card

void karteles::SetEverythingOnActiveKartela() {
  const int p = profile();
  if (p < 0) return;
  // The selected profile shows its "down" tab and the others their "up" tab, so each place has one
  // of the two.
  for (int i = 0; i < globals::kProfileCount; ++i) {
    show(tabdown[i], i == p);
    show(tabup[i], i != p);
  }
  show_gender(p);
  // A blank name leaves the field empty: the field's placeholder shows the blank text of the
  // current language, greyed, and editing starts from the empty text.
  for (Field f : {name_field(), surname_field()}) {
    const std::string& stored = (*f.stored)[p];
    const bool blank = readings::is_blank_name(stored);
    // Profiles are counted from 1 in the log: a blank name in profile 0 gives "name1 blank".
    if (blank) engine::log(std::string(f.blank_log) + std::to_string(p + 1) + " blank");
    const std::string shown = blank ? std::string() : stored;
    if (*f.input) (*f.input)->set_text(shown);
    else if (*f.txt) (*f.txt)->set_text(engine::plain_run(shown));
  }
  if (input_birtdate_txt)
    input_birtdate_txt->set_text(return_date_string(
        globals::user_birthDay[p], globals::user_birthMonth[p], globals::user_birthYear[p]));
}

void karteles::show_gender(int p) {
  // Only 1 stands for a woman; any other stored value shows the man.
  const bool woman = globals::user_gender[p] == 1;
  if (face_image) face_image->sprite = woman ? face_woman : face_man;
  show(input_female_img, woman);
  show(input_male_img, !woman);
}

std::string karteles::return_date_string(int day, int month, int year) {
  // Checked before the repair, which would hide a blank year.
  if (year <= 0) engine::log("birthdate blank");
  // The date the picker shows and steps from.
  const dates::Date d = dates::repaired(day, month, year);
  // Day and month go through the picker's own formatting, so both screens write a date alike: 5,
  // 3, 1990 gives "05/Mar/1990".
  return finddate::return_datepicker_day(d.day) + "/" + finddate::return_datepicker_month(d.month) +
         "/" + std::to_string(d.year);
}

// ---------------------------------------------------------------- highlight

void karteles::SelectButtons(int which) {
  // 0 clears the highlight, 1..6 are the items of the navigation graph. All items are first
  // painted plain, so no record of the former highlight is needed.
  if (which < 0 || which > 6) return;
  if (which >= 1) play(sound_select);
  // Plain look.
  tint(ok_button, clr_normal);
  for (const H<engine::Image>* bg : {&input_name_img, &input_surname_img, &input_birtdate_img})
    tint(*bg, inp_normal);
  tint(input_male_img, kBlack);
  tint(input_female_img, kBlack);
  for (const H<engine::Text>* t :
       {&input_name_text, &input_surname_text, &input_birtdate_text, &input_gender_text})
    tint(*t, ttl_normal);
  for (const H<engine::Text>* t : {&input_name_txt, &input_surname_txt, &input_birtdate_txt})
    tint(*t, kBlack);
  for (auto& tab : tabdown) tint(tab, inp_normal);
  // The item's own look.
  switch (which) {
    case 1: tint(ok_button, clr_selected); break;
    case 2:
      tint(input_male_img, kRed);
      tint(input_female_img, kRed);
      tint(input_gender_text, ttl_selected);
      break;
    case 3:
      tint(input_birtdate_img, inp_selected);
      tint(input_birtdate_text, ttl_selected);
      tint(input_birtdate_txt, ttl_selected);
      break;
    case 4:
      tint(input_surname_img, inp_selected);
      tint(input_surname_text, ttl_selected);
      tint(input_surname_txt, ttl_selected);
      break;
    case 5:
      tint(input_name_img, inp_selected);
      tint(input_name_text, ttl_selected);
      tint(input_name_txt, ttl_selected);
      break;
    case 6:
      // The tabs count as one item, shown on the tab of the selected profile.
      if (const int p = profile(); p >= 0) tint(tabdown[p], inp_selected);
      break;
    default: break;
  }
  globals::joystickno = which;
}

// ---------------------------------------------------------------- input and navigation

void karteles::update() {
  // No input while a sequence or an edit holds the card busy, nor while a picker or popup has the
  // focus.
  if (globals::dialogue_open != focus::kProfileCards || movingnow) return;
  read_input();
}

void karteles::read_input() {
  if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  // The axis move just handled may have changed either condition, so both are tested again before
  // a key of the same frame can act.
  if (movingnow || globals::dialogue_open != focus::kProfileCards) return;
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void karteles::myTouchJoystick(int direction) {
  // In pointer mode Confirm does nothing, Back leaves the card, and any other direction only
  // brings the highlight back on OK.
  if (!joystick_mode()) {
    if (direction == nav::kConfirm) return;
    if (direction == nav::kBack) {
      // Back during a system-keyboard edit, and just after it, stays on the card.
      if (inputting == 0) Touch_LeaveKarteles();
      return;
    }
    Activated_Joystick();
    return;
  }
  const int at = globals::joystickno;
  if (at < 1 || at > 6) return;
  switch (direction) {
    case nav::kUp:
    case nav::kDown:
      // 0 means there is no item that way, and the highlight stays.
      if (const int to = nav::Graph(kFields).to(at, direction)) SelectButtons(to);
      break;
    // Left and right change the profile from any item, not only from the tabs; SelectTabs then
    // puts the highlight on the tabs.
    case nav::kLeft: SelectTabsLeft(); break;
    case nav::kRight: SelectTabsRight(); break;
    case nav::kConfirm:
      switch (at) {
        case 1: LeaveKarteles(); break;
        case 2: ClickGender(); break;
        case 3: ClickBirthDate(); break;
        case 4: field_confirm(surname_field()); break;
        case 5: field_confirm(name_field()); break;
        default: break;
      }
      break;
    case nav::kBack:
      // Back takes two presses from elsewhere on the card: the first goes to OK, the second
      // leaves.
      if (at == 1) LeaveKarteles();
      else SelectButtons(1);
      break;
    default: break;
  }
}

void karteles::Activated_Joystick() {
  if (!joystick_takes_over()) return;
  SelectButtons(1);
}

void karteles::Event_LoseJoystick() {
  // Does nothing when the pointer has no joystick mode to end, so the pointer handlers can call it
  // freely. They call it before their own tint, because SelectButtons(0) repaints the items.
  if (!pointer_leaves_joystick()) return;
  globals::GL_INPUT = pointer_mode();
  SelectButtons(0);
  play(sound_click);
  if (Capp_0_main) Capp_0_main->Event_LoseJoystickTrails();
}

// ---------------------------------------------------------------- name and surname

void karteles::register_field(Field f) {
  // The handlers keep their own copy of the Field, which holds pointers into this object. A
  // missing input field gets no handlers.
  engine::InputField* in = f.input->get();
  if (!in) return;
  in->on_select = [this, f](const std::string& v) { field_selected(f, v); };
  in->on_deselect = [this, f](const std::string& v) { field_deselected(f, v); };
  in->on_end_edit = [this](const std::string&) { field_end_edit(); };
}

void karteles::field_selected(Field f, const std::string& v) {
  // With the on-screen keyboard the selection just opens it. With the system keyboard the edit
  // takes place in the field itself and is tracked by `inputting`.
  if (globals::use_mykeyboard == 1) {
    MyKeyboard(f.object_name);
  } else if (globals::use_mykeyboard == 0) {
    // `inputting` runs through three values: 0 no edit, 1 editing, 2 the half second after an
    // edit. The 2 keeps a Back that ended the edit from also leaving the card.
    inputting = 1;
    busy_.hold(kEditing);
    // Keeps the text from before the edit; wrote() compares with it and restores it if the new
    // text is refused.
    remember(f, v);
  }
}

void karteles::field_deselected(Field f, const std::string& v) {
  // However the edit came to an end, it keeps the card busy no longer.
  busy_.let_go(kEditing);
  // Only a running system-keyboard edit is stored, and only once.
  if (globals::use_mykeyboard != 0 || inputting != 1) return;
  // Set before deactivate(), so that a further deselect arriving during that call would fail the
  // test above.
  inputting = 2;
  if (*f.input) (*f.input)->deactivate();
  wrote(f, v);
  WaitAndDo(0.5f, [this] { InputLater(); });
}

// Stores nothing itself: it moves the selection from the field to the card, and the text is stored
// in field_deselected. While a selection change is already under way it must not start another.
void karteles::field_end_edit() {
  if (globals::use_mykeyboard != 0 || engine::ui::selection_changing()) return;
  engine::ui::set_selection(object());
}

// The end of the half second after an edit; an edit begun meanwhile is left as it is.
void karteles::InputLater() {
  if (inputting == 2) inputting = 0;
}

// The joystick's way into a field, matching what a tap does through field_selected: open the
// on-screen keyboard, or activate the field for the system one.
void karteles::field_confirm(Field f) {
  if (globals::use_mykeyboard == 1) {
    MyKeyboard(f.object_name);
  } else if (globals::use_mykeyboard == 0) {
    if (inputting == 0 && *f.input) (*f.input)->activate();
    // A confirm during or just after an edit starts nothing; the next one starts editing.
    if (inputting >= 1) inputting = 0;
  }
}

// Marks the field as being edited and keeps its starting text, which wrote() needs later.
void karteles::remember(Field f, const std::string& v) {
  tint(*f.title, ttl_selected);
  tint(*f.txt, kRed);
  *f.remember = v;
}

void karteles::Touch_RememberName(std::string tname) { remember(name_field(), tname); }
void karteles::Touch_RememberSurName(std::string tsurname) { remember(surname_field(), tsurname); }

void karteles::MyKeyboard(std::string whichone) {
  // These are the two `object_name` values of the Fields; any other name is ignored.
  if (whichone != "input_name" && whichone != "input_surname") return;
  const Field f = whichone == "input_name" ? name_field() : surname_field();
  const int lang = globals::language;
  // Languages 0..8 have the title in the text table; any other number, such as 9, gets the English
  // fallback "Name:" or "Surname:".
  const std::string title = lang >= 0 && lang <= 8 ? LoadTextUniv(f.title_text)
                                                   : std::string(f.title_fallback);
  engine::InputField* field = f.input->get();
  const std::string current = field ? field->text : std::string();
  globals::keyboard_input_string = current;
  *f.remember = current;
  // The on-screen keyboard edits the text; the field's own edit stops.
  if (field && field->is_focused()) field->deactivate();
  hooks::open_keyboard(Canvas.get(), Template_Keyboard, field, title, "");
}

// Both entry points lead into wrote(), so a text handed in here meets the same checks as one typed
// with the system keyboard.
void karteles::UpdateWroteName(std::string newname) { wrote(name_field(), newname); }
void karteles::UpdateWroteSurName(std::string newname) { wrote(surname_field(), newname); }

void karteles::ShortNameAnswered() { short_text_answered(name_field()); }
void karteles::ShortSurnameAnswered() { short_text_answered(surname_field()); }

void karteles::short_text_answered(Field f) {
  // Follows the too-short branch of wrote(), which left the highlight number at 1 and the focus
  // away from the card: the number returns to the field's item and the card gets its input back.
  globals::joystickno = f.highlight;
  globals::dialogue_open = focus::kProfileCards;
}

// Decides what becomes of an edited text. Unchanged or blank text puts the old one back silently,
// too short a text puts it back and opens a popup, and anything else is stored in its kept form.
void karteles::wrote(Field f, const std::string& newname) {
  // In joystick mode the field is still the highlighted item, so its colours stay.
  if (!joystick_mode()) {
    tint(*f.title, ttl_normal);
    tint(*f.txt, kBlack);
  }
  engine::InputField* field = f.input->get();
  // Left as it was, or set to a blank text of any language: nothing new is stored.
  if (newname == *f.remember || readings::is_blank_name(newname)) {
    if (field) field->set_text(*f.remember);
    globals::dialogue_open = focus::kProfileCards;
    return;
  }
  // Tested after the blank case, so an emptied field is restored without a popup. The focus is not
  // given back here; short_text_answered does that.
  if (readings::name_too_short(newname)) {
    if (field) field->set_text(*f.remember);
    globals::joystickno = 1;
    open_popup(Template_Popup, Canvas.get(), popup::enumPopupButtons::Yes, f.popup_code, f.popup_name);
    return;
  }
  play(sound_completed);
  // Field and record both get the kept form, not the typed one, so the card shows what is stored.
  const std::string kept = readings::kept_name(newname);
  if (field) field->set_text(kept);
  // Without a selected profile only the field changes.
  if (const int p = profile(); p >= 0) (*f.stored)[p] = kept;
  globals::dialogue_open = focus::kProfileCards;
}

// ---------------------------------------------------------------- gender and birth date

void karteles::ClickGender() {
  const int p = profile();
  if (p < 0) return;
  play(sound_ok);
  // 1 turns into 0 and everything else into 1, so an unexpected stored value is put right by the
  // first click.
  globals::user_gender[p] = globals::user_gender[p] == 1 ? 0 : 1;
  show_gender(p);
}

void karteles::Touch_ClickGender() {
  if (!touch_begin(2)) return;
  ClickGender();
}

// Reached by touch with kPicking held, or by joystick confirm without it. In the second case the
// card is kept quiet by the focus code the picker sets in its awake().
void karteles::ClickBirthDate() {
  // Without a picker nothing would ever give the card back its input.
  if (!open_find_date(Template_FindDate, Canvas.get(), "karteles")) busy_.let_go(kPicking);
}

// The picker calls this as it closes. The date was already written at each step, so only the text
// is refreshed and the card's hold let go.
void karteles::UpdateBirthdayInput() {
  if (const int p = profile(); p >= 0 && input_birtdate_txt)
    input_birtdate_txt->set_text(return_date_string(
        globals::user_birthDay[p], globals::user_birthMonth[p], globals::user_birthYear[p]));
  busy_.let_go(kPicking);
}

void karteles::Touch_ClickBirthDate() {
  if (movingnow) return;
  // Held from the tap until UpdateBirthdayInput, or until ClickBirthDate finds that no picker
  // could be opened.
  busy_.hold(kPicking);
  if (tv_build()) SelectButtons(3);
  else Event_LoseJoystick();
  ClickBirthDate();
}

// ---------------------------------------------------------------- tabs

void karteles::SelectTabs(int which) {
  // Tabs are numbered from 1 here, while `user_selected` counts from 0.
  if (which < 1 || which > 5) return;
  play(sound_select);
  globals::save_globals();  // the profile being left, before the selection changes
  globals::user_selected = which - 1;
  SetEverythingOnActiveKartela();
  // Highlights the tab of the new profile, which is a different image from the one highlighted
  // before.
  if (joystick_mode()) SelectButtons(6);
}

void karteles::SelectTabsRight() {
  const int p = globals::user_selected;
  // p counts from 0 and SelectTabs from 1, so the right neighbour is p + 2: from profile 0,
  // SelectTabs(2) selects profile 1. The last profile, 4, has none, as the row does not wrap
  // round.
  if (p >= 0 && p <= 3) SelectTabs(p + 2);
}

void karteles::SelectTabsLeft() {
  const int p = globals::user_selected;
  // For the same reason the left neighbour is p itself: from profile 3, SelectTabs(3) selects
  // profile 2. At profile 0 nothing happens.
  if (p >= 1 && globals::is_profile(p)) SelectTabs(p);
}

void karteles::Touch_SelectTab(int k) {
  if (k < 1 || k > 5 || movingnow) return;
  if (!tv_build()) Event_LoseJoystick();
  // A tap on the tab already selected neither saves nor redraws, though it still ends joystick
  // mode.
  if (globals::user_selected == k - 1) return;
  SelectTabs(k);
  // The tapped tab may still wear its hover or pressed colour while it is hidden; cleared here, it
  // looks plain when another profile is selected and it shows again.
  for (auto& tab : tabup) tint(tab, inp_normal);
}

// ---------------------------------------------------------------- pointer handlers

void karteles::Event_ExitButton_Enter() {
  // First the mode change, then the tint, since the change may paint the button plain.
  Event_LoseJoystick();
  tint(ok_button, clr_selected);
}
void karteles::Event_ExitButton_Exit() { tint(ok_button, clr_normal); }
void karteles::Event_ExitButton_click() {
  play(sound_click);
  tint(ok_button, clr_pressed);
}

void karteles::Event_Tab_Enter(int k) {
  if (k < 1 || k > 5) return;
  Event_LoseJoystick();
  // Pointer looks go on the "up" image, the one shown for a profile that is not selected.
  tint(tabup[k - 1], inp_selected);
}
void karteles::Event_Tab_Exit(int k) {
  if (k >= 1 && k <= 5) tint(tabup[k - 1], inp_normal);
}
void karteles::Event_Tab_click(int k) {
  if (k < 1 || k > 5) return;
  play(sound_click);
  tint(tabup[k - 1], inp_pressed);
}

void karteles::Event_Gender_Enter() {
  Event_LoseJoystick();
  tint(input_male_img, kRed);
  tint(input_female_img, kRed);
}
void karteles::Event_Gender_Exit() {
  tint(input_male_img, kBlack);
  tint(input_female_img, kBlack);
}
void karteles::Event_Gender_click() {
  play(sound_click);
  tint(input_male_img, inp_darkred);
  tint(input_female_img, inp_darkred);
}

void karteles::Event_Birthdate_Enter() {
  Event_LoseJoystick();
  tint(input_birtdate_img, inp_selected);
}
void karteles::Event_Birthdate_Exit() {
  tint(input_birtdate_img, inp_normal);
  // Title and date text are reset too, since the joystick highlight colours all three parts of
  // this item.
  tint(input_birtdate_text, ttl_normal);
  tint(input_birtdate_txt, kBlack);
}

void karteles::Event_Name_Enter() {
  Event_LoseJoystick();
  tint(input_name_img, inp_selected);
}
void karteles::Event_Name_Exit() { tint(input_name_img, inp_normal); }

void karteles::Event_Surname_Enter() {
  Event_LoseJoystick();
  tint(input_surname_img, inp_selected);
}
void karteles::Event_Surname_Exit() { tint(input_surname_img, inp_normal); }

// ---------------------------------------------------------------- leaving

bool karteles::touch_begin(int tv_highlight) {
  if (movingnow) return false;
  if (tv_build()) SelectButtons(tv_highlight);
  else Event_LoseJoystick();
  return true;
}

void karteles::Touch_LeaveKarteles() {
  if (touch_begin(1)) LeaveKarteles();
}

void karteles::LeaveKarteles() {
  BusyHold busy = busy_.sequence();
  // No field may start an edit while the card is on its way out.
  take_edits({input_name.get(), input_surname.get()}, false);
  play(sound_ok);
  tint(ok_button, clr_pressed);
  WaitAndDo(0.1f, [this, busy] { LeaveKarteles2(busy); });
  // The menu's name and percentage are brought up to date at once, before the card slides away and
  // uncovers them.
  if (Capp_0_main) {
    Capp_0_main->SetKartelaName();
    Capp_0_main->UpdatePercentOnMenu();
  }
  // Name, gender and birth date changes so far went only into the globals; they are saved here, or
  // in SelectTabs when the profile changes.
  globals::save_globals();
}

void karteles::LeaveKarteles2(BusyHold busy) {
  tint(ok_button, clr_normal);
  play(sound_slide);
  if (black_back)
    engine::tween_color(black_back.get(), kClearBlack, 0.5f).ease(engine::Ease::InOutSine).owner(this);
  // As on coming in, a missing card object skips the slide but not the last step.
  if (!thekartela) {
    LeaveKarteles3(busy);
    return;
  }
  engine::tween_move(thekartela.get(), kOutPosition, 0.5f)
      .ease(engine::Ease::InOutSine)
      .owner(this)
      .on_complete([this, busy] { LeaveKarteles3(busy); });
}

void karteles::LeaveKarteles3(BusyHold busy) {
  // Deactivated only after the slide is over, or the movement would not be seen. The hold goes
  // after the main menu has been told, and the focus is given up last.
  object()->set_active(false);
  if (Capp_0_main) Capp_0_main->ReturnKartelaHanging();
  busy.release();
  globals::dialogue_open = focus::kNone;
}

}  // namespace vellmira
