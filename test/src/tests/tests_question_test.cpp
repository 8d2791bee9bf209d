// The question screen's rules: next on an unanswered card, previous on card 1, the leave
// question, multiple-choice ticks, the shared cards of test 15, the navigation graph in the
// three input modes, the cursor trails, the answer-image relay and the TV build.
#include <cmath>

#include "engine/ui/layout.h"
#include "src/core/input_codes.h"
#include "src/tests/image_collider.h"
#include "test/support/tests_scenario.h"

using namespace tests_scenario;
using vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
namespace nav = vellmira::nav;

namespace {

// Boots in joystick mode on the test's page and opens the test.
void open_test(Scene& s, int test, int input = input_mode::kJoystick) {
  s.boot(input_mode::kJoystick, (test - 1) / 6);
  s.start_test(Way::keys, (test - 1) % 6 + 1);
  globals::GL_INPUT = input;
}

engine::Object* popup_box(Scene& s) { return s.h.find("Template_Popup(Clone)"); }

TEST(QuestionScreen, NextOnAnUnansweredCardIsRefusedWithTheNotice) {
  Scene s;
  open_test(s, 1);
  s.go_to(22);
  const int wrong_before = s.h.play_count("wrong");
  s.h.key(engine::Key::Return);
  EXPECT_EQ(s.screen()->next_btn_img->color, s.screen()->but_depressed);
  s.h.run(0.2);
  EXPECT_EQ(s.h.play_count("wrong"), wrong_before + 1);
  ASSERT_NE(popup_box(s), nullptr);
  s.h.run(0.6);
  EXPECT_TRUE(s.h.shows("Please give an answer..."));
  EXPECT_EQ(s.screen()->test_having, 1);
  // Its one button gives the highlight back to Next.
  s.h.key(engine::Key::Return);
  s.h.run(1.0);
  EXPECT_EQ(popup_box(s), nullptr);
  EXPECT_EQ(globals::joystickno, 22);
  EXPECT_FALSE(s.screen()->movingnow);
  EXPECT_EQ(globals::dialogue_open, focus::kNone);
}

TEST(QuestionScreen, PreviousOnTheFirstCardOnlyPlaysTheWrongSound) {
  Scene s;
  open_test(s, 2);
  s.go_to(21);
  const int wrong = s.h.play_count("wrong"), slides = s.h.play_count("slide");
  s.press(nav::kConfirm);
  EXPECT_EQ(s.h.play_count("wrong"), wrong + 1);
  EXPECT_EQ(s.h.play_count("slide"), slides);
  EXPECT_EQ(s.screen()->test_having, 1);
  EXPECT_EQ(popup_box(s), nullptr);
  EXPECT_FALSE(s.screen()->movingnow);
  EXPECT_EQ(s.screen()->previous_btn_img->color, s.screen()->but_deselected);
}

TEST(QuestionScreen, PreviousShowsTheStoredAnswerAgain) {
  Scene s;
  open_test(s, 2);
  s.answer(Way::keys, 3);
  s.next(Way::keys);
  EXPECT_EQ(s.screen()->test_having, 2);
  EXPECT_TRUE(s.screen()->previousOn);
  s.go_to(21);
  s.press(nav::kConfirm);
  s.h.run(1.0);
  EXPECT_EQ(s.screen()->test_having, 1);
  EXPECT_EQ(globals::joystickno, 21);
  EXPECT_TRUE(s.h.active("box2_1c"));
  EXPECT_FALSE(s.h.active("box2_1a"));
  EXPECT_TRUE(s.screen()->nextOn);
}

TEST(QuestionScreen, LeaveQuestionBackKeepsTheTestAndSavesNothing) {
  Scene s;
  open_test(s, 1);
  s.answer(Way::keys, 2);
  s.go_to(20);
  s.press(nav::kConfirm);
  s.h.run(0.6);
  ASSERT_NE(popup_box(s), nullptr);
  EXPECT_TRUE(s.h.shows("Save and Exit?"));
  s.h.key(engine::Key::Escape);
  s.h.run(1.0);
  EXPECT_EQ(popup_box(s), nullptr);
  EXPECT_EQ(globals::joystickno, 20);
  EXPECT_FALSE(s.screen()->movingnow);
  EXPECT_EQ(s.h.prefs().get_string("string_user0_answers"), "");
  EXPECT_EQ(globals::test_selected, 1);
}

TEST(QuestionScreen, LeaveQuestionYesSavesAndWipesToStart) {
  Scene s;
  open_test(s, 1);
  s.answer(Way::keys, 2);
  s.go_to(20);
  s.press(nav::kConfirm);
  s.h.run(0.6);
  s.h.key(engine::Key::Return);
  s.h.run(0.5);
  EXPECT_EQ(s.h.prefs().get_string("string_user0_answers"),
            globals::answers_to_text(globals::user0_answers));
  EXPECT_EQ(globals::user0_answers[0], 2);
  s.h.run(2.5);
  EXPECT_EQ(globals::players, 1);
  EXPECT_EQ(globals::test_selected, 0);
  EXPECT_EQ(s.h.scene(), "start");
}

TEST(QuestionScreen, BackInTouchModeAsksTheLeaveQuestion) {
  Scene s;
  open_test(s, 1, input_mode::kTouch);
  s.h.key(engine::Key::Escape);
  s.h.run(0.6);
  EXPECT_NE(popup_box(s), nullptr);
}

TEST(QuestionScreen, MultipleChoiceTicksUntickAndNone) {
  Scene s;
  open_test(s, 1);
  s.answer(Way::keys, 1);
  s.next(Way::keys);
  s.answer(Way::keys, 1);
  s.next(Way::keys);
  ASSERT_EQ(s.screen()->test_having, 3);  // TestLine1_3: head 2, flags 3..6, none 5
  const auto& a = globals::user0_answers;
  s.answer(Way::keys, 2);
  EXPECT_EQ(a[2], 2);
  EXPECT_EQ(a[4], 1);
  EXPECT_TRUE(s.h.active("box1_3T2"));
  // Taking the last tick back gives none, never unanswered.
  s.answer(Way::keys, 2);
  EXPECT_EQ(a[2], 1);
  EXPECT_EQ(a[4], 0);
  EXPECT_TRUE(s.h.active("box1_3none"));
  EXPECT_TRUE(s.screen()->nextOn);
  // Two ticks, then none clears both and keeps the none image selected.
  s.answer(Way::keys, 1);
  s.answer(Way::keys, 4);
  EXPECT_EQ(a[2], 2);
  EXPECT_EQ(a[3], 1);
  EXPECT_EQ(a[6], 1);
  EXPECT_FALSE(s.h.active("box1_3none"));
  s.answer(Way::keys, 5);
  EXPECT_EQ(a[2], 1);
  for (int f = 3; f <= 6; ++f) EXPECT_EQ(a[f], 0);
  EXPECT_TRUE(s.h.active("box1_3none"));
  EXPECT_FALSE(s.h.active("box1_3T1"));
  EXPECT_EQ(s.h.find_any("arrow1_3none")->get<engine::Image>()->color, s.screen()->but_selected);
  // A tick after none sets the head back to 2 and hides the none mark.
  s.answer(Way::keys, 3);
  EXPECT_EQ(a[2], 2);
  EXPECT_EQ(a[5], 1);
  EXPECT_FALSE(s.h.active("box1_3none"));
}

// The none answer shows its highlight by its colour, which the press must not take away, on
// a single-choice card (6.3, none first) as on a multiple-choice one (1.6, none last).
TEST(QuestionScreen, PressedNoneAnswerKeepsItsHighlight) {
  struct Case {
    int test, card, none;
    const char* arrow;
  };
  for (const Case& c : {Case{6, 3, 1, "arrow6_3none"}, Case{1, 6, 3, "arrow1_6none"}}) {
    Scene s;
    open_test(s, c.test);
    for (int q = 1; q < c.card; ++q) {
      s.answer(Way::keys, 1);
      s.next(Way::keys);
    }
    ASSERT_EQ(s.screen()->test_having, c.card) << c.arrow;
    s.answer(Way::keys, c.none);
    EXPECT_EQ(globals::joystickno, c.none) << c.arrow;
    EXPECT_EQ(s.h.find_any(c.arrow)->get<engine::Image>()->color, s.screen()->but_selected) << c.arrow;
  }
}

TEST(QuestionScreen, TestFifteenAsksEachCardTwiceWithItsOwnSlots) {
  Scene s;
  open_test(s, 15);
  s.answer(Way::keys, 2);
  EXPECT_EQ(globals::user0_answers[141], 2);
  EXPECT_TRUE(s.h.active("box15_1b"));
  s.next(Way::keys);
  EXPECT_EQ(s.screen()->test_having, 2);
  EXPECT_TRUE(s.h.active("TestExtra15_1"));
  EXPECT_FALSE(s.h.active("box15_1b"));  // question 2 shows slot 142, still empty
  EXPECT_FALSE(s.screen()->nextOn);
  s.answer(Way::keys, 3);
  EXPECT_TRUE(s.h.active("box15_1c"));
  EXPECT_FALSE(s.h.active("box15_1b"));
  EXPECT_EQ(globals::user0_answers[141], 2);
  EXPECT_EQ(globals::user0_answers[142], 3);
  EXPECT_EQ(s.h.text("question_main"), "What is your mate's thumb angle?");
  EXPECT_EQ(s.h.text("question_title"), "Compatibility: 2 of 8");
}

TEST(QuestionScreen, SaturnLineCardFourShowsThePromptOfCardThree) {
  Scene s;
  open_test(s, 4);
  for (int q = 1; q <= 3; ++q) {
    s.answer(Way::keys, 1);
    s.next(Way::keys);
  }
  EXPECT_EQ(s.screen()->test_having, 4);
  EXPECT_TRUE(s.h.active("TestLine4_4"));
  EXPECT_EQ(s.h.text("question_main"), "Does your line have any of these?");
  EXPECT_EQ(s.h.text("question_title"), "Saturn Line: 4 of 4");
}

// The graph by direction codes, in the three modes.
TEST(QuestionScreen, GraphMovesAndModeSwitches) {
  Scene s;
  open_test(s, 1);  // TestLine1_1
  auto* t = s.screen();
  ASSERT_EQ(globals::joystickno, 1);
  struct Case {
    int from, dir, to;
  };
  for (Case c :
       {Case{1, 2, 3}, Case{1, 4, 2}, Case{1, 3, 20}, Case{1, 1, 1}, Case{20, 4, 1}, Case{20, 2, 21},
        Case{22, 1, 4}, Case{22, 3, 4}, Case{3, 11, 20}, Case{22, 11, 20}, Case{21, 4, 3}}) {
    vellmira::app_2_testing_access::SelectButton(*t, c.from);
    t->myTouchJoystick(c.dir);
    EXPECT_EQ(globals::joystickno, c.to) << c.from << " dir " << c.dir;
  }
  // Touch mode: a direction first highlights answer 1, then moves from it.
  vellmira::app_2_testing_access::SelectButton(*t, 3);
  globals::GL_INPUT = input_mode::kTouch;
  t->myTouchJoystick(nav::kDown);
  EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(globals::joystickno, 3);
  // Touch mode: confirm does nothing.
  globals::GL_INPUT = input_mode::kTouch;
  t->myTouchJoystick(nav::kConfirm);
  EXPECT_EQ(globals::GL_INPUT, input_mode::kTouch);
  EXPECT_FALSE(t->movingnow);
  // Mouse mode stays mouse mode and moves from the current highlight.
  globals::GL_INPUT = input_mode::kMouse;
  vellmira::app_2_testing_access::SelectButton(*t, 1);
  t->myTouchJoystick(nav::kRight);
  EXPECT_EQ(globals::joystickno, 2);
  EXPECT_EQ(globals::GL_INPUT, input_mode::kMouse);
  // Highlight 0: nothing at all.
  globals::GL_INPUT = input_mode::kJoystick;
  globals::joystickno = 0;
  for (int d : {1, 2, 3, 4, 10, 11}) t->myTouchJoystick(d);
  EXPECT_EQ(globals::joystickno, 0);
  EXPECT_FALSE(t->movingnow);
}

TEST(QuestionScreen, ConfirmOnADisabledNextStillRunsItsFirstStep) {
  Scene s;
  open_test(s, 1);
  auto* t = s.screen();
  vellmira::app_2_testing_access::SelectButton(*t, 22);
  EXPECT_EQ(t->next_btn_img->color, t->but_deselected);
  t->myTouchJoystick(nav::kConfirm);
  EXPECT_TRUE(t->movingnow);
}

TEST(QuestionScreen, HighlightAndCursorSpots) {
  Scene s;
  open_test(s, 1);
  auto* t = s.screen();
  vellmira::app_2_testing_access::SelectButton(*t, 2);
  engine::Object* spot = s.h.find_any("spot_arrow1_1TR");
  ASSERT_NE(spot, nullptr);
  engine::Vec3 p = t->ReturnPointerSpot();
  EXPECT_EQ(t->cursor_position.z, 10);
  EXPECT_FLOAT_EQ(t->cursor_position.x, p.x);
  EXPECT_FLOAT_EQ(t->cursor_position.y, p.y);
  EXPECT_EQ(s.h.find_any("arrow1_1TR")->get<engine::Image>()->sprite, t->arrow_red);
  EXPECT_EQ(s.h.find_any("arrow1_1TL")->get<engine::Image>()->sprite, t->arrow_gray);
  // A number the card does not have only clears the marks.
  const int selects = s.h.play_count("select");
  vellmira::app_2_testing_access::SelectButton(*t, 6);
  EXPECT_EQ(globals::joystickno, 2);
  EXPECT_EQ(s.h.play_count("select"), selects);
  EXPECT_EQ(s.h.find_any("arrow1_1TR")->get<engine::Image>()->sprite, t->arrow_gray);
  globals::joystickno = 22;
  EXPECT_EQ(t->ReturnPointerSpot(), (engine::Vec3{0, 0, 0}));
}

// The trails glide toward the highlight in joystick mode, whatever happened before: a switch
// to touch mode and back shows the pair that the cursor step moves.
TEST(QuestionScreen, TrailsFollowTheHighlightAfterTouchAndBack) {
  Scene s;
  open_test(s, 1);
  auto* t = s.screen();
  EXPECT_EQ(t->cursonintheback, 1);
  EXPECT_TRUE(s.h.active("mouseF1"));
  EXPECT_FALSE(s.h.active("mouse1"));
  ASSERT_TRUE(s.h.hover("next_btn"));  // leaves joystick mode
  s.h.move({-10, -10});
  EXPECT_EQ(globals::GL_INPUT, input_mode::kTouch);
  EXPECT_FALSE(s.h.active("mouseF1"));
  EXPECT_FALSE(s.h.active("mouse1"));
  s.h.run(0.5);
  s.h.key(engine::Key::Down);  // back to joystick mode
  EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);
  s.h.run(1.5);
  engine::Object* shown = s.h.find("mouseF1") ? s.h.find("mouseF1") : s.h.find("mouse1");
  ASSERT_NE(shown, nullptr) << "no trail pair shown";
  const engine::Vec2 at = engine::ui::world_position(*shown);
  EXPECT_NEAR(at.x, t->cursor_position.x, 1.0f);
  EXPECT_NEAR(at.y, t->cursor_position.y, 1.0f);
}

