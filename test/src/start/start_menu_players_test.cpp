// Scenario tests of the main menu's player-count panel: opening, choosing a group count
// (into scene "tests") or one player (wrong sound, close), closing, and its touch rules.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/language.h"
#include "src/start/app_0_main.h"
#include "test/support/harness.h"

namespace {

using vellmira::app_0_main;
using G = vellmira::globals;
namespace input_mode = vellmira::input_mode;

class PlayerPanel : public ::testing::Test {
 protected:
  vmtest::Harness h;

  app_0_main* menu() const { return h.get<app_0_main>("Game"); }

  void boot_start(int input) {
    G::GL_INPUT = input;
    G::GL_DETAILS = 3;
    ASSERT_TRUE(h.boot({.scene = "start"}));
    h.run(1.0);  // the short intro and its highlight
  }

  // Opens the panel the way the input mode does and lets it come in.
  void open_panel() {
    if (G::GL_INPUT == input_mode::kJoystick) {
      h.key("up");  // palm lines -> set players
      ASSERT_EQ(G::joystickno, 1);
      h.key("return");
    } else if (G::GL_INPUT == input_mode::kMouse) {
      ASSERT_TRUE(h.click("MainButton1"));
    } else {
      ASSERT_TRUE(h.touch("MainButton1"));
    }
    h.run(0.8);
    ASSERT_EQ(menu()->MultiplayerMenu, 1);
  }

