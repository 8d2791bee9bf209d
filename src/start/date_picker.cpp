// The date picker: creation and showing, highlight, input and the hold repeat, touch steps,
// closing and the way back to the opener.
#include "src/start/date_picker.h"

#include "engine/anim/tween.h"
#include "engine/scene/scene.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/joystick_reader.h"
#include "src/core/nav_graph.h"
#include "src/core/palette.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/start/karteles.h"

namespace vellmira {

using engine::Color;

namespace {

// The navigation graph: 1 the OK button, 2..4 the day, month and year columns in a row above
// it (a column steps its value with up and down, so only the OK button moves up).
constexpr nav::Node kGraph[] = {
    // item, {up, down, left, right}
    {1, {3, 0, 2, 4}},
    {2, {0, 0, 1, 3}},
    {3, {0, 0, 2, 4}},
    {4, {0, 0, 3, 1}},
};
static_assert(nav::targets_exist(kGraph));

// A negative result means no profile is selected. The methods here test for it before they index
// the birth date arrays.
int profile() { return globals::selected_profile(); }

}  // namespace

// The picker's `dateid` is set before the object is activated, as closing depends on it. A null
// result tells the opener that no picker will report back.
finddate* open_find_date(const engine::Template& tmpl, engine::Object* canvas, const std::string& dateid) {
  if (!tmpl.valid() || !engine::has_template(tmpl.name)) return nullptr;
  engine::Object* o = engine::instantiate(tmpl, canvas);
  if (!o) return nullptr;
  finddate* f = o->get<finddate>();
  if (f) f->dateid = dateid;
  o->set_active(true);
  return f;
}

void finddate::play(const H<engine::AudioSource>& s) const { play_if_sound_on(s); }

// ---------------------------------------------------------------- value texts

std::string finddate::return_datepicker_day(int day) {
  if (day == 0) return "01";
  if (day < 1 || day > 31) return {};
  return (day < 10 ? "0" : "") + std::to_string(day);
}

std::string finddate::return_datepicker_month(int month) {
  // "Jan" stands twice so that the month number is the index itself: 0 and 1 both read "Jan", 12
  // reads "Dec".
  static const char* const kMonths[13] = {"Jan", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 0 || month > 12) return {};
  return kMonths[month];
}

std::string finddate::return_datepicker_year(int year) {
  if (year < kFirstYear) {
    engine::log("finddate birthdate blank");
    return std::to_string(kBlankYear);
  }
  return std::to_string(year);
}

// Repairs on each call and writes nothing back, so display and stepping start from the same date.
// Without a profile it is a default Date.
dates::Date finddate::shown_date() const {
  const int p = profile();
  if (p < 0) return {};
  return dates::repaired(globals::user_birthDay[p], globals::user_birthMonth[p],
                         globals::user_birthYear[p]);
}

void finddate::show_values() {
  const int p = profile();
  if (p < 0) return;
  // The stored year is tested, because the repaired date no longer tells that it was blank.
  if (globals::user_birthYear[p] <= 0) engine::log("finddate birthdate blank");
  const dates::Date d = shown_date();
  if (text[0]) text[0]->set_text(return_datepicker_day(d.day));
  if (text[1]) text[1]->set_text(return_datepicker_month(d.month));
  if (text[2]) text[2]->set_text(return_datepicker_year(d.year));
}

// ---------------------------------------------------------------- creation and showing

void finddate::awake() {
  // Taken at creation so that update() reads no input before the box has come in; start() passes
  // it on and SelectInitArea releases it.
  coming_in_ = busy_.sequence();
  globals::dialogue_open = focus::kDatePicker;
  // An unset or impossible stored date shows repaired; it is written only by a step.
  show_values();
  if (thebox) {
    if (globals::GL_GUISIZE == size_class::kMediumScreen) thebox->rect().scale = {1.4f, 1.4f, 1};
    else if (globals::GL_GUISIZE == size_class::kSmallScreen)
      thebox->rect().scale = {1.4f, 1.4f, 1};
  }
}

void finddate::start() {
  play(sound_ok);
  if (black_back)
    engine::tween_color(black_back.get(), kDimBack, 0.2f).ease(engine::Ease::InOutSine).owner(this);
  // std::exchange empties the member and leaves the hold with the callback or, without a canvas
  // group, with the direct call. Either way SelectInitArea gets it and releases it.
  if (cgroup)
    engine::tween_alpha(cgroup.get(), 1, 0.2f)
        .ease(engine::Ease::InOutSine)
        .owner(this)
        .on_complete([this, busy = std::exchange(coming_in_, {})] { SelectInitArea(busy); });
  else SelectInitArea(std::exchange(coming_in_, {}));
}

void finddate::SelectInitArea(BusyHold busy) {
  if (joystick_mode()) SetButton(1);
  busy.release();
}

// ---------------------------------------------------------------- highlight

void finddate::SetButton(int which) {
  // 0 is valid and means no highlight: everything goes plain and no select sound plays.
  if (which < 0 || which > 4) return;
  // Stick time gathered on one column must not count towards a step on the next.
  butup = butdown = 0;
  if (which >= 1) play(sound_select);
  tint(ok_button, clr_normal);
  for (int c = 0; c < 3; ++c) {
    tint(plus[c], clr_normal);
    tint(minus[c], clr_normal);
    tint(white[c], wht_normal);
    tint(text[c], kBlack);
  }
  if (which == 1) {
    tint(ok_button, clr_selected);
  } else if (which >= 2) {
    // Highlight numbers 2, 3, 4 become array columns 0, 1, 2.
    const int c = which - 2;
    tint(plus[c], clr_selected);
    tint(minus[c], clr_selected);
    tint(white[c], wht_selected);
    tint(text[c], kRed);
  }
  globals::joystickno = which;
}

// ---------------------------------------------------------------- input

void finddate::update() {
  // A box that is still fading in has an alpha below 1 and takes no input.
  if (globals::dialogue_open == focus::kDatePicker && !movingnow && cgroup && cgroup->alpha == 1)
    read_input();
  MovingDatesNow();
}

void finddate::read_input() {
  const engine::Input& in = engine::input();
  if (globals::joystickno >= 2) UpDownAxisValue = joystick::dead_zone(in.stick_axis("Vertical"));
  // Runs before the navigation below, so a press counts for the column highlighted when the frame
  // began.
  key_steps(in.key_axis("Vertical"));
  // Down is never sent and up only from the OK button; a held column takes its steps from
  // the hold repeat.
  const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY);
  if ((dir == nav::kUp && globals::joystickno == 1) || dir == nav::kLeft || dir == nav::kRight)
    myTouchJoystick(dir);
  if (movingnow) return;
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void finddate::myTouchJoystick(int direction) {
  // In pointer mode a key first only brings the highlight back on OK, without acting on it; Back
  // is the exception and closes the box.
  if (!joystick_mode()) {
    if (direction == nav::kBack) Touch_ClickExitDatePicker();
    else Activated_Joystick();
    return;
  }
  const int at = globals::joystickno;
  if (at < 1 || at > 4) return;
  if (direction == nav::kConfirm || direction == nav::kBack) {
    // The OK button closes the box; from a column both keys go back to it.
    if (at == 1) ClickExitDatePicker();
    else SetButton(1);
    return;
  }
  // The graph gives 0 where there is no neighbour, and then nothing moves. From OK, up leads to
  // the month (3) and right to the day (2).
  if (const int to = nav::Graph(kGraph).to(at, direction)) SetButton(to);
}

// ---------------------------------------------------------------- stepping

bool finddate::step(int column, int dir) {
  const int p = profile();
  if (p < 0 || column < 0 || column > 2) return false;
  // Starts from the repaired date. All three parts are written below, so the first step on an
  // unset record leaves a whole date there and not one changed part among blanks.
  dates::Date d = shown_date();
  if (!dates::step(d, static_cast<dates::Part>(column), dir)) return false;
  globals::user_birthDay[p] = d.day;
  globals::user_birthMonth[p] = d.month;
  globals::user_birthYear[p] = d.year;
  return true;
}

void finddate::key_steps(float key) {
  const int dir = key > 0 ? 1 : key < 0 ? -1 : 0;
  // 0..2 on a column, negative on OK or with no highlight.
  const int column = globals::joystickno - 2;
  // A changed direction steps at once and starts a new hold on the column highlighted now.
  if (dir != key_dir) {  // pressed, let go or turned round
    key_dir = dir, key_column = column, key_held = 0;
    if (dir != 0) column_step(dir);
    return;
  }
  // A key still held from another item moves no column.
  if (dir == 0 || column != key_column) {
    key_column = -1;
    return;
  }
  key_held += engine::delta_time();
  if (key_held < kKeyDelay) return;
  // Taking off one interval instead of clearing keeps the surplus and so the pace. With 0.4 and
  // 0.1, the second step comes at 0.4 s, the count drops to 0.3, and the third comes at 0.5 s.
  key_held -= kKeyRepeat;
  column_step(dir);
}

void finddate::column_step(int dir) {
  const int column = globals::joystickno - 2;  // 0..2 on a column
  // Sound and redraw follow only a step that was really written.
  if (column < 0 || column > 2 || !step(column, dir)) return;
  play(sound_click);
  show_values();
}

void finddate::MovingDatesNow() {
  float v = UpDownAxisValue;
  if (v == 0) v = UpDownAxisValue2;
  // A centred stick leaves both sums as they are; SetButton clears them.
  if (v == 0) return;
  const float dt = engine::delta_time();
  if (v > 0) {
    butup += dt;
    // The further the stick, the shorter the wait: v = 1 steps about every 0.1 s, v = 0.5 about
    // every 0.6 s. The downward branch adds its negative v and so gets the same waits.
    if (butup > 1.1f - v) {
      column_step(+1);
      butup = 0;
    }
  } else {
    butdown += dt;
    if (butdown > 1.1f + v) {
      column_step(-1);
      butdown = 0;
    }
  }
}

void finddate::touch_step(int column, int dir) {
  if (movingnow) return;
  // Comes before the tint, because leaving joystick mode runs SetButton(0), which would paint the
  // button plain again.
  Event_LoseJoystick();
  tint(dir > 0 ? plus[column] : minus[column], clr_selected);
  if (!step(column, dir)) return;      // a year at its bound: nothing, silently
  if (column == 2) play(sound_click);  // year steps play their own click
  show_values();
}

// ---------------------------------------------------------------- closing

void finddate::ClickExitDatePicker() {
  // One hold runs through all three closing steps: 0.1 s with the button pressed, a 0.2 s fade,
  // then the report to the opener. Until then update() reads no input.
  BusyHold busy = busy_.sequence();
  play(sound_ok);
  tint(ok_button, clr_pressed);
  WaitAndDo(0.1f, [this, busy] { ClickExitDatePicker2(busy); });
}

void finddate::ClickExitDatePicker2(BusyHold busy) {
  tint(ok_button, clr_normal);
  if (black_back)
    engine::tween_color(black_back.get(), kClearBlack, 0.2f).ease(engine::Ease::InOutSine).owner(this);
  if (cgroup)
    engine::tween_alpha(cgroup.get(), 0, 0.2f).ease(engine::Ease::InOutSine).owner(this).on_complete([this, busy] {
      ClickExitDatePicker3(busy);
    });
  else ClickExitDatePicker3(busy);
}

void finddate::ClickExitDatePicker3(BusyHold busy) {
  busy.release();
  if (dateid == "karteles") {
    globals::dialogue_open = focus::kProfileCards;
    // Item 3 on the profile cards is the birth date, the field the picker was opened from.
    globals::joystickno = 3;
    if (engine::Object* k = engine::find("Karteles"))
      if (auto* cards = k->get<karteles>()) cards->UpdateBirthdayInput();
  } else if (dateid == "test") {
    globals::dialogue_open = focus::kNone;
    globals::joystickno = 0;
  }
  // Last, since the lines above still read this object's `dateid`.
  engine::destroy(object());
}

void finddate::Touch_ClickExitDatePicker() {
  if (movingnow) return;
  // A TV build keeps a highlight, so it moves to OK; elsewhere the touch ends joystick mode.
  if (tv_build()) SetButton(1);
  else Event_LoseJoystick();
  ClickExitDatePicker();
}

// ---------------------------------------------------------------- modes and pointer

void finddate::Event_LoseJoystick() {
  if (!pointer_leaves_joystick()) return;
  globals::GL_INPUT = input_mode::kTouch;  // this box always goes to touch mode
  // Clears the highlight without the select sound, so only the click below is heard.
  SetButton(0);
  play(sound_click);
}

void finddate::Activated_Joystick() {
  if (!joystick_takes_over()) return;
  SetButton(1);
}

void finddate::pointer_enter(const H<engine::Image>& img) {
  // Must come before the tint: it may reset the colours of all the buttons.
  Event_LoseJoystick();
  tint(img, clr_selected);
}

void finddate::pointer_exit(const H<engine::Image>& img) { tint(img, clr_normal); }

void finddate::pointer_click(const H<engine::Image>& img) {
  play(sound_click);
  tint(img, clr_pressed);
}

}  // namespace vellmira