TEST(QuestionScreen, RelayOfAnswerImages) {
  Scene s;
  open_test(s, 1, input_mode::kJoystick);
  globals::user0_answers[0] = 3;  // a stored answer
  // Joystick mode: pictures do nothing.
  ASSERT_TRUE(s.h.find_any("pic1_1TL")->get<vellmira::image_collider>());
  auto* relay = s.h.find_any("pic1_1TL")->get<vellmira::image_collider>();
  relay->OnPointerDown();
  s.h.run(0.2);
  EXPECT_EQ(globals::user0_answers[0], 3);
  // Touch mode: a relay left at 0 must not wipe the stored answer.
  globals::GL_INPUT = input_mode::kTouch;
  relay->WhichOne = 0;
  relay->OnPointerDown();
  s.h.run(0.2);
  EXPECT_EQ(globals::user0_answers[0], 3);
  EXPECT_FALSE(s.screen()->movingnow);
  // While a panel holds the focus nothing is answered.
  relay->WhichOne = 1;
  globals::dialogue_open = focus::kPanel;
  relay->OnPointerDown();
  EXPECT_EQ(globals::user0_answers[0], 3);
  globals::dialogue_open = focus::kNone;
  relay->OnPointerDown();
  s.h.run(0.2);
  EXPECT_EQ(globals::user0_answers[0], 1);
}

