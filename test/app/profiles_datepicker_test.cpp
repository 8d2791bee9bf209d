// Scenario tests of the date picker: creation from stored dates, the fade-in gate, joystick
// navigation and the hold repeat, touch steps with their wraps and bounds, and the way back
// chosen by `dateid`.
#include <gtest/gtest.h>

#include <string>

#include "src/start/date_picker.h"
#include "test/app/profiles_fixture.h"

namespace {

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
    ASSERT_NE(vellmira::open_find_date(engine::Template{finddate::kTemplate}, h.find("Canvas"),
                                       dateid),
              nullptr);
    EXPECT_EQ(G::dialogue_open, 2);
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

TEST_F(DatePicker, CreationShowsAndMendsTheStoredDate) {
  struct Case {
    int day, month, year;
    int day_after, month_after, year_after;
    const char *day_text, *month_text, *year_text;
  };
  const Case cases[] = {{5, 3, 1990, 5, 3, 1990, "05", "Mar", "1990"},
                        {0, 0, 0, 0, 0, 1980, "01", "Jan", "1980"},
                        {31, 2, 1920, 31, 2, 1920, "31", "Feb", "1920"},
                        {45, 20, 5000, 1, 1, 1980, "01", "Jan", "1980"},
                        {-3, -1, 2031, 1, 1, 2031, "01", "Jan", "2031"}};
  boot_start(1);
  for (const Case& c : cases) {
    open("other", c.day, c.month, c.year);
    EXPECT_EQ(G::user_birthDay[0], c.day_after);
    EXPECT_EQ(G::user_birthMonth[0], c.month_after);
    EXPECT_EQ(G::user_birthYear[0], c.year_after);
    EXPECT_EQ(value(0), c.day_text);
    EXPECT_EQ(value(1), c.month_text);
    EXPECT_EQ(value(2), c.year_text);
    // A dateid the picker does not know gives back neither focus nor highlight.
    G::dialogue_open = 2;
    G::joystickno = 9;
    picker()->ClickExitDatePicker();
    h.run(0.4);
    EXPECT_EQ(picker(), nullptr);
    EXPECT_EQ(G::dialogue_open, 2);
    EXPECT_EQ(G::joystickno, 9);
  }
  EXPECT_EQ(finddate::return_datepicker_month(13), "");
  EXPECT_EQ(finddate::return_datepicker_day(32), "");
}

TEST_F(DatePicker, TakesNoKeysUntilFadedInThenNavigatesAndClosesForTheMainMenu) {
  boot_start(0);
  G::user_birthYear[0] = 2000;
  ASSERT_NE(vellmira::open_find_date(engine::Template{finddate::kTemplate}, h.find("Canvas"),
                                     "test"),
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
  EXPECT_EQ(G::dialogue_open, 0);
  EXPECT_EQ(G::joystickno, 0);
}

TEST_F(DatePicker, HoldingTheStickStepsTheYearUpToItsLastValue) {
  boot_start(0);
  open("test", 1, 1, 2025);
  picker()->SetButton(4);
  const int clicks = h.play_count("click");
  h.axis("Vertical", 1);
  h.run(0.5);
  const int early = G::user_birthYear[0];
  EXPECT_GE(early, 2028);  // a step about every 0.1 s at full deflection
  EXPECT_LE(early, 2030);
  h.run(1.5);
  h.release_axes();
  h.frames(1);
  EXPECT_EQ(G::user_birthYear[0], 2031);
  EXPECT_EQ(value(2), "2031");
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

TEST_F(DatePicker, TouchStepsWrapDaysAndMonthsAndStopYearsAtTheirBounds) {
  boot_start(2);
  open("test", 31, 12, 2031);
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
  ASSERT_TRUE(h.touch("YearPlus"));  // above 2030: no step, only the button's own click
  EXPECT_EQ(G::user_birthYear[0], 2031);
  EXPECT_EQ(h.play_count("click"), clicks + 1);
  clicks = h.play_count("click");
  ASSERT_TRUE(h.touch("YearMinus"));
  EXPECT_EQ(G::user_birthYear[0], 2030);
  EXPECT_EQ(h.play_count("click"), clicks + 2);

  G::user_birthYear[0] = 1920;
  clicks = h.play_count("click");
  ASSERT_TRUE(h.touch("YearMinus"));
  EXPECT_EQ(G::user_birthYear[0], 1920);
  EXPECT_EQ(h.play_count("click"), clicks + 1);

  // Outside joystick mode confirm brings joystick mode back like any direction.
  h.key("return");
  EXPECT_EQ(G::GL_INPUT, 0);
  EXPECT_EQ(G::joystickno, 1);
}

TEST_F(DatePicker, KartelesWayBackSetsFocusAndHighlightEvenWithoutTheCards) {
  boot_start(1);
  ASSERT_FALSE(h.active("Karteles"));
  open("karteles", 1, 1, 1999);
  ASSERT_TRUE(h.click("FindDateOK"));
  h.run(0.4);
  EXPECT_EQ(picker(), nullptr);
  EXPECT_EQ(G::dialogue_open, 10);
  EXPECT_EQ(G::joystickno, 3);
}

TEST_F(DatePicker, MainMenuTestOpenerUsesTheTemplate) {
  boot_start(1);
  menu()->ShowFindDate();
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(picker()->dateid, "test");
}

}  // namespace
