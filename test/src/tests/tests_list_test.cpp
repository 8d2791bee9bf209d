// The test list: pages and their completion marks, the redo question, the help card, the
// exit, the highlight, the trails after mode switches, the layout by screen shape and the
// group flow.
#include <cmath>

#include "engine/ui/layout.h"
#include "src/core/input_codes.h"
#include "src/readings/outcome.h"
#include "src/tests/info_box.h"
#include "test/src/tests/screen_moves.h"
#include "test/support/tests_scenario.h"

using namespace tests_scenario;
using vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
namespace nav = vellmira::nav;

namespace {

// Marks test t finished for profile 0: the first slot of each question above 0.
void finish(int t) {
  for (int q = 1; q <= cards::questions_of(t); ++q)
    globals::user0_answers[cards::question_table()[cards::question_index(t, q)].slot] = 1;
}

engine::Image* image(Scene& s, const char* name) {
  engine::Object* o = s.h.find_any(name);
  return o ? o->get<engine::Image>() : nullptr;
}

TEST(TestList, PageChangesAndCompletionMarks) {
  Scene s;
  finish(1);
  finish(8);
  s.boot(input_mode::kJoystick, 0);
  EXPECT_EQ(globals::joystickno, 1);
  EXPECT_EQ(image(s, "img_buttonA1")->sprite, "done_mark");
  EXPECT_NE(image(s, "img_buttonA2")->sprite, "done_mark");
  EXPECT_EQ(s.list()->buttoncompleted[1], 1);
  EXPECT_EQ(s.list()->buttoncompleted[2], 0);
  // The left arrow on page 0 is refused.
  s.press(nav::kUp);    // test button 1 up: exit
  s.press(nav::kDown);  // exit down: left arrow
  ASSERT_EQ(globals::joystickno, 21);
  const int wrong = s.h.play_count("wrong");
  s.press(nav::kConfirm);
  EXPECT_EQ(s.h.play_count("wrong"), wrong + 1);
  EXPECT_EQ(globals::inittest, 0);
  EXPECT_FALSE(s.list()->movingnow);
  EXPECT_EQ(image(s, "img_button_left")->color, s.list()->but_deactive_selected);
  // The right arrow changes the page in 2.8 s and ends on the arrow used.
  s.press(nav::kRight);  // left arrow right: help button 13
  s.press(nav::kRight);  // 13 right: 11
  s.press(nav::kRight);  // 11 right: test button 1
  s.press(nav::kRight);  // test button right: right arrow
  ASSERT_EQ(globals::joystickno, 22);
  s.press(nav::kConfirm);
  s.h.run(2.2);
  EXPECT_TRUE(s.list()->movingnow);
  s.h.run(0.4);
  EXPECT_EQ(globals::inittest, 1);
  EXPECT_FALSE(s.list()->movingnow);
  EXPECT_EQ(globals::joystickno, 22);
  EXPECT_TRUE(s.h.active("obj_menu_buttons_fingers"));
  EXPECT_FALSE(s.h.active("obj_menu_buttons_lines"));
  EXPECT_EQ(image(s, "img_buttonB2")->sprite, "done_mark");
  EXPECT_NE(image(s, "img_buttonB1")->sprite, "done_mark");
}

TEST(TestList, RedoQuestionForAFinishedTest) {
  Scene s;
  finish(1);
  s.boot(input_mode::kJoystick, 0);
  s.press(nav::kConfirm);
  s.h.run(0.7);
  EXPECT_TRUE(s.h.shows("You have already finished those questions!"));
  s.h.key(engine::Key::Escape);
  s.h.run(1.0);
  EXPECT_EQ(globals::joystickno, 1);
  EXPECT_FALSE(s.list()->movingnow);
  EXPECT_EQ(globals::test_selected, 0);
  const int oks = s.h.play_count("ok");
  s.press(nav::kConfirm);
  s.h.run(0.7);
  s.h.key(engine::Key::Return);  // yes: starts the test
  s.h.run(2.0);
  EXPECT_GE(s.h.play_count("ok"), oks + 2);
  EXPECT_EQ(globals::test_selected, 1);
  EXPECT_EQ(s.screen()->testing_right_now, 1);
  EXPECT_TRUE(s.h.active("box1_1TL"));  // the stored answer shows on card 1
}

TEST(TestList, ATestKeepsTheListBusyUntilTheReadingBringsItBack) {
  Scene s;
  s.boot(input_mode::kJoystick, 0);
  ASSERT_FALSE(s.list()->movingnow);
  s.start_test(Way::keys, 1);
  ASSERT_EQ(globals::test_selected, 1);
  for (int q = 1; q <= cards::questions_of(1); ++q) {
    EXPECT_TRUE(s.list()->movingnow) << q;
    s.answer(Way::keys, 1);
    s.next(Way::keys);
  }
  s.h.run(1.5);
  ASSERT_TRUE(s.h.active("outcome"));
  EXPECT_FALSE(s.h.get<vellmira::outcome>("outcome")->movingnow);
  EXPECT_TRUE(s.list()->movingnow);  // under the reading
  s.press(nav::kLeft);               // exit -> more tests
  ASSERT_EQ(globals::joystickno, 2);
  s.press(nav::kConfirm);
  s.h.run(1.0);
  EXPECT_TRUE(s.list()->movingnow);  // coming back in
  s.h.run(1.5);
  EXPECT_FALSE(s.list()->movingnow);
  EXPECT_FALSE(s.h.active("outcome"));
  EXPECT_EQ(globals::test_selected, 0);
  EXPECT_EQ(globals::joystickno, 1);
}

TEST(TestList, HelpCardScrollsAndCloses) {
  Scene s;
  s.boot(input_mode::kJoystick, 1);
  s.press(nav::kLeft);  // into the hand: the page's last help button
  ASSERT_EQ(globals::joystickno, 16);
  s.press(nav::kDown);  // 16 down -> 15 on page 1
  s.press(nav::kLeft);  // 15 left -> 12 (the thumb)
  ASSERT_EQ(globals::joystickno, 12);
  s.press(nav::kConfirm);
  s.h.run(0.8);
  auto* box = s.h.get<vellmira::info_box>("info_box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(globals::dialogue_open, focus::kResults);
  EXPECT_EQ(globals::joystickno, 1);
  EXPECT_EQ(box->help_text_code(), "201|40");
  EXPECT_NE(box->ReturnEmailSubject().find("Thumb"), std::string::npos);
  // The vertical axis scrolls every frame and lights the glow; left and right move.
  engine::Object* content = s.h.find_any("info_text_content");
  const float y0 = content->rect().anchored_position.y;
  s.h.axis("Vertical", -1);
  s.h.frames(3);
  EXPECT_NEAR(box->colorb.a, 0.2f, 1e-5f);
  EXPECT_GT(content->rect().anchored_position.y, y0);
  EXPECT_EQ(globals::joystickno, 1);
  s.h.release_axes();
  s.h.frames(1);
  EXPECT_EQ(box->colorb.a, 0);
  s.h.run(0.4);
  s.press(nav::kLeft);
  EXPECT_EQ(globals::joystickno, 2);
  s.press(nav::kBack);
  EXPECT_EQ(globals::joystickno, 1);
  s.press(nav::kConfirm);
  s.h.run(0.8);
  EXPECT_EQ(globals::dialogue_open, focus::kNone);
  EXPECT_EQ(globals::joystickno, 12);
  EXPECT_FALSE(s.h.active("info_box"));
  s.press(nav::kDown);  // the test list takes input again: 12 down -> 21
  EXPECT_EQ(globals::joystickno, 21);
}

TEST(TestList, ExitLeavesForStartWithoutSaving) {
  Scene s;
  globals::players = 1;
  s.boot(input_mode::kJoystick, 2);
  s.press(nav::kBack);
  EXPECT_EQ(globals::joystickno, 20);
  s.press(nav::kBack);
  s.h.run(0.4);
  EXPECT_EQ(globals::players, 1);
  EXPECT_EQ(globals::inittest, 2);
  EXPECT_EQ(globals::test_selected, 0);
  s.h.run(2.0);
  EXPECT_EQ(s.h.scene(), "start");
  EXPECT_EQ(s.h.prefs().get_string("string_user0_answers"), "");
}

TEST(TestList, HighlightColoursOnPagesOneAndTwo) {
  Scene s;
  s.boot(input_mode::kJoystick, 1);
  auto* l = s.list();
  vellmira::app_1_tests_access::ChooseButton(*l, 11);
  for (const char* f : {"finger1", "finger2", "finger3", "finger4", "finger5"})
    EXPECT_EQ(image(s, f)->color, l->finger_selected) << f;
  EXPECT_EQ(image(s, "fingerCable1")->color, l->cable_selected);
  EXPECT_EQ(image(s, "img_buttonInfoB1")->color, l->but_selected);
  EXPECT_EQ(globals::joystickno, 11);
  vellmira::app_1_tests_access::ChooseButton(*l, 8);  // no such item
  EXPECT_EQ(globals::joystickno, 11);
  globals::inittest = 2;
  const int selects = s.h.play_count("select");
  vellmira::app_1_tests_access::ChooseButton(*l, 4);  // page 2 has no button 4
  EXPECT_EQ(globals::joystickno, 4);
  EXPECT_EQ(s.h.play_count("select"), selects + 1);
  // A button that names no test starts nothing.
  l->ClickTextButton(4, true);
  EXPECT_FALSE(l->movingnow);
  l->ClickTextButton(5, true);
  s.h.run(1.5);
  EXPECT_EQ(globals::test_selected, 0);
}

// After touch use and a return to joystick mode, the shown trail pair is the one that the
// cursor step moves, so it reaches the highlighted item.
TEST(TestList, TrailsFollowTheHighlightAfterTouchAndBack) {
  Scene s;
  s.boot(input_mode::kJoystick, 0);
  EXPECT_TRUE(s.h.active("mouse1"));
  globals::device_has_mouse = 0;
  ASSERT_TRUE(s.h.hover("img_button_exit"));
  EXPECT_EQ(globals::GL_INPUT, input_mode::kTouch);
  EXPECT_FALSE(s.h.active("mouse1"));
  EXPECT_FALSE(s.h.active("mouseF1"));
  s.h.move({-10, -10});
  s.h.run(0.4);
  s.h.key(engine::Key::Down);  // back to joystick mode: test button 1, then down to 2
  EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(globals::joystickno, 2);
  s.h.run(1.5);
  engine::Object* moving = s.list()->cursonintheback == 0 ? s.h.find("mouse1") : s.h.find("mouseF1");
  ASSERT_NE(moving, nullptr) << "the pair the cursor step moves is hidden";
  const engine::Vec2 at = engine::ui::world_position(*moving);
  EXPECT_NEAR(at.x, s.list()->cursor_position.x, 1.0f);
  EXPECT_NEAR(at.y, s.list()->cursor_position.y, 1.0f);
}

// Every key move of the three pages goes where the page shows it, at every window shape: the
// "?" buttons stand so that the page's fixed graph reads on the hand. Found by pressing each
// key on each item.
TEST(TestList, EveryKeyMoveGoesThatWayOnScreen) {
  using screen_moves::Excuse;
  // Moves that the graph and the fixed rows and corner buttons decide.
  auto standing = [](int rows, int last_help) {
    std::vector<Excuse> e = {
        {1, 20, "the first row leads up to exit in the top corner"},
        {22, 1, "the right arrow's up and left lead to the first row, past the rows under it"}};
    for (int k = 1; k <= rows; ++k) {
      e.push_back({k, last_help, "every row enters the hand at the page's last \"?\" button", true});
      // The first row's way there is a diagonal (the arrow's up and left come back).
      if (k > 1)
        e.push_back({k, 22,
                     "every row leads right to the right arrow in the bottom corner, under the rows' "
                     "right end: from the upper rows it lies farther down than across",
                     true});
    }
    for (int b = 11; b <= 10 + rows; ++b)
      e.push_back({b, 1, "the \"?\" buttons lead right to the first row, past the rows beside it", true});
    return e;
  };
  const char* kLeftEdge = "exit and the left arrow lead to each other, past the hand's left side";
  const Excuse exit_down = {20, 21, kLeftEdge}, arrow_up = {21, 20, kLeftEdge};
  struct Page {
    const char* letter;
    int rows;
    std::vector<Excuse> excuses;
  };
  const Page pages[3] = {
      {"A", 6, {exit_down, arrow_up}},
      {"B",
       6,
       {exit_down,
        arrow_up,
        {16, 13,
         "left from the little finger's \"?\" leads past the middle finger's, whose right leads "
         "back to it: the middle finger's would have to stand on the edge of that way"}}},
      {"C",
       3,
       {{20, 21, "on a screen as narrow as 4:3 the hand's lowest \"?\" stands near the left edge, between exit and the left arrow",
         true}}}};
  int checked = 0;
  for (const auto& [w, h] : screen_moves::kWindows)
    for (int page = 0; page < 3; ++page) {
      const Page& p = pages[page];
      Scene s;
      screen_moves::use_window(w, h);
      s.boot(input_mode::kJoystick, page);
      std::map<int, screen_moves::Spot> at;
      auto place = [&](int item, const std::string& name) {
        engine::Object* o = s.h.find_any(name);
        ASSERT_NE(o, nullptr) << name;
        at[item] = screen_moves::spot_of(*o);
      };
      for (int k = 1; k <= p.rows; ++k) {
        place(k, std::string("row") + p.letter + std::to_string(k));
        place(10 + k, std::string("img_buttonInfo") + p.letter + std::to_string(k));
      }
      place(20, "img_button_exit");
      place(21, "img_button_left");
      place(22, "img_button_right");
      // The moves, as the list makes them.
      std::vector<int> items;
      for (const auto& [item, unused] : at) items.push_back(item);
      const std::vector<nav::Node> nodes = screen_moves::probe(
          items,
          [&](int item) {
            vellmira::app_1_tests_access::ChooseButton(*s.list(), item);
            return true;
          },
          [&](int key) {
            s.list()->myTouchJoystick(key);
            return globals::joystickno;
          });
      std::vector<Excuse> excuses = standing(p.rows, p.rows == 6 ? 16 : 13);
      excuses.insert(excuses.end(), p.excuses.begin(), p.excuses.end());
      const auto moves = screen_moves::moves_of(nodes);
      for (const std::string& f : screen_moves::faults(moves, at, excuses))
        ADD_FAILURE() << w << "x" << h << " page " << page + 1 << ": " << f;
      checked += static_cast<int>(moves.size());
      // The last page's last row leads down nowhere: the graph's own dead end.
      if (page == 2)
        EXPECT_EQ(nav::Graph(std::span<const nav::Node>(nodes)).to(3, nav::kDown), nav::kNoMove);
    }
  EXPECT_GT(checked, 4 * 3 * 20);
}

TEST(TestList, LayoutByScreenShapeAndSizeClass) {
  struct Case {
    int w, h, size;
    float hand_x, buttons_x, scale;
  };
  for (Case c : {Case{1920, 1080, 0, -290, 70, 1}, Case{2160, 1080, 0, -296, 100, 1},
                 Case{1280, 800, 0, -250, 70, 1}, Case{2048, 1536, 0, -190, 50, 1},
                 Case{1280, 1024, 0, -180, 30, 1}, Case{2160, 1080, 2, -316, 60, 1.5f}}) {
    Scene s;
    s.h.platform().override_screen(c.w, c.h);
    globals::GL_GUISIZE = c.size;
    s.boot(input_mode::kJoystick, 0);
    engine::Object* hand = s.h.find_any("rect_bighand");
    engine::Object* buttons = s.h.find_any("rect_bigbuttons");
    EXPECT_EQ(hand->rect().anchored_position, (engine::Vec2{c.hand_x, -405})) << c.w << "x" << c.h;
    EXPECT_EQ(buttons->rect().anchored_position, (engine::Vec2{c.buttons_x, 0})) << c.w << "x" << c.h;
    EXPECT_EQ(s.h.find_any("img_button_exit")->rect().scale.x, c.scale);
  }
}

TEST(TestList, TitleOfTheSelectedTest) {
  Scene s;
  s.boot(input_mode::kJoystick, 0);
  globals::language = 0;
  globals::test_selected = 8;
  EXPECT_EQ(s.list()->ReturnBaraText(), "Thumb");
  globals::test_selected = 16;
  EXPECT_EQ(s.list()->ReturnBaraText(), "");
  globals::test_selected = 8;
  globals::language = 9;
  EXPECT_EQ(s.list()->ReturnBaraText(), "");
}

TEST(TestList, TvBuildHighlightsTheTouchedTestFirst) {
  Scene s;
  globals::is_android_tv = 1;
  s.boot(input_mode::kJoystick, 0);
  ASSERT_TRUE(s.h.touch("rowA3"));
  EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(globals::joystickno, 3);
  s.h.run(1.6);
  EXPECT_EQ(globals::test_selected, 3);
}

// Two players take test 6 in turn: each answers into their own group array, nothing is
// saved, and after the last player the group reading cards stand side by side.
TEST(GroupFlow, TwoPlayersTakeATestInTurn) {
  Scene s;
  globals::multiplayer1_answers.fill(7);
  globals::multiplayer2_answers.fill(7);
  globals::multiplayer1_gender = 2;
  s.boot(input_mode::kJoystick, 0, false);
  globals::players = 2;
  ASSERT_TRUE(s.h.boot({.scene = "tests"}));
  s.h.run(2.3);
  for (int i = 1; i < 6; ++i) s.press(nav::kDown);
  ASSERT_EQ(globals::joystickno, 6);
  s.press(nav::kConfirm);
  s.h.run(1.0);
  auto* l = s.list();
  EXPECT_EQ(l->multiplayer_playing, 1);
  EXPECT_EQ(globals::multiplayer1_gender, 0);
  EXPECT_EQ(globals::multiplayer1_answers[154], 0);
  EXPECT_EQ(globals::multiplayer2_answers[0], 0);
  EXPECT_EQ(globals::multiplayer1_answers[155], 7);
  for (int player = 1; player <= 2; ++player) {
    globals::dialogue_open = focus::kNone;
    l->StartMultiplayerQuestions();  // the hand-over card's leave
    s.h.run(0.8);
    ASSERT_EQ(globals::test_selected, 6);
    globals::GL_INPUT = input_mode::kJoystick;
    for (int q = 1; q <= 3; ++q) {
      s.answer(Way::keys, 2);
      s.next(Way::keys);
    }
    EXPECT_EQ(l->multiplayer_playing, player + 1);
    EXPECT_EQ((*globals::multiplayer_answers(player))[54], 2);
  }
  EXPECT_EQ(globals::user0_answers[54], 0);
  EXPECT_EQ(s.h.prefs().get_string("string_user0_answers"), "");
  auto* t = s.screen();
  ASSERT_TRUE(t->multi_content);
  EXPECT_EQ(t->multi_content->rect().size_delta.x, 1350);
  EXPECT_EQ(t->multi_content->rect().size_delta.y, globals::multiplayer_extra_height + 1100);
  ASSERT_TRUE(t->outcomeM1 && t->outcomeM2);
  EXPECT_EQ(t->outcomeM1->ReturnMainBox()->rect().anchored_position, (engine::Vec2{-340, 0}));
  EXPECT_EQ(t->outcomeM2->ReturnMainBox()->rect().anchored_position, (engine::Vec2{340, 0}));
  EXPECT_EQ(globals::dialogue_open, focus::kGroupResults);
}

}  // namespace
