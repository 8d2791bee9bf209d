// Scenario tests of the date picker: creation from stored dates, the fade-in gate, joystick
// navigation and the hold repeat, touch steps with their wraps and bounds, and the way back
// chosen by `dateid`.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "src/core/dates.h"
#include "src/core/input_codes.h"
#include "src/start/date_picker.h"
#include "test/src/start/start_panels_fixture.h"

namespace {
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;

using vellmira::finddate;

class DatePicker : public vmtest::StartPanels {
 protected:
  finddate* picker() const { return h.get<finddate>("Template_FindDate(Clone)"); }
  std::string value(int column) const { return picker()->text[column]->text(); }

  // Opens a picker for profile 0 under the scene's canvas and lets it fade in.
  void open(const std::string& dateid, int day, int month, int year) {
    G::user_selected = 0;
    G::user_birthDay[0] = day;
    G::user_birthMonth[0] = month;
    G::user_birthYear[0] = year;
    ASSERT_NE(vellmira::open_find_date(engine::Template{finddate::kTemplate}, h.find("Canvas"), dateid),
              nullptr);
    EXPECT_EQ(G::dialogue_open, focus::kDatePicker);
    h.run(0.3);
    ASSERT_FALSE(picker()->movingnow);
  }
  void push(const char* axis, float v) {
    h.axis(axis, v);
    h.frames(1);
    h.release_axes();
    h.run(0.35);
  }
};

// The calendar the card, the picker and the store share.
TEST(Dates, RepairGivesTheOneRealDateAStoredDateStandsFor) {
  using vellmira::dates::Date;
  using vellmira::dates::repaired;
  const int now = vellmira::dates::last_year();
  struct Case {
    int day, month, year;
    Date real;
  };
  const Case cases[] = {
      {5, 3, 1990, {5, 3, 1990}},   {0, 0, 0, {1, 1, 1980}},        {31, 2, 1980, {29, 2, 1980}},
      {29, 2, 2023, {28, 2, 2023}}, {29, 2, 2024, {29, 2, 2024}},   {29, 2, 1900, {29, 2, 1920}},
      {31, 4, 1999, {30, 4, 1999}}, {31, 2, 2000, {29, 2, 2000}},   {45, 20, 5000, {31, 1, now}},
      {-3, -1, 2031, {1, 1, now}},  {10, 10, 1800, {10, 10, 1920}}, {7, 7, -5, {7, 7, 1980}},
      {31, 12, now, {31, 12, now}}, {1, 1, 1920, {1, 1, 1920}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.day) + "/" + std::to_string(c.month) + "/" + std::to_string(c.year));
    EXPECT_EQ(repaired(c.day, c.month, c.year), c.real);
  }
}

TEST(Dates, StepsKeepTheDateReal) {
  using vellmira::dates::Date;
  using vellmira::dates::Part;
  const int now = vellmira::dates::last_year();
  struct Case {
    Date from;
    Part part;
    int dir;
    Date to;
    bool moved;
  };
  const Case cases[] = {
      {{31, 1, 1980}, Part::month, +1, {29, 2, 1980}, true},  // 31 -> Feb of a leap year
      {{31, 3, 2023}, Part::month, -1, {28, 2, 2023}, true},
      {{29, 2, 2024}, Part::year, +1, {28, 2, 2025}, true},
      {{29, 2, 2024}, Part::year, -1, {28, 2, 2023}, true},
      {{28, 2, 2023}, Part::day, +1, {1, 2, 2023}, true},  // no 29 February in 2023
      {{28, 2, 2024}, Part::day, +1, {29, 2, 2024}, true},
      {{29, 2, 2024}, Part::day, +1, {1, 2, 2024}, true},
      {{1, 4, 1990}, Part::day, -1, {30, 4, 1990}, true},
      {{31, 12, 1990}, Part::month, +1, {31, 1, 1990}, true},
      {{1, 1, 1990}, Part::month, -1, {1, 12, 1990}, true},
      {{1, 1, now}, Part::year, +1, {1, 1, now}, false},
      {{1, 1, 1920}, Part::year, -1, {1, 1, 1920}, false},
  };
  for (const Case& c : cases) {
    Date d = c.from;
    EXPECT_EQ(vellmira::dates::step(d, c.part, c.dir), c.moved);
    EXPECT_EQ(d, c.to) << d.day << "/" << d.month << "/" << d.year;
  }
}

