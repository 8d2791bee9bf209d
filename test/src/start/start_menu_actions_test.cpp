// Scenario tests of the main menu's panel actions: the results panel and the profile cards
// with the black cover at detail level 0, settings and trophies through their references, and
// the relay of the canvas animations.
#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/popup.h"
#include "src/readings/results.h"
#include "src/start/app_0_main.h"
#include "src/start/karteles.h"
#include "src/start/start_animator_helper.h"
#include "src/start/trophies.h"
#include "test/support/harness.h"

namespace {

using vellmira::app_0_main;
using G = vellmira::globals;
namespace input_mode = vellmira::input_mode;
namespace focus = vellmira::focus;

// Runs the menu from boot through its panel actions: a test picks an input mode and detail level,
// presses or calls something on the menu, then lets simulated time pass, because much of the
// effect comes later than the press. What it checks is split between the menu object and the
// static globals, which hold the focus, highlight and player count.
class StartActions : public ::testing::Test {
 protected:
  vmtest::Harness h;

  app_0_main* menu() const { return h.get<app_0_main>("Game"); }

  // The globals are written ahead of the boot so that the scene is created with them. A failed
  // assert in here leaves only this helper, and the calling test carries on.
  void boot_start(int input, int details) {
    G::GL_INPUT = input;
    G::GL_DETAILS = details;
    ASSERT_TRUE(h.boot({.scene = "start"}));
    h.run(1.0);
  }