  bool leaves_for_tests() {
    for (int f = 0; f < 240; ++f) {
      if (h.scene() == "tests") return true;
      h.frames(1);
    }
    return false;
  }
};

TEST_F(PlayerPanel, OpeningSwingsThePanelInWithCountOne) {
  boot_start(input_mode::kJoystick);
  open_panel();
  auto* m = menu();
  EXPECT_FLOAT_EQ(m->player_canvas->alpha, 1);
  EXPECT_FLOAT_EQ(m->player_rect->rect().rotation, 0);
  EXPECT_TRUE(m->buttons_group->blocks_raycasts);
  EXPECT_EQ(G::joystickno, 1);
  EXPECT_EQ(G::players, 1);
  EXPECT_EQ(m->player_img[1]->color, m->but_selected);
  EXPECT_TRUE(m->player_tick[1]->active_self());
  EXPECT_FALSE(m->movingnow);
}

TEST_F(PlayerPanel, KeysChooseThreePlayersAndStartTheGroupTest) {
  boot_start(input_mode::kJoystick);
  open_panel();
  h.key("down");
  h.run(0.35);
  h.key("down");
  ASSERT_EQ(G::joystickno, 3);
  const int oks = h.play_count("ok");
  h.key("return");
  EXPECT_EQ(G::players, 3);
  EXPECT_EQ(h.play_count("ok"), oks + 1);
  EXPECT_EQ(h.text("MainButton1"), " Players: 3");
  EXPECT_EQ(menu()->players_text->code, "<sprite=0> ※200|36※: 3");
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(menu()->player_tick[n]->active_self(), n == 3) << n;
  EXPECT_TRUE(menu()->movingnow);

  ASSERT_TRUE(leaves_for_tests());
  EXPECT_EQ(G::players, 3);
  EXPECT_EQ(G::inittest, 0);
  EXPECT_EQ(G::test_selected, 0);
  EXPECT_EQ(G::joystickno, 0);
  h.frames(3);
  EXPECT_EQ(G::players, 3);  // the test list reads it as the group size
}

TEST_F(PlayerPanel, MouseClickOnACountLeavesForTests) {
  boot_start(input_mode::kMouse);
  open_panel();
  ASSERT_TRUE(h.click("PlayerCount4"));
  EXPECT_EQ(G::players, 4);
  ASSERT_TRUE(leaves_for_tests());
  EXPECT_EQ(G::players, 4);
}

TEST_F(PlayerPanel, CountOnePlaysWrongAndClosesWithTheLabelUnchanged) {
  boot_start(input_mode::kTouch);
  open_panel();
  const std::string label = h.text("MainButton1");
  ASSERT_TRUE(h.touch("PlayerCount1"));
  EXPECT_TRUE(h.played("wrong"));
  h.run(1.0);
  auto* m = menu();
  EXPECT_EQ(m->MultiplayerMenu, 0);
  EXPECT_EQ(G::players, 1);
  EXPECT_EQ(h.text("MainButton1"), label);
  EXPECT_FALSE(m->buttons_group->blocks_raycasts);
  EXPECT_FLOAT_EQ(m->player_rect->rect().rotation, -20);
  EXPECT_FALSE(m->movingnow);
  EXPECT_EQ(h.scene(), "start");
}

TEST_F(PlayerPanel, JoystickDirectionsOnTheCounts) {
  struct Case {
    int at;
    const char* key;
    bool closes;
    int then;  // highlight afterwards
  };
  const Case cases[] = {{1, "escape", true, 1}, {3, "left", true, 1},  {5, "right", true, 1},
                        {1, "up", false, 1},    {5, "down", false, 5}, {2, "up", false, 1},
                        {4, "down", false, 5}};
  for (const Case& c : cases) {
    vmtest::reset_all();
    boot_start(input_mode::kJoystick);
    open_panel();
    menu()->ChooseMuliplayerButton(c.at);
    h.run(0.35);
    const int selects = h.play_count("select");
    h.key(c.key);
    h.run(0.6);
    SCOPED_TRACE(std::to_string(c.at) + " " + c.key);
    EXPECT_EQ(menu()->MultiplayerMenu, c.closes ? 0 : 1);
    EXPECT_EQ(G::joystickno, c.then);
    if (c.closes) {
      EXPECT_EQ(h.play_count("select"), selects + 1);
      EXPECT_EQ(menu()->button_img[1]->color, menu()->but_selected);
      EXPECT_EQ(G::players, 1);
    }
  }
}

TEST_F(PlayerPanel, TouchOutsideThePanelOnlyClosesIt) {
  boot_start(input_mode::kTouch);
  open_panel();
  const int oks = h.play_count("ok");
  ASSERT_TRUE(h.touch("MainButton2"));
  h.run(2.0);
  EXPECT_EQ(menu()->MultiplayerMenu, 0);
  EXPECT_EQ(h.play_count("ok"), oks);  // palm lines did not act
  EXPECT_EQ(h.scene(), "start");
  EXPECT_FALSE(menu()->movingnow);
}

TEST_F(PlayerPanel, MouseModeDirectionClosesWithoutBringingTheHighlightBack) {
  boot_start(input_mode::kMouse);
  open_panel();
  h.move({2, 1070});  // off the buttons: no hover look when the panel has gone
  h.key("down");
  h.run(0.6);
  EXPECT_EQ(menu()->MultiplayerMenu, 0);
  EXPECT_EQ(G::GL_INPUT, input_mode::kMouse);
  EXPECT_EQ(menu()->button_img[1]->color, menu()->but_normal);
}

TEST_F(PlayerPanel, InputIsIgnoredWhileThePanelMoves) {
  boot_start(input_mode::kJoystick);
  h.key("up");
  h.key("return");
  h.frames(2);
  ASSERT_TRUE(menu()->movingnow);
  h.key("escape");
  h.run(1.0);
  EXPECT_EQ(menu()->MultiplayerMenu, 1);  // the back during the opening was ignored
  EXPECT_EQ(G::joystickno, 1);
  EXPECT_FALSE(h.exists("Template_Popup(Clone)"));
}

// The hover look comes back to the button under a pointer that has not moved since it opened
// the panel: when the panel has gone, after the closing's own reset of the button's colour,
// the pointer enters the button again.
TEST_F(PlayerPanel, HoverLookComesBackToTheButtonUnderTheStillPointer) {
  engine::ui::install_event_system();
  boot_start(input_mode::kMouse);
  G::device_has_mouse = 1;
  ASSERT_TRUE(h.hover("MainButton1"));
  h.run(0.2);
  EXPECT_EQ(menu()->button_img[1]->color, menu()->but_selected);
  open_panel();
  EXPECT_EQ(menu()->button_img[1]->color, menu()->but_normal);
  h.key("escape");
  h.run(1.0);
  ASSERT_EQ(menu()->MultiplayerMenu, 0);
  EXPECT_EQ(menu()->button_img[1]->color, menu()->but_selected);
}

}  // namespace