TEST_F(DatePicker, CreationShowsTheRepairedDateAndChangesNothing) {
  struct Case {
    int day, month, year;
    std::string day_text, month_text, year_text;
  };
  const std::string now = std::to_string(vellmira::dates::last_year());
  const Case cases[] = {{5, 3, 1990, "05", "Mar", "1990"},
                        {0, 0, 0, "01", "Jan", "1980"},
                        {31, 2, 1920, "29", "Feb", "1920"},
                        {45, 20, 5000, "31", "Jan", now},
                        {-3, -1, 2031, "01", "Jan", now}};
  boot_start(input_mode::kMouse);
  for (const Case& c : cases) {
    open("other", c.day, c.month, c.year);
    EXPECT_EQ(G::user_birthDay[0], c.day);  // nothing changes until the user steps
    EXPECT_EQ(G::user_birthMonth[0], c.month);
    EXPECT_EQ(G::user_birthYear[0], c.year);
    EXPECT_EQ(value(0), c.day_text);
    EXPECT_EQ(value(1), c.month_text);
    EXPECT_EQ(value(2), c.year_text);
    // A dateid the picker does not know gives back neither focus nor highlight.
    G::dialogue_open = focus::kDatePicker;
    G::joystickno = 9;
    picker()->ClickExitDatePicker();
    h.run(0.4);
    EXPECT_EQ(picker(), nullptr);
    EXPECT_EQ(G::dialogue_open, focus::kDatePicker);
    EXPECT_EQ(G::joystickno, 9);
  }
  EXPECT_EQ(finddate::return_datepicker_month(13), "");
  EXPECT_EQ(finddate::return_datepicker_day(32), "");
}

TEST_F(DatePicker, TakesNoKeysUntilFadedInThenNavigatesAndClosesForTheMainMenu) {
  boot_start(input_mode::kJoystick);
  G::user_birthYear[0] = 2000;
  ASSERT_NE(vellmira::open_find_date(engine::Template{finddate::kTemplate}, h.find("Canvas"), "test"),
            nullptr);
  G::joystickno = 1;
  h.key("return");  // still fading in: a confirm on OK would close the box
  h.run(0.3);
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(G::joystickno, 1);
  EXPECT_EQ(picker()->ok_button->color, picker()->clr_selected);

  push("Vertical", 1);  // up on OK: month
  EXPECT_EQ(G::joystickno, 3);
  EXPECT_EQ(picker()->text[1]->color(), engine::Color(1, 0, 0, 1));
  push("Vertical", -1);  // down is never sent
  EXPECT_EQ(G::joystickno, 3);
  push("Horizontal", -1);
  EXPECT_EQ(G::joystickno, 2);
  push("Horizontal", -1);  // left on day: OK
  EXPECT_EQ(G::joystickno, 1);
  push("Horizontal", -1);  // left on OK: day
  EXPECT_EQ(G::joystickno, 2);
  push("Horizontal", 1);
  push("Horizontal", 1);
  EXPECT_EQ(G::joystickno, 4);
  push("Horizontal", 1);  // right on year: OK
  EXPECT_EQ(G::joystickno, 1);
  push("Horizontal", 1);
  h.key("return");  // confirm on a column only goes back to OK
  EXPECT_EQ(G::joystickno, 1);
  EXPECT_NE(picker(), nullptr);

  h.key("escape");
  h.run(0.4);
  EXPECT_EQ(picker(), nullptr);
  EXPECT_EQ(G::dialogue_open, focus::kNone);
  EXPECT_EQ(G::joystickno, 0);
}

