#pragma once
// The date picker `finddate`: a box for the birth date of the selected profile with three
// columns (day, month, year), each with a plus and a minus button and a value text, and an OK
// button. Created from "Template_FindDate" under the opener's canvas; the opener sets `dateid`
// ("karteles" or "test") and shows it. Every step writes the selected profile's birth date in
// the state record at once; OK closes the box and `dateid` decides whom it reports to.
// Holds input focus code 2 while up.
//
// Highlight numbers: 1 OK, 2 day, 3 month, 4 year. A highlighted column's value changes by
// holding the stick up or down (the longer and the further, the faster), and by the arrow
// keys, the d-pad or a remote: a step at once for a press, then steps at a steady pace while
// the key is held.
#include <array>
#include <functional>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/dates.h"
#include "src/core/screen_util.h"

namespace vellmira {

class finddate : public engine::Behaviour {
 public:
  template <class T>
  using H = engine::Handle<T>;

  static constexpr const char* kTemplate = "Template_FindDate";
  // The columns step within the real dates of 1920 up to the current year (src/core/dates.h).
  static constexpr int kFirstYear = dates::kFirstYear;
  static constexpr int kBlankYear = dates::kBlankYear;

  // ---- Template ----
  H<engine::CanvasGroup> cgroup;
  H<engine::Object> thebox;
  H<engine::Image> black_back;
  // Columns 1 day, 2 month, 3 year at [0], [1], [2].
  std::array<H<engine::Image>, 3> plus{}, minus{}, white{};
  std::array<H<engine::Text>, 3> text{};
  H<engine::Image> ok_button;
  engine::Color clr_normal{1, 1, 1, 1}, clr_selected{1, 0.85f, 0.35f, 1},
      clr_pressed{0.85f, 0.35f, 0.2f, 1};
  engine::Color wht_normal{1, 1, 1, 1}, wht_selected{1, 0.95f, 0.8f, 1};
  H<engine::AudioSource> sound_select, sound_ok, sound_click;

  // ---- Set by the opener ----
  std::string dateid;

  // ---- State ----
  bool movingnow = false;
  float butup = 0, butdown = 0;
  float UpDownAxisValue = 0;
  float UpDownAxisValue2 = 0;
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;
  // A key held on a column steps again after kKeyDelay, then every kKeyRepeat.
  static constexpr float kKeyDelay = 0.4f, kKeyRepeat = 0.1f;
  int key_dir = 0;      // the vertical key held: 1 up, -1 down, 0 none
  int key_column = -1;  // the column its press began on (-1: elsewhere, no repeat)
  float key_held = 0;   // game time held since its last step

  void awake() override;   // creation
  void start() override;   // showing
  void update() override;  // input and hold repeat

  void SetButton(int which);
  void myTouchJoystick(int direction);
  void MovingDatesNow();
  void Event_LoseJoystick();
  void Activated_Joystick();
  void ClickExitDatePicker();

  // ---- Bound in the template ----
  void Touch_Plus1() { touch_step(0, +1); }
  void Touch_Minus1() { touch_step(0, -1); }
  void Touch_Plus2() { touch_step(1, +1); }
  void Touch_Minus2() { touch_step(1, -1); }
  void Touch_Plus3() { touch_step(2, +1); }
  void Touch_Minus3() { touch_step(2, -1); }
  void Touch_ClickExitDatePicker();
  void Activated_Touch() { Event_LoseJoystick(); }
  void Event_Ok_Enter() { pointer_enter(ok_button); }
  void Event_Ok_Exit() { pointer_exit(ok_button); }
  void Event_Ok_click() { pointer_click(ok_button); }
  void Event_DayPlus_Enter() { pointer_enter(plus[0]); }
  void Event_DayPlus_Exit() { pointer_exit(plus[0]); }
  void Event_DayPlus_click() { pointer_click(plus[0]); }
  void Event_DayMinus_Enter() { pointer_enter(minus[0]); }
  void Event_DayMinus_Exit() { pointer_exit(minus[0]); }
  void Event_DayMinus_click() { pointer_click(minus[0]); }
  void Event_MonthPlus_Enter() { pointer_enter(plus[1]); }
  void Event_MonthPlus_Exit() { pointer_exit(plus[1]); }
  void Event_MonthPlus_click() { pointer_click(plus[1]); }
  void Event_MonthMinus_Enter() { pointer_enter(minus[1]); }
  void Event_MonthMinus_Exit() { pointer_exit(minus[1]); }
  void Event_MonthMinus_click() { pointer_click(minus[1]); }
  void Event_YearPlus_Enter() { pointer_enter(plus[2]); }
  void Event_YearPlus_Exit() { pointer_exit(plus[2]); }
  void Event_YearPlus_click() { pointer_click(plus[2]); }
  void Event_YearMinus_Enter() { pointer_enter(minus[2]); }
  void Event_YearMinus_Exit() { pointer_exit(minus[2]); }
  void Event_YearMinus_click() { pointer_click(minus[2]); }

  // Value texts: day "01".."31" (0 reads "01"), month "Jan".."Dec" (0 reads "Jan"), year
  // its digits (below 1920 reads "1980"); anything else gives an empty text.
  static std::string return_datepicker_day(int day);
  static std::string return_datepicker_month(int month);
  static std::string return_datepicker_year(int year);

 private:
  void SelectInitArea(BusyHold busy);
  void ClickExitDatePicker2(BusyHold busy);
  void ClickExitDatePicker3(BusyHold busy);

  // The busy flag, held by coming in and by closing.
  BusyHolds busy_{movingnow};
  BusyHold coming_in_;  // from awake() until start() hands it to the fade-in
  // The selected profile's birth date as the columns show it (repaired, see dates.h).
  dates::Date shown_date() const;
  // One step of column 0 day, 1 month, 2 year from the shown date, written to the state
  // record; false (nothing written) when the year is at its bound.
  bool step(int column, int dir);
  void show_values();
  void touch_step(int column, int dir);
  void pointer_enter(const H<engine::Image>& img);
  void pointer_exit(const H<engine::Image>& img);
  void pointer_click(const H<engine::Image>& img);
  void read_input();
  // The steps of a vertical key (-1, 0 or 1 this frame) on the highlighted column.
  void key_steps(float key);
  // A step of the highlighted column by the keys or the stick, with its sound.
  void column_step(int dir);
  void play(const H<engine::AudioSource>& s) const;
};

// Creates a date picker from `tmpl` under `canvas`, sets its `dateid` and shows it. Returns
// the picker, or nullptr when the template does not exist.
finddate* open_find_date(const engine::Template& tmpl, engine::Object* canvas, const std::string& dateid);

}  // namespace vellmira
