// Scenario tests of the main menu of scene "start": intro and highlight, layout by screen
// shape, labels, neon light, navigation, the three test families, the quit question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/settings/settings.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/language.h"
#include "src/core/popup.h"
#include "src/start/app_0_main.h"
#include "src/tests/app_1_tests.h"
#include "test/support/harness.h"

namespace {

using vellmira::app_0_main;
using G = vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
namespace nav = vellmira::nav;

// Compares whole lines, so a log line that merely contains the text does not count.
bool has_line(const std::vector<std::string>& lines, const std::string& l) {
  return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// Drives the menu by setting globals, booting scene "start", sending keys or pointer events and
// advancing simulated time. Tests that need another platform, screen size or start-up path boot
// the harness themselves, and those that boot several times in a loop call reset_all() before each
// pass.
class StartMenu : public ::testing::Test {
 protected:
  vmtest::Harness h;

  app_0_main* menu() const { return h.get<app_0_main>("Game"); }

  // Straight into scene "start" in an input mode (0 joystick, 1 mouse, 2 touch).
  void boot_start(int input, int details = 3) {
    // These are set before the boot, because the menu reads its mode and detail level while it is
    // being created.
    G::GL_INPUT = input;
    G::GL_DETAILS = details;
    G::device_has_mouse = 1;
    ASSERT_TRUE(h.boot({.scene = "start"}));
    ASSERT_NE(menu(), nullptr);
  }

  // Runs until the scene has changed to `name` (at most `limit` seconds).
  bool run_until_scene(const std::string& name, double limit = 15) {
    // Moves one frame at a time, counting each as 1/60 s, so the default limit of 15 s is about
    // 900 frames.
    for (double t = 0; t < limit; t += 1.0 / 60) {
      if (h.scene() == name) return true;
      h.frames(1);
    }
    // The loop tests the scene before it steps, so the result of its last frame still has to be
    // looked at here.
    return h.scene() == name;
  }

  engine::Color color_of(const char* object) const {
    auto* img = h.get<engine::Image>(object);
    // A missing image gives a colour of -1s instead of a null access, so a wrong object name shows
    // up as a failed comparison.
    return img ? img->color : engine::Color{-1, -1, -1, -1};
  }
};

// ---------------------------------------------------------------- start-up and intro

TEST_F(StartMenu, StartUpPlaysLongIntroAndHighlightsMainChoiceAfterOneSecond) {
  // A TV build runs in joystick mode.
  h.platform().set_runtime_platform(engine::RuntimePlatform::Android);
  // The build target has to be in place, and reloaded, before the boot that picks the input mode
  // from it.
  engine::settings::set_override("build_target", "gplay_tv");
  engine::settings::reload();
  ASSERT_TRUE(h.boot());
  // This boot names no scene, so the test has to wait for start-up to arrive at "start" by itself.
  ASSERT_TRUE(run_until_scene("start"));
  h.frames(1);  // the first-frame step
  EXPECT_TRUE(has_line(h.log_lines(), "animator long"));
  // Counted from here, so that the two slides checked below are those of the intro alone.
  const int slides_before = h.play_count("slide");
  EXPECT_EQ(G::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(G::initapp, 0);
  EXPECT_EQ(G::just_started, 0);
  const auto& asked = h.platform().requested_permissions();
  // A count of exactly 1 fails both when the permission is never asked for and when it is asked
  // for twice.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), app_0_main::kStoragePermission), 1);

  // The two runs bracket the delayed step: no highlight after about 0.97 s, counting the frame
  // above, and a highlight on item 2 by about 1.07 s.
  h.run(0.95);
  EXPECT_EQ(G::joystickno, 0);
  h.run(0.1);
  EXPECT_EQ(G::joystickno, 2);
  EXPECT_EQ(color_of("MainButton2"), menu()->but_selected);
  EXPECT_EQ(color_of("MainButton1"), menu()->but_normal);
  EXPECT_EQ(h.play_count("slide") - slides_before, 2);
  EXPECT_TRUE(h.active("mouse1"));
}

TEST_F(StartMenu, ComingBackFromTestsPlaysShortIntroAndHighlightsLastFamily) {
  // With initapp at 0 the menu plays the short intro. The highlight is the remembered page plus 2,
  // so page 1 gives item 3, and inittest is back at 0 once the highlight has been placed.
  G::initapp = 0;
  G::inittest = 1;  // the fingers page was the last one
  G::players = 0;   // as the group results leave it
  boot_start(input_mode::kJoystick);
  EXPECT_EQ(G::players, 1);
  EXPECT_TRUE(has_line(h.log_lines(), "animator short"));
  // Brackets the shorter delay: nothing yet at 0.7 s, highlighted by 0.8 s. The short intro also
  // plays one slide where the long one plays two.
  h.run(0.7);
  EXPECT_EQ(G::joystickno, 0);
  h.run(0.1);
  EXPECT_EQ(G::joystickno, 3);
  EXPECT_EQ(G::inittest, 0);
  EXPECT_EQ(h.play_count("slide"), 1);
}

TEST_F(StartMenu, SelectedTestAtCreationSkipsIntroAndHighlight) {
  G::test_selected = 4;
  boot_start(input_mode::kJoystick);
  // Longer than the delay of either intro, so a highlight of 0 means it was skipped and is not
  // just still to come.
  h.run(1.5);
  EXPECT_EQ(G::test_selected, 0);
  EXPECT_EQ(G::joystickno, 0);
  EXPECT_FALSE(h.played("slide"));
  EXPECT_TRUE(h.active("MainButton2"));
}

// ---------------------------------------------------------------- creation tables

TEST_F(StartMenu, LayoutFollowsScreenShape) {
  struct Case {
    int w, h;
    float logo_x, buttons_x;
  };
  // The position depends on width divided by height. The last two rows sit on either side of one
  // limit: 2028/1080 is about 1.878 and still gets -0.75, while 2029/1080 is about 1.879 and gets
  // -0.88. Likewise 1024x768, at 1.33, shares its row values with 1.3, while 1.4 already has its
  // own.
  const Case cases[] = {
      {1920, 1080, -0.75f, 520}, {2400, 1080, -0.88f, 544}, {1024, 768, -0.58f, 466},
      {1080, 1920, -0.5f, 483},  {1650, 1000, -0.75f, 520}, {1400, 1000, -0.6f, 505},
      {1300, 1000, -0.58f, 466}, {2028, 1080, -0.75f, 520}, {2029, 1080, -0.88f, 544},
  };
  for (const Case& c : cases) {
    vmtest::reset_all();
    vmtest::Harness& run = h;
    // The screen size must be overridden after the reset and before the boot, since the layout is
    // chosen when the menu is created.
    run.platform().override_screen(c.w, c.h);
    ASSERT_TRUE(run.boot({.scene = "start"}));
    auto* m = run.get<app_0_main>("Game");
    ASSERT_NE(m, nullptr);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_FLOAT_EQ(m->obj_logo->rect().anchored_position.x, c.logo_x);
    // Height and depth are the same for every shape; only the x positions vary.
    EXPECT_FLOAT_EQ(m->obj_logo->rect().anchored_position.y, -1.15f);
    EXPECT_FLOAT_EQ(m->obj_logo->rect().depth, 2.2f);
    EXPECT_FLOAT_EQ(m->obj_main_buttons->rect().anchored_position.x, c.buttons_x);
    EXPECT_FLOAT_EQ(m->obj_main_buttons->rect().anchored_position.y, -168);
  }
}

TEST_F(StartMenu, ParticleSetsFollowDetailLevel) {
  struct Case {
    int details;
    bool lines_high, lines_low, back_high, back_low;
  };
  // Levels 2 and 3 give the same sets. Level 0 differs from level 1 only in dropping the line
  // particles, and no level shows the high and low set of one kind together.
  const Case cases[] = {{0, false, false, false, true},
                        {1, false, true, false, true},
                        {2, true, false, true, false},
                        {3, true, false, true, false}};
  for (const Case& c : cases) {
    vmtest::reset_all();
    vmtest::Harness& run = h;
    G::GL_DETAILS = c.details;
    ASSERT_TRUE(run.boot({.scene = "start"}));
    SCOPED_TRACE(c.details);
    EXPECT_EQ(run.active("particles_lines_high"), c.lines_high);
    EXPECT_EQ(run.active("particles_lines_low"), c.lines_low);
    EXPECT_EQ(run.active("particles_back_high"), c.back_high);
    EXPECT_EQ(run.active("particles_back_low"), c.back_low);
  }
}

TEST_F(StartMenu, SizeClassEnlargesSideButtonsCardAndMainButtons) {
  // boot_start() does not touch the size class, so it can be set ahead of it. The groups do not
  // share one factor, which is why each is checked.
  G::GL_GUISIZE = 2;
  boot_start(input_mode::kTouch);
  auto* m = menu();
  EXPECT_FLOAT_EQ(m->sidemenu->rect().scale.x, 1.5f);
  EXPECT_FLOAT_EQ(m->sidetrophies->rect().anchored_position.y, -160);
  EXPECT_FLOAT_EQ(m->carta_img->object()->rect().scale.x, 1.4f);
  EXPECT_FLOAT_EQ(m->obj_main_buttons->rect().scale.x, 1.2f);
}

// ---------------------------------------------------------------- labels

TEST_F(StartMenu, PercentageOfCompletedTests) {
  // The value is k * 100 / 15 with the fraction dropped, not rounded: 7 tests give 46.67, shown as
  // 46, and 14 give 93.33, shown as 93. Only all 15 reach 100.
  const int expected[16] = {0, 6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100};
  for (int k = 0; k <= 15; ++k) EXPECT_EQ(app_0_main::percent_of(k), expected[k]) << k;
  // Counts outside 0 to 15 are held to the ends of the range, so the label cannot pass 100% or go
  // negative.
  EXPECT_EQ(app_0_main::percent_of(99), 100);
  EXPECT_EQ(app_0_main::percent_of(-3), 0);
}

TEST_F(StartMenu, ResultsLabelShowsPercentageOnFirstFrame) {
  boot_start(input_mode::kMouse);
  // boot_start() runs no time of its own here, so the labels need these frames to get their text.
  h.frames(2);
  // The inline sprite before each text is not part of the shown text.
  EXPECT_EQ(h.text("MainButton5"), " Results (0%)");
  EXPECT_EQ(h.text("MainButton1"), " Players: 1");
}

TEST_F(StartMenu, HangingCardNamesTheProfileOrShowsTheBlankText) {
  G::user_selected = 1;
  G::user_name[1] = "no name";
  boot_start(input_mode::kMouse);
  h.frames(2);
  // "no name" is not shown as a name: the card shows the blank text of the tables.
  EXPECT_EQ(menu()->profile_hanging_lang->code, "200|4");
  // Compared with the text table instead of a literal, so the check does not depend on the wording
  // of one language.
  EXPECT_EQ(h.text("CartaName"), vellmira::LoadTextMain(4));
  EXPECT_EQ(menu()->GetKartelaName(), vellmira::LoadTextMain(4));
  // Without a name the card swings.
  h.run(0.5);
  EXPECT_EQ(menu()->theanimator->current_tag(1), "move");

  G::user_name[1] = "Anna";
  // Passes the new name on to the card; the frames after it let the shown text and the animator
  // state follow.
  menu()->SetKartelaName();
  h.frames(2);
  EXPECT_EQ(h.text("CartaName"), "Anna");
  EXPECT_EQ(menu()->GetKartelaName(), "Anna");
  EXPECT_EQ(menu()->theanimator->current_tag(1), "ok");
}

TEST_F(StartMenu, NeonFlickersOnlyWhileNoPanelHoldsFocus) {
  boot_start(input_mode::kMouse);
  h.run(12);
  const int on = h.play_count("neon_on");
  EXPECT_GT(on, 0);
  // Each new light needs the one before it to have gone out: 4 times on needs at least 3 times
  // off, and the extra 1 allows for a light that is still burning.
  EXPECT_LE(on, h.play_count("neon_off") + 1);  // one light phase at a time
  G::dialogue_open = focus::kPanel;
  h.run(3);  // a phase already lit may still go out
  // Taken after the 3 s of settling, so that only lights started while the panel has held the
  // focus for a while would fail the last check.
  const int on_now = h.play_count("neon_on");
  h.run(10);
  EXPECT_EQ(h.play_count("neon_on"), on_now);
}

// ---------------------------------------------------------------- navigation

// The menu's column, its side items and where the trophies flag sends a move to the side.
TEST_F(StartMenu, NavigationGraph) {
  // The numbers are the values that joystickno takes. Item 3, the fingers family, has no name of
  // its own and is written as kLines + 1; kPast is the first number beyond the last item.
  enum Item {
    kOff = 0,
    kPlayers = 1,
    kLines = 2,
    kExtras = 4,
    kResults = 5,
    kProfile = 6,
    kTrophies = 7,
    kSide = 8,
    kPast = 9
  };
  struct Case {
    const char* what;
    bool trophies;
    int from, direction, to;
  };
  // A row whose two items are equal is a move that must leave the highlight where it is. The
  // trophies flag changes the target of a move to the left: item 4 goes to 8 without trophies,
  // item 3 goes to 7 with them.
  const Case cases[] = {
      {"the column runs down", false, kPlayers, nav::kDown, kLines},
      {"and up", false, kLines, nav::kUp, kPlayers},
      {"the profile card sits above set players", false, kPlayers, nav::kUp, kProfile},
      {"and leads down to it", false, kProfile, nav::kDown, kPlayers},
      {"no wrap below results", false, kResults, nav::kDown, kResults},
      {"nor above the profile card", false, kProfile, nav::kUp, kProfile},
      {"right in the column goes nowhere", false, kPlayers, nav::kRight, kPlayers},
      {"left goes to the side menu", false, kExtras, nav::kLeft, kSide},
      {"from the profile card too", false, kProfile, nav::kLeft, kSide},
      {"the side menu returns right", false, kSide, nav::kRight, kPlayers},
      {"and down, without trophies", false, kSide, nav::kDown, kPlayers},
      {"nothing above it", false, kSide, nav::kUp, kSide},
      {"with trophies, left goes to them", true, kLines + 1, nav::kLeft, kTrophies},
      {"side menu down to the trophies", true, kSide, nav::kDown, kTrophies},
      {"trophies up to the side menu", true, kTrophies, nav::kUp, kSide},
      {"trophies down to set players", true, kTrophies, nav::kDown, kPlayers},
      {"trophies right to set players", true, kTrophies, nav::kRight, kPlayers},
      {"nothing left of the trophies", true, kTrophies, nav::kLeft, kTrophies},
      {"no highlight stays none", false, kOff, nav::kDown, kOff},
      {"a number past the items stays", false, kPast, nav::kDown, kPast},
  };
  boot_start(input_mode::kJoystick);
  h.run(1.0);
  for (const Case& c : cases) {
    G::GL_HAVE_TROPHIES = c.trophies ? 1 : 0;
    // Written straight to the global, because ChooseButton() would refuse the 9 of the last row.
    G::joystickno = c.from;
    menu()->myTouchJoystick(c.direction);
    EXPECT_EQ(G::joystickno, c.to) << c.what;
  }
}

TEST_F(StartMenu, ChooseButtonColoursOneItemAndIgnoresOutOfRange) {
  boot_start(input_mode::kJoystick);
  h.run(1.0);
  const int selects = h.play_count("select");
  menu()->ChooseButton(6);
  EXPECT_EQ(h.play_count("select"), selects + 1);
  EXPECT_EQ(color_of("Carta"), menu()->carta_selected);
  EXPECT_EQ(color_of("MainButton2"), menu()->but_normal);
  // 9 lies one past the last item, 8, and the whole call is ignored: the number and the colour
  // both stay with item 6.
  menu()->ChooseButton(9);
  EXPECT_EQ(G::joystickno, 6);
  EXPECT_EQ(color_of("Carta"), menu()->carta_selected);
  // 0 is a valid request, unlike 9: it clears the highlight and restores the normal colour, but
  // makes no select sound.
  menu()->ChooseButton(0);
  EXPECT_EQ(G::joystickno, 0);
  EXPECT_EQ(h.play_count("select"), selects + 1);
  EXPECT_EQ(color_of("Carta"), menu()->carta_normal);
}

TEST_F(StartMenu, BackOnPalmLinesAsksToQuitOnDesktopOnly) {
  struct Case {
    engine::RuntimePlatform platform;
    bool asks;
  };
  // The editor rows show that the choice goes by desktop system and not by editor or player: the
  // Windows editor asks, the macOS editor does not.
  for (Case c : {Case{engine::RuntimePlatform::LinuxPlayer, true},
                 Case{engine::RuntimePlatform::WindowsEditor, true},
                 Case{engine::RuntimePlatform::Android, false},
                 Case{engine::RuntimePlatform::OSXEditor, false}}) {
    vmtest::reset_all();
    vmtest::Harness& run = h;
    run.platform().set_runtime_platform(c.platform);
    G::GL_INPUT = input_mode::kJoystick;
    ASSERT_TRUE(run.boot({.scene = "start"}));
    // Past the intro's highlight, since the back key must find the palm lines, item 2,
    // highlighted.
    run.run(1.1);
    ASSERT_EQ(G::joystickno, 2);
    run.key("escape");
    run.frames(2);
    SCOPED_TRACE(std::string(engine::to_string(c.platform)));
    EXPECT_EQ(run.find("Template_Popup(Clone)") != nullptr, c.asks);
    EXPECT_EQ(G::joystickno, 2);
  }
}

TEST_F(StartMenu, TrailsGlideToTheHighlightInJoystickModeAndFollowThePointerInMouseMode) {
  boot_start(input_mode::kJoystick);
  // Covers the wait for the highlight and then the glide of the trails to it.
  h.run(2.0);
  ASSERT_EQ(G::joystickno, 2);
  auto* m = menu();
  const engine::Vec2 spot = engine::ui::canvas_center(*m->button_spot[2]);
  const engine::Vec2 trail = engine::ui::world_position(*m->mouse1);
  EXPECT_NEAR(trail.x, spot.x, 2);
  EXPECT_NEAR(trail.y, spot.y, 2);
  // The pointer follower has to be off in this mode, or it would compete with the glide for the
  // position of the trail.
  EXPECT_FALSE(m->mousefollow1->enabled);

  // A pointer takes over: mouse mode, nothing highlighted, the trails follow the pointer.
  h.hover("MainButton4");
  EXPECT_EQ(G::GL_INPUT, input_mode::kMouse);
  EXPECT_EQ(G::joystickno, 0);
  EXPECT_TRUE(m->mousefollow1->enabled);
  EXPECT_TRUE(h.active("mouse1"));
  EXPECT_EQ(color_of("MainButton4"), m->but_selected);
  // One click sound marks the change to mouse mode. Hovering over a second item makes no other, as
  // the mode is already set.
  EXPECT_EQ(h.play_count("click"), 1);
  h.hover("MainButton3");  // further items only recolour
  EXPECT_EQ(h.play_count("click"), 1);
  EXPECT_EQ(color_of("MainButton4"), m->but_normal);
}

TEST_F(StartMenu, TouchModeHidesTrailsAndADirectionBringsJoystickModeBack) {
  // Page 2 is remembered as item 2 + 2 = 4, which is where the first direction key lands after
  // touch mode.
  G::inittest = 2;
  boot_start(input_mode::kTouch);
  h.run(1.0);
  EXPECT_FALSE(h.active("mouse1"));
  h.key("down");
  EXPECT_EQ(G::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(G::joystickno, 4);  // the remembered choice, not a move
  EXPECT_TRUE(h.active("mouse1"));
}

TEST_F(StartMenu, MouseModeDirectionsDoNotBringTheHighlightBack) {
  boot_start(input_mode::kMouse);
  h.run(1.0);
  // Unlike in touch mode, a direction key here changes neither the input mode nor the highlight.
  h.key("down");
  EXPECT_EQ(G::GL_INPUT, input_mode::kMouse);
  EXPECT_EQ(G::joystickno, 0);
}

// ---------------------------------------------------------------- test families

TEST_F(StartMenu, EachFamilyReachesTheTestListOnItsPage) {
  enum Way { Keys, Mouse, Touch };
  // Nine runs, three families by three ways. Family f belongs to MainButton f + 2, to highlight f
  // + 2 and to list page f: family 2 by keys goes down twice from item 2 to item 4 and must end on
  // page 2.
  for (int family = 0; family < 3; ++family)
    for (Way way : {Keys, Mouse, Touch}) {
      vmtest::reset_all();
      vmtest::Harness& run = h;
      G::GL_INPUT = way == Keys    ? input_mode::kJoystick
                    : way == Mouse ? input_mode::kMouse
                                   : input_mode::kTouch;
      ASSERT_TRUE(run.boot({.scene = "start"}));
      // Lets the first highlight arrive, because the key presses below count on starting from item
      // 2.
      run.run(1.0);
      const std::string button = "MainButton" + std::to_string(family + 2);
      if (way == Keys) {
        for (int i = 0; i < family; ++i) {
          run.key("down");
          run.run(0.35);
        }
        ASSERT_EQ(G::joystickno, family + 2);
        run.key("return");
      } else if (way == Mouse) {
        ASSERT_TRUE(run.click(button));
      } else {
        ASSERT_TRUE(run.touch(button));
      }
      SCOPED_TRACE("family " + std::to_string(family) + " way " + std::to_string(way));
      EXPECT_TRUE(run.played("ok"));
      // Busy: a second press during the wipe does nothing more.
      run.run(0.1);
      EXPECT_TRUE(run.get<app_0_main>("Game")->movingnow);
      bool left = false;
      // Allows up to 180 frames, 3 s at 60 a second, and stops at the first frame in the new
      // scene.
      for (int f = 0; f < 180 && !left; ++f) {
        run.frames(1);
        left = run.scene() == "tests";
      }
      ASSERT_TRUE(left);
      EXPECT_EQ(G::inittest, family);
      EXPECT_EQ(G::test_selected, 0);
      run.frames(2);
      auto* list = run.get<vellmira::app_1_tests>("Game");
      ASSERT_NE(list, nullptr);
      // In the order of the family numbers, so that the page index can be compared with family
      // directly.
      const engine::Handle<engine::Object> pages[3] = {
          list->obj_menu_buttons_lines, list->obj_menu_buttons_fingers, list->obj_menu_buttons_extras};
      // A page with an empty handle is passed over and does not fail the test.
      for (int p = 0; p < 3; ++p)
        if (pages[p]) EXPECT_EQ(pages[p]->active_self(), p == family) << "page " << p;
    }
}

// ---------------------------------------------------------------- quit question

TEST_F(StartMenu, QuitQuestionYesSavesAndQuits) {
  boot_start(input_mode::kJoystick);
  h.run(1.1);
  // Changed only in the global, after the boot. Finding the 3 in the preferences later shows that
  // answering yes saved it.
  G::language = 3;
  h.key("escape");
  // Gives the box time to come in before its state is read and its button clicked.
  h.run(1.0);
  ASSERT_TRUE(h.active("Template_Popup(Clone)"));
  auto* box = h.get<vellmira::popup>("Template_Popup(Clone)");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->code, "200|0");
  EXPECT_EQ(box->popupname, "escape_key0");
  EXPECT_EQ(G::dialogue_open, focus::kPanel);
  // The menu stays busy for as long as the question is open and is released only by the answer.
  EXPECT_TRUE(menu()->movingnow);
  ASSERT_TRUE(h.click("button_yes"));
  h.run(1.0);
  // The test platform records the request and keeps running, so the checks after it still work.
  EXPECT_TRUE(h.platform().quit_requested());
  EXPECT_EQ(h.prefs().get_int("language"), 3);
  EXPECT_FALSE(menu()->movingnow);
}

TEST_F(StartMenu, QuitQuestionBackRestoresTheHighlight) {
  boot_start(input_mode::kJoystick);
  h.run(1.1);
  h.key("escape");
  h.run(1.0);
  ASSERT_TRUE(h.active("Template_Popup(Clone)"));
  // This second back key goes to the box and closes it; the menu below gets its focus and its
  // highlight of 2 back.
  h.key("escape");
  h.run(1.0);
  EXPECT_FALSE(h.exists("Template_Popup(Clone)"));
  EXPECT_FALSE(h.platform().quit_requested());
  EXPECT_EQ(G::joystickno, 2);
  EXPECT_EQ(G::dialogue_open, focus::kNone);
  EXPECT_FALSE(menu()->movingnow);
  h.key("down");  // the menu takes input again
  EXPECT_EQ(G::joystickno, 3);
}

TEST_F(StartMenu, QuitButtonAsksInTouchMode) {
  boot_start(input_mode::kTouch);
  h.run(1.0);
  ASSERT_TRUE(h.touch("QuitButton"));
  h.frames(2);
  EXPECT_TRUE(h.active("Template_Popup(Clone)"));
}

// A click during the intro (a TV build keeps its pointer handlers) opens a panel before the
// intro's delayed highlight: the panel keeps its own highlight, so confirm acts on it.
TEST(StartMenuIntro, HighlightLeavesAPanelOpenedByAClickAlone) {
  struct Case {
    const char* clicked;
    int highlight;  // the panel's first highlight
  } cases[] = {{"MainButton1", 1}, {"SideMenu", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked);
    // Declared inside the loop, so each case gets a harness of its own, and reset_all() is not
    // called here.
    vmtest::Harness run;
    engine::ui::install_event_system();
    G::GL_INPUT = input_mode::kJoystick;
    G::GL_DETAILS = 3;
    G::is_android_tv = 1;
    G::initapp = 0;  // the short intro: highlight after 0.75 s
    ASSERT_TRUE(run.boot({.scene = "start"}));
    run.frames(3);
    ASSERT_TRUE(run.click(c.clicked));
    // With the 3 frames before the click, about 0.6 s have passed, still short of the intro's step
    // at 0.75 s. The next run of 0.6 s goes beyond it.
    run.run(0.55);
    ASSERT_EQ(G::joystickno, c.highlight);  // the panel is open before the intro's step
    run.run(0.6);
    // Were the intro's step to act here, it would put the highlight on the main choice, item 2.
    EXPECT_EQ(G::joystickno, c.highlight);
    // Kept for comparison, because the return key acts on whatever the highlight points to. In the
    // count panel, a highlight that had slipped to 2 would choose two players and start a group
    // session instead of leaving players at 1.
    const int music = G::music_mute;
    run.key(engine::Key::Return);
    run.run(1.0);
    EXPECT_EQ(G::players, 1);  // one player chosen, no group session
    EXPECT_EQ(G::music_mute, music);
  }
}

}  // namespace