TEST_F(DatePicker, HoldingTheStickStepsTheYearUpToItsLastValue) {
  const int now = vellmira::dates::last_year();
  boot_start(input_mode::kJoystick);
  open("test", 1, 1, now - 6);
  picker()->SetButton(4);
  const int clicks = h.play_count("click");
  h.axis("Vertical", 1);
  h.run(0.5);
  const int early = G::user_birthYear[0];
  EXPECT_GE(early, now - 3);  // a step about every 0.1 s at full deflection
  EXPECT_LE(early, now - 1);
  h.run(1.5);
  h.release_axes();
  h.frames(1);
  EXPECT_EQ(G::user_birthYear[0], now);  // the current year is the last
  EXPECT_EQ(value(2), std::to_string(now));
  EXPECT_EQ(h.play_count("click"), clicks + 6);

  // Half deflection down on the day column: the first step after 0.6 s.
  picker()->SetButton(2);
  h.axis("Vertical", -0.5f);
  h.run(0.5);
  EXPECT_EQ(G::user_birthDay[0], 1);
  h.run(0.2);
  EXPECT_EQ(G::user_birthDay[0], 31);
  h.release_axes();
}

// A press of an arrow key or of the d-pad steps the column once at once, and again every 0.1 s
// once held for 0.4 s; a key held from OK onto a column steps nothing there.
TEST_F(DatePicker, AKeyPressStepsOnceAtOnceThenRepeatsWhileHeld) {
  boot_start(input_mode::kJoystick);
  open("test", 1, 1, 1950);
  auto press_up = [&](bool dpad, double seconds) {
    if (!dpad) {
      if (seconds == 0) h.key(engine::Key::Up);
      else h.hold(engine::Key::Up, seconds);
      return;
    }
    engine::queue_input([](engine::Input& in) { in.set_dpad_axis("Vertical", 1); });
    if (seconds == 0) h.frames(1);
    else h.run(seconds);
    engine::queue_input([](engine::Input& in) { in.set_dpad_axis("Vertical", 0); });
  };
  struct Case {
    double seconds;  // 0: one frame
    int steps;
  };
  const Case cases[] = {{0, 1}, {0.1, 1}, {0.3, 1}, {0.55, 3}, {1.0, 7}, {0, 1}};
  for (bool dpad : {false, true}) {
    picker()->SetButton(4);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(dpad ? "d-pad " : "key ") + std::to_string(c.seconds));
      const int before = G::user_birthYear[0];
      const int clicks = h.play_count("click");
      press_up(dpad, c.seconds);
      h.frames(1);
      EXPECT_EQ(G::user_birthYear[0] - before, c.steps);
      EXPECT_EQ(h.play_count("click") - clicks, c.steps);
      h.run(0.35);
    }
    picker()->SetButton(1);
    const int month = G::user_birthMonth[0];
    press_up(dpad, 1.0);
    h.frames(1);
    EXPECT_EQ(G::joystickno, 3);
    EXPECT_EQ(G::user_birthMonth[0], month);
    h.run(0.35);
  }
}

