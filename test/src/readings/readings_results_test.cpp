// The results panel of scene "start": the seeded profile's finished tests on the hand spots,
// the overview, swapping in a test's reading and back, and leaving.
#include <gtest/gtest.h>

#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/language.h"
#include "src/readings/functions_testing.h"
#include "src/readings/results.h"
#include "test/support/harness.h"

namespace {

using vellmira::functions_testing;
using vellmira::globals;
namespace input_mode = vellmira::input_mode;
namespace focus = vellmira::focus;
using vellmira::hand_outcome;
using vellmira::languageSet;

class ResultsPanel : public ::testing::Test {
 protected:
  vmtest::Harness h;

  hand_outcome* panel() const { return h.get<hand_outcome>("hand_outcome"); }

  // Profile 0 "Anna" with tests 6 and 14 finished and test 3 half done.
  void boot(int input) {
    engine::ui::install_event_system();
    globals::GL_INPUT = input;
    globals::GL_DETAILS = 0;
    globals::device_has_mouse = 1;
    globals::user_selected = 0;
    globals::user_name[0] = "Anna";
    for (int s : {54, 55}) globals::user0_answers[s] = 1;
    globals::user0_answers[56] = 2;
    for (int s : {138, 139, 140}) globals::user0_answers[s] = 3;
    globals::user0_answers[25] = 1;
    ASSERT_TRUE(h.boot({.scene = "start"}));
    h.run(2.0);
    ASSERT_NE(panel(), nullptr);
  }

  void open() {
    globals::players = 1;
    globals::joystickno = 0;
    panel()->object()->set_active(true);
    panel()->prepare_Outcome();
    panel()->StartComeIn();
    h.run(1.5);
  }

  // The reading label's text, the markers around the literal parts (the name) taken out.
  std::string shown() const {
    return engine::map_plain_runs(panel()->txt_big_text->text(),
                                  [](std::string_view s) { return std::string(s); });
  }
};

TEST_F(ResultsPanel, ListsFinishedTestsAndSwapsInTheirReadings) {
  boot(input_mode::kTouch);
  ASSERT_TRUE(h.touch("MainButton5"));  // the main menu opens the panel
  h.run(2.0);
  ASSERT_TRUE(h.active("hand_outcome"));
  EXPECT_EQ(globals::dialogue_open, focus::kResults);
  EXPECT_FALSE(panel()->movingnow);
  for (int t = 1; t <= 15; ++t)
    EXPECT_EQ(panel()->im_no[t - 1]->sprite, t == 6 || t == 14 ? panel()->button_on : panel()->button_off)
        << t;
  EXPECT_EQ(panel()->tests_completed, 2);
  EXPECT_EQ(h.text("results_reading_text"),
            "Results\n\nPlayer: Anna.\nTests completed: 2/15.\n\n"
            "Please select a test on the hand to see its results.");
  EXPECT_EQ(panel()->ReturnEmailSubject(), "Vellmira Conclusion Export. Anna: Tests completed: 2/15.");

  // A finished test, the same spot again, an unfinished test.
  ASSERT_TRUE(h.touch("results_spot6"));
  h.run(0.6);
  EXPECT_EQ(shown(),
            languageSet::Resolve(functions_testing::compose(&globals::user0_answers, 6, 1, "Anna")));
  EXPECT_TRUE(h.active("results_back"));
  EXPECT_EQ(panel()->isatNumber, 6);
  ASSERT_TRUE(h.touch("results_spot6"));
  h.run(0.6);
  EXPECT_EQ(panel()->isatNumber, 0);
  EXPECT_FALSE(h.active("results_back"));
  EXPECT_NE(h.text("results_reading_text").find("2/15"), std::string::npos);
  ASSERT_TRUE(h.touch("results_spot3"));
  h.run(0.6);
  EXPECT_NE(h.text("results_reading_text").find("This test is not completed yet."), std::string::npos);
  EXPECT_NE(panel()->ReturnEmailMessage().find(shown()), std::string::npos);

  ASSERT_TRUE(h.touch("results_exit"));
  h.run(1.5);
  EXPECT_FALSE(h.active("hand_outcome"));
  EXPECT_EQ(globals::dialogue_open, focus::kNone);
  EXPECT_EQ(globals::joystickno, 5);
}

// A woman is named with the word for her, in the overview and in her readings.
TEST_F(ResultsPanel, NamesAWomanWithTheWordForHer) {
  boot(input_mode::kTouch);
  globals::language = 3;
  globals::user_gender[0] = 1;
  open();
  EXPECT_EQ(h.text("results_reading_text").rfind("Ergebnisse\n\nSpielerin: Anna.\n", 0), 0u)
      << h.text("results_reading_text");
  ASSERT_TRUE(h.touch("results_spot6"));
  h.run(0.6);
  EXPECT_NE(shown().find("<br>Spielerin: Anna."), std::string::npos) << shown();
  globals::user_gender[0] = 0;
  ASSERT_TRUE(h.touch("results_spot14"));
  h.run(0.6);
  EXPECT_NE(shown().find("<br>Spieler: Anna."), std::string::npos) << shown();
}

TEST_F(ResultsPanel, JoystickWalksTheSpotsAndScrolls) {
  boot(input_mode::kJoystick);
  open();
  ASSERT_EQ(globals::joystickno, 21);
  auto push = [&](const char* axis, float v) {
    h.axis(axis, v);
    h.frames(1);
    h.release_axes();
    h.run(0.35);
  };
  push("Horizontal", -1);
  EXPECT_EQ(globals::joystickno, 20);
  push("Horizontal", -1);
  EXPECT_EQ(globals::joystickno, 15);
  push("Horizontal", 1);
  push("Horizontal", 1);
  push("Horizontal", 1);
  EXPECT_EQ(globals::joystickno, 1);
  h.key(engine::Key::Return);
  h.run(0.6);
  EXPECT_EQ(panel()->isatNumber, 1);

  // Holding the stick lights the glow and blocks sideways moves; this text fits its view,
  // which holds it still.
  const float y0 = panel()->rct_big_text_content->rect().anchored_position.y;
  h.axis("Vertical", -0.5f);
  h.frames(1);
  EXPECT_NEAR(panel()->img_big_text->color.a, 0.1f, 1e-4);
  EXPECT_EQ(panel()->rct_big_text_content->rect().anchored_position.y, y0);
  h.axis("Horizontal", 1);
  h.run(0.5);
  EXPECT_EQ(globals::joystickno, 1);
  h.release_axes();
  h.frames(1);
  EXPECT_EQ(panel()->img_big_text->color.a, 0);

  h.key(engine::Key::Escape);  // back: to exit
  h.run(0.4);
  EXPECT_EQ(globals::joystickno, 21);
  h.key(engine::Key::Escape);
  h.run(1.5);
  EXPECT_FALSE(h.active("hand_outcome"));
}

}  // namespace
