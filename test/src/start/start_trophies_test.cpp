// Scenario tests of the trophies panel: it stays out of reach while GL_HAVE_TROPHIES is 0;
// behind the flag it opens, lights the entries of the stored flags under the percentage and
// closes back to the main menu's trophies button.
#include <gtest/gtest.h>

#include <vector>

#include "src/core/input_codes.h"
#include "src/start/trophies.h"
#include "test/src/start/start_panels_fixture.h"

namespace {
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;

using vellmira::trophies;

class TrophiesPanel : public vmtest::StartPanels {
 protected:
  trophies* panel() const { return h.get<trophies>("Trophies"); }
  engine::Color ok_color() const { return color_of("TrophiesOK"); }
  void open_by_joystick() {
    menu()->ChooseButton(7);
    h.key("return");
    h.run(0.6);
    ASSERT_TRUE(h.active("Trophies"));
    ASSERT_FALSE(panel()->movingnow);
  }
};

TEST_F(TrophiesPanel, StaysBehindTheFlagInEveryBuild) {
  boot_start(input_mode::kJoystick);
  EXPECT_EQ(G::GL_HAVE_TROPHIES, 0);
  EXPECT_FALSE(h.active("SideTrophies"));
  EXPECT_FALSE(h.active("Trophies"));
  // Down from the side menu skips the trophies button.
  menu()->ChooseButton(8);
  h.axis("Vertical", -1);
  h.frames(1);
  h.release_axes();
  EXPECT_EQ(G::joystickno, 1);
  h.run(1);
  EXPECT_FALSE(h.active("Trophies"));
}

TEST_F(TrophiesPanel, OpensWithDefaultFlagsLockedAndClosesToTheTrophiesButton) {
  G::GL_HAVE_TROPHIES = 1;
  boot_start(input_mode::kJoystick);
  open_by_joystick();
  EXPECT_EQ(G::dialogue_open, focus::kPanel);
  EXPECT_EQ(G::joystickno, 1);
  EXPECT_EQ(h.text("TrophiesTitle"), "TROPHY UNLOCKED (0%)");
  EXPECT_FLOAT_EQ(panel()->thebox->rect().anchored_position.y, 10);
  EXPECT_EQ(ok_color(), panel()->clr_selected);
  for (int k = 0; k < trophies::kTrophies; ++k)
    EXPECT_NE(panel()->icon[k]->color, panel()->color_active);

  // The main menu does not take the keys meanwhile; confirm closes the panel.
  h.key("return");
  EXPECT_EQ(ok_color(), panel()->clr_pressed);
  h.run(0.6);
  EXPECT_FALSE(h.active("Trophies"));
  EXPECT_EQ(G::dialogue_open, focus::kNone);
  EXPECT_EQ(G::joystickno, 7);
  EXPECT_FLOAT_EQ(panel()->thebox->rect().anchored_position.y, 50);
}

TEST_F(TrophiesPanel, FlagsLightEntriesAndSetThePercentage) {
  struct Case {
    const char* flags;
    int percent;
    std::vector<int> lit;  // entries 1..16
  };
  const Case cases[] = {
      {"1|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|", 12, {1, 2}},
      {"1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|", 100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"2|x|0|0|0|0|0|0|0|0|0|0|0|0|0|1|", 18, {16}},  // 2 counts twice, lights nothing
      {"-5|0|", 0, {}},
      {"0|0|1|", 6, {3}},  // a short text: the missing items count 0
      {"2147483647|2147483647|2147483647|2147483647|", 100, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trophies::percent_of(trophies::parse_flags(c.flags)), c.percent) << c.flags;
  }
  G::GL_HAVE_TROPHIES = 1;
  G::SV_ACHIEVEMENTS = cases[2].flags;
  boot_start(input_mode::kMouse);
  panel()->AppearTrophies();
  h.run(0.5);
  EXPECT_EQ(h.text("TrophiesTitle"), "TROPHY UNLOCKED (18%)");
  for (int k = 0; k < trophies::kTrophies; ++k) {
    const bool lit = k == 15;
    EXPECT_EQ(panel()->icon[k]->color == panel()->color_active, lit) << k;
    EXPECT_EQ(panel()->text[k]->color() == engine::Color(0, 0, 0, 1), lit) << k;
  }
  EXPECT_EQ(G::joystickno, 1);  // highlight 1 in every mode
  EXPECT_EQ(ok_color(), panel()->clr_normal);
}

TEST_F(TrophiesPanel, MouseModeIgnoresDirectionsAndBackClosesToItemSeven) {
  G::GL_HAVE_TROPHIES = 1;
  boot_start(input_mode::kMouse);
  ASSERT_TRUE(h.click("SideTrophies"));
  h.run(0.6);
  ASSERT_TRUE(h.active("Trophies"));
  h.axis("Horizontal", 1);
  h.frames(2);
  h.release_axes();
  EXPECT_EQ(G::GL_INPUT, input_mode::kMouse);
  h.key("return");  // confirm is ignored outside joystick mode
  h.run(0.2);
  EXPECT_TRUE(h.active("Trophies"));
  h.key("escape");
  h.run(0.6);
  EXPECT_FALSE(h.active("Trophies"));
  EXPECT_EQ(G::joystickno, 7);
}

TEST_F(TrophiesPanel, TouchDirectionBringsJoystickModeAndPointerLeavesItEvenOnTv) {
  G::GL_HAVE_TROPHIES = 1;
  boot_start(input_mode::kTouch);
  panel()->AppearTrophies();
  h.run(0.5);
  h.axis("Vertical", 1);
  h.frames(1);
  h.release_axes();
  EXPECT_EQ(G::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(G::joystickno, 1);
  EXPECT_EQ(ok_color(), panel()->clr_selected);

  G::is_android_tv = 1;
  ASSERT_TRUE(h.hover("TrophiesOK"));
  EXPECT_EQ(G::GL_INPUT, input_mode::kMouse);
  ASSERT_TRUE(h.touch("TrophiesOK"));
  h.run(0.6);
  EXPECT_FALSE(h.active("Trophies"));
}

}  // namespace