  bool background_shown() const {
    auto* m = menu();
    // The low particle set counts only at level 0; at any other level this part passes unchecked.
    const bool particles = G::GL_DETAILS != 0 || m->particles_back_low->active_self();
    return particles && m->obj_logo->active_self() && m->obj_main_buttons->active_self() &&
           m->obj_side_buttons->active_self() && m->profile_hanging->active_self();
  }
};

TEST_F(StartActions, ResultsAtDetailZeroCoverTheMenuAndGiveItBack) {
  // Starting from 3 means the 1 checked further down has to be written on the way.
  G::players = 3;
  boot_start(input_mode::kMouse, 0);
  ASSERT_TRUE(h.click("MainButton5"));
  auto* m = menu();
  // No time has run since the click, so this is the state the press itself sets: menu busy, cover
  // up. The menu's objects are hidden later, by the event of the press animation.
  EXPECT_TRUE(m->movingnow);
  EXPECT_TRUE(m->Black_back->object()->active_self());
  h.run(0.6);  // the press animation reaches its event
  EXPECT_FALSE(m->movingnow);
  EXPECT_FALSE(background_shown());
  EXPECT_FALSE(m->Black_back->object()->active_self());
  EXPECT_EQ(G::players, 1);
  EXPECT_EQ(G::joystickno, 0);
  ASSERT_TRUE(m->Chand_outcome);
  EXPECT_TRUE(m->Chand_outcome->object()->active_self());
  EXPECT_EQ(G::dialogue_open, focus::kResults);

  // The menu's objects and the cover both come on inside this call; only taking the cover away
  // needs time.
  m->ReturnFromResults();
  EXPECT_TRUE(background_shown());
  EXPECT_TRUE(m->Black_back->object()->active_self());
  h.run(0.4);
  EXPECT_FALSE(m->Black_back->object()->active_self());
  EXPECT_FALSE(m->particles_lines_low->active_self());  // hidden at this level from the start
}

TEST_F(StartActions, ResultsAtHigherDetailOpenOverTheFullMenu) {
  boot_start(input_mode::kMouse, 3);
  ASSERT_TRUE(h.click("MainButton5"));
  h.run(0.6);
  auto* m = menu();
  EXPECT_TRUE(background_shown());
  EXPECT_FALSE(m->Black_back->object()->active_self());
  // Checked again with no time run in between, so even a short showing of the cover would fail
  // here.
  m->ReturnFromResults();
  EXPECT_FALSE(m->Black_back->object()->active_self());
}

TEST_F(StartActions, ProfileCardGoesUpAndComesBackHighlighted) {
  boot_start(input_mode::kJoystick, 0);
  // Item 6 is the profile card, so the return key that follows acts on it.
  menu()->ChooseButton(6);
  h.key("return");
  auto* m = menu();
  EXPECT_TRUE(m->movingnow);
  h.run(0.6);
  EXPECT_EQ(G::dialogue_open, focus::kProfileCards);  // the profile cards came in
  EXPECT_FALSE(m->movingnow);
  EXPECT_FALSE(m->profile_hanging->active_self());
  EXPECT_TRUE(m->obj_karteles->active_self());
  EXPECT_FALSE(m->obj_logo->active_self());

  // The profile cards finish coming in, then hand the screen back.
  h.run(1.0);
  // The closed state is set by hand. With the highlight at 0, the 6 found later can only come from
  // the return of the card.
  m->Ckarteles->object()->set_active(false);
  G::dialogue_open = focus::kNone;
  G::joystickno = 0;
  const int selects = h.play_count("select");
  m->ReturnKartelaHanging();
  EXPECT_TRUE(m->movingnow);
  EXPECT_TRUE(m->obj_logo->active_self());
  h.run(0.5);
  EXPECT_FALSE(m->movingnow);
  EXPECT_EQ(G::joystickno, 6);
  EXPECT_EQ(h.play_count("select"), selects + 1);
  EXPECT_EQ(m->carta_img->color, m->side_selected);
  EXPECT_FLOAT_EQ(m->profile_hanging->rect().anchored_position.y, 0);
  EXPECT_FALSE(m->Black_back->object()->active_self());
}

TEST_F(StartActions, ProfileCardReturnInMouseModeColoursNothingSelected) {
  boot_start(input_mode::kMouse, 3);
  // The card never went up in this test. The return still moves the highlight number to 6, but in
  // mouse mode it neither colours the card nor plays the select sound.
  menu()->ReturnKartelaHanging();
  h.run(0.5);
  EXPECT_EQ(G::joystickno, 6);
  EXPECT_EQ(menu()->carta_img->color, menu()->side_normal);
  EXPECT_FALSE(h.played("select"));
}

TEST_F(StartActions, SettingsOpenThroughTheirReference) {
  boot_start(input_mode::kMouse, 3);
  ASSERT_TRUE(menu()->Csettings);
  ASSERT_NE(G::dialogue_open, 1);
  ASSERT_TRUE(h.click("SideMenu"));
  EXPECT_TRUE(menu()->obj_settings->active_self());  // at once, before the delayed step
  EXPECT_NE(G::dialogue_open, focus::kPanel);
  h.run(0.2);
  EXPECT_EQ(G::dialogue_open, focus::kPanel);  // the panel is opening
  EXPECT_FALSE(menu()->movingnow);
}

TEST_F(StartActions, TrophiesOpenThroughTheirReference) {
  // Set before the boot so that the side button is there once the scene is up; the next test
  // leaves the flag alone and finds the button hidden.
  G::GL_HAVE_TROPHIES = 1;
  boot_start(input_mode::kMouse, 3);
  ASSERT_TRUE(menu()->Ctrophies);
  ASSERT_TRUE(h.active("SideTrophies"));
  ASSERT_FALSE(menu()->Ctrophies->object()->active_self());
  ASSERT_TRUE(h.click("SideTrophies"));
  h.run(0.2);
  EXPECT_TRUE(menu()->Ctrophies->object()->active_self());
  EXPECT_EQ(G::dialogue_open, focus::kPanel);
  EXPECT_FALSE(menu()->movingnow);
}

TEST_F(StartActions, TrophiesButtonStaysHiddenWithoutTrophies) {
  boot_start(input_mode::kMouse, 3);
  EXPECT_FALSE(h.active("SideTrophies"));
}

TEST_F(StartActions, RelaySoundsRespectMute) {
  boot_start(input_mode::kMouse, 3);
  auto* relay = h.get<vellmira::start_animator_helper>("Canvas");
  ASSERT_NE(relay, nullptr);
  // The muted call goes first, so that no earlier "wrong" can count against its check.
  G::sound_mute = 1;
  relay->Play_Wrong();
  EXPECT_FALSE(h.played("wrong"));
  G::sound_mute = 0;
  relay->Play_Wrong();
  EXPECT_TRUE(h.played("wrong"));
  // The relay sits on "Canvas" but switches an object held by the menu on "Game", so the result is
  // read through menu().
  relay->HideMainButtons();
  EXPECT_FALSE(menu()->obj_main_buttons->active_self());
  relay->ShowMainButtons();
  EXPECT_TRUE(menu()->obj_main_buttons->active_self());
}

TEST_F(StartActions, TestOpenersWithoutCallers) {
  boot_start(input_mode::kMouse, 3);
  menu()->ShowPopup();
  h.run(1.0);
  // The box is looked up by its template's name with "(Clone)" added, as is the date finder below.
  auto* box = h.get<vellmira::popup>("Template_Popup(Clone)");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->popupButtons, vellmira::popup::enumPopupButtons::Yes);
  EXPECT_EQ(box->code, "200|0");
  EXPECT_EQ(box->popupname, "test");

  // The second opener gets a fresh boot, and menu() looks the new menu object up again.
  vmtest::reset_all();
  boot_start(input_mode::kMouse, 3);
  menu()->ShowFindDate();
  h.frames(2);
  EXPECT_NE(h.find_any(menu()->Template_FindDate.name + "(Clone)"), nullptr);
}

}  // namespace