TEST_F(DatePicker, TouchStepsWrapDaysAndMonthsAndStopYearsAtTheirBounds) {
  const int now = vellmira::dates::last_year();
  boot_start(input_mode::kTouch);
  open("test", 31, 12, now);
  ASSERT_TRUE(h.touch("DayPlus"));
  EXPECT_EQ(G::user_birthDay[0], 1);
  ASSERT_TRUE(h.touch("DayMinus"));
  EXPECT_EQ(G::user_birthDay[0], 31);
  ASSERT_TRUE(h.touch("MonthPlus"));
  EXPECT_EQ(G::user_birthMonth[0], 1);
  EXPECT_EQ(value(1), "Jan");
  ASSERT_TRUE(h.touch("MonthMinus"));
  EXPECT_EQ(G::user_birthMonth[0], 12);

  int clicks = h.play_count("click");
  ASSERT_TRUE(h.touch("YearPlus"));  // the current year: no step, only the button's own click
  EXPECT_EQ(G::user_birthYear[0], now);
  EXPECT_EQ(h.play_count("click"), clicks + 1);
  clicks = h.play_count("click");
  ASSERT_TRUE(h.touch("YearMinus"));
  EXPECT_EQ(G::user_birthYear[0], now - 1);
  EXPECT_EQ(h.play_count("click"), clicks + 2);

  // A month without the day takes its last day, and so does February of a common year.
  G::user_birthDay[0] = 31, G::user_birthMonth[0] = 1, G::user_birthYear[0] = 2024;
  ASSERT_TRUE(h.touch("MonthPlus"));
  EXPECT_EQ(value(0), "29");
  EXPECT_EQ(G::user_birthDay[0], 29);
  ASSERT_TRUE(h.touch("YearMinus"));
  EXPECT_EQ(G::user_birthDay[0], 28);
  EXPECT_EQ(G::user_birthYear[0], 2023);
  ASSERT_TRUE(h.touch("DayPlus"));
  EXPECT_EQ(G::user_birthDay[0], 1);

  G::user_birthYear[0] = 1920;
  clicks = h.play_count("click");
  ASSERT_TRUE(h.touch("YearMinus"));
  EXPECT_EQ(G::user_birthYear[0], 1920);
  EXPECT_EQ(h.play_count("click"), clicks + 1);

  // Outside joystick mode confirm brings joystick mode back like any direction.
  h.key("return");
  EXPECT_EQ(G::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(G::joystickno, 1);
}

// A TV build by keys alone: up to the month, hold up, across to the year, hold down, OK.
TEST_F(DatePicker, TvBuildStepsRealDatesByKeys) {
  G::is_android_tv = 1;
  boot_start(input_mode::kJoystick);
  open("karteles", 31, 1, 2024);
  ASSERT_EQ(G::joystickno, 1);
  h.key("up");
  h.run(0.35);
  ASSERT_EQ(G::joystickno, 3);
  h.hold(engine::Key::Up, 0.15);  // one step at full deflection
  h.frames(1);
  EXPECT_EQ(G::user_birthMonth[0], 2);
  EXPECT_EQ(G::user_birthDay[0], 29);
  EXPECT_EQ(value(0), "29");
  h.run(0.35);  // directions pause after the held one
  h.key("right");
  h.run(0.35);
  ASSERT_EQ(G::joystickno, 4);
  h.hold(engine::Key::Down, 0.15);
  h.frames(1);
  EXPECT_EQ(G::user_birthYear[0], 2023);
  EXPECT_EQ(G::user_birthDay[0], 28);
  EXPECT_EQ(value(0), "28");
  h.key("return");  // back to OK
  EXPECT_EQ(G::joystickno, 1);
  h.key("return");
  h.run(0.4);
  EXPECT_EQ(picker(), nullptr);
  EXPECT_EQ(G::dialogue_open, focus::kProfileCards);
}

TEST_F(DatePicker, KartelesWayBackSetsFocusAndHighlightEvenWithoutTheCards) {
  boot_start(input_mode::kMouse);
  ASSERT_FALSE(h.active("Karteles"));
  open("karteles", 1, 1, 1999);
  ASSERT_TRUE(h.click("FindDateOK"));
  h.run(0.4);
  EXPECT_EQ(picker(), nullptr);
  EXPECT_EQ(G::dialogue_open, focus::kProfileCards);
  EXPECT_EQ(G::joystickno, 3);
}

TEST_F(DatePicker, MainMenuTestOpenerUsesTheTemplate) {
  boot_start(input_mode::kMouse);
  menu()->ShowFindDate();
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(picker()->dateid, "test");
}

TEST_F(DatePicker, ARestingStickStepsNothing) {
  boot_start(input_mode::kJoystick);
  open("test", 10, 2, 1990);
  for (int column : {2, 3, 4}) {
    picker()->SetButton(column);
    h.axis("Vertical", 0.03f);  // a stick at rest, a little off its centre
    h.run(5);
    h.axis("Vertical", -0.1f);
    h.run(1);
  }
  h.release_axes();
  EXPECT_EQ(G::user_birthDay[0], 10);
  EXPECT_EQ(G::user_birthMonth[0], 2);
  EXPECT_EQ(G::user_birthYear[0], 1990);
}

}  // namespace