TEST(QuestionScreen, NoCurrentArrayStoresNothing) {
  Scene s;
  open_test(s, 1);
  globals::user_selected = 7;
  s.answer(Way::keys, 2);
  for (int p = 0; p < 5; ++p) EXPECT_EQ((*globals::profile_answers(p))[0], 0);
  EXPECT_EQ(s.screen()->ReturnUserColor(), (engine::Color{0, 0, 0, 1}));
}

TEST(QuestionScreen, MutedPressesPlayNoSound) {
  Scene s;
  open_test(s, 3);
  globals::sound_mute = 1;
  const size_t before = s.h.sounds().size();
  s.answer(Way::keys, 2);
  EXPECT_EQ(s.h.sounds().size(), before);
  EXPECT_EQ(globals::user0_answers[25], 2);
}

TEST(QuestionScreen, TvBuildHighlightsTheTouchedButtonFirst) {
  Scene s;
  globals::is_android_tv = 1;
  open_test(s, 1);
  s.answer(Way::keys, 1);
  ASSERT_TRUE(s.h.touch("next_btn"));
  EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);  // pointer use never leaves joystick mode on TV
  EXPECT_EQ(globals::joystickno, 22);
  s.h.run(1.0);
  EXPECT_EQ(s.screen()->test_having, 2);
}

}  // namespace
