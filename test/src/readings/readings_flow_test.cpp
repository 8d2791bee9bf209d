// Whole flows through the reading screens of scene "tests": a single-player test ends on its
// reading card, more tests returns to the list with the new mark, exit leaves for "start";
// group tests run from the first hand-over card to the group results and leave by the leave
// question.
#include <algorithm>

#include "engine/ui/layout.h"
#include "src/core/input_codes.h"
#include "src/core/language.h"
#include "src/readings/functions_testing.h"
#include "src/readings/multiplayer.h"
#include "src/readings/multiplayer_controller.h"
#include "src/readings/outcome.h"
#include "test/support/tests_scenario.h"

using namespace tests_scenario;
using vellmira::functions_testing;
using vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
namespace nav = vellmira::nav;
using vellmira::languageSet;
using vellmira::outcome;

namespace {

// Answers every question of the current test by keys (answer k on question k, first option
// on a multiple-choice card) and returns the answers given as an array.
globals::Answers answer_all(Scene& s, int test) {
  globals::Answers given{};
  const int n = cards::questions_of(test);
  for (int q = 1; q <= n; ++q) {
    const cards::Card& c = cards::card_table()[cards::card_of(test, q)];
    const cards::Question& qq = cards::question_table()[cards::question_index(test, q)];
    int a = (q - 1) % c.answers + 1;
    if (c.multiple) a = c.none == 1 ? 2 : 1;
    s.answer(Way::keys, a);
    if (!c.multiple) given[qq.slot] = a;
    else given[qq.slot] = 2, given[qq.slot + 1 + c.answer[a - 1].option] = 1;
    s.next(Way::keys);
  }
  return given;
}

int sounds_from(Scene& s, const std::string& source) {
  return static_cast<int>(std::count_if(s.h.sounds().begin(), s.h.sounds().end(),
                                        [&](const auto& r) { return r.source == source; }));
}

outcome* single_card(Scene& s) { return s.h.get<outcome>("outcome"); }

// Boots the list on the fingers page with a named profile and takes test 11 (Apollo).
void take_apollo(Scene& s, globals::Answers& given) {
  globals::user_name[0] = "Anna";
  s.boot(input_mode::kJoystick, 1);
  s.start_test(Way::keys, 5);
  ASSERT_EQ(globals::test_selected, 11);
  given = answer_all(s, 11);
  s.h.run(1.5);
}

TEST(ReadingFlow, SingleTestEndsOnItsReadingThenMoreTestsMarksIt) {
  Scene s;
  globals::Answers given;
  take_apollo(s, given);
  outcome* card = single_card(s);
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(s.h.active("outcome"));
  EXPECT_FALSE(card->movingnow);
  EXPECT_EQ(s.h.text("outcome_nametag_text"), "Anna");
  const std::string reading = languageSet::Resolve(functions_testing::compose(&given, 11, 1, "Anna"));
  EXPECT_EQ(vellmira::mail_message(card->ReturnBigText()), reading);  // the label, markers aside
  EXPECT_NE(reading.find("Summary: Apollo"), std::string::npos);
  EXPECT_NE(reading.find("Player: Anna."), std::string::npos);
  // Only the test's own marks: Apollo is mark4 with text5.
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(s.h.active("outcome_mark" + std::to_string(i)), i == 4) << i;
  EXPECT_TRUE(s.h.active("outcome_text5"));
  EXPECT_EQ(globals::joystickno, 3);  // exit highlighted in joystick mode

  // Up and down scroll and light the indicator; left moves to more tests.
  s.h.axis("Vertical", -1);
  s.h.frames(3);
  EXPECT_NEAR(card->img_big_text->color.a, 0.2f, 1e-4);
  s.h.release_axes();
  s.h.frames(1);
  EXPECT_EQ(card->img_big_text->color.a, 0);
  s.h.run(0.35);  // the stick's freeze
  s.press(nav::kLeft);
  EXPECT_EQ(globals::joystickno, 2);
  s.press(nav::kConfirm);
  s.h.run(1.5);
  EXPECT_FALSE(s.h.active("outcome"));
  EXPECT_EQ(globals::test_selected, 0);
  EXPECT_EQ(s.list()->buttoncompleted[11], 1);
  EXPECT_EQ(globals::players, 1);
}

TEST(ReadingFlow, ExitLeavesForStartOnceEvenWhenPressedAgain) {
  Scene s;
  globals::Answers given;
  take_apollo(s, given);
  ASSERT_TRUE(s.h.active("outcome"));
  const int ok_before = sounds_from(s, "outcome_sound_ok");
  s.press(nav::kConfirm);  // exit is highlighted
  EXPECT_EQ(sounds_from(s, "outcome_sound_ok"), ok_before + 1);
  // The wipe is running: the exit cannot start again by touch or key.
  s.h.touch("outcome_exit");
  s.h.key(engine::Key::Return);
  EXPECT_EQ(sounds_from(s, "outcome_sound_ok"), ok_before + 1);
  s.h.run(2.0);
  EXPECT_EQ(s.h.scene(), "start");
  EXPECT_EQ(globals::players, 1);
  EXPECT_EQ(globals::test_selected, 0);
}

TEST(ReadingFlow, CardPreparedOutsideTheFlowIsNeverLeftBusy) {
  Scene s;
  s.boot(input_mode::kTouch, 0);
  outcome* card = single_card(s);
  ASSERT_NE(card, nullptr);
  for (int players : {0, 1}) {
    for (int test : {0, 16, 3}) {
      globals::players = players;
      globals::test_selected = test;
      card->object()->set_active(true);
      card->prepare_Outcome(0.2f);
      s.h.run(2.0);
      EXPECT_FALSE(card->movingnow) << players << " " << test;
      EXPECT_TRUE(s.h.active("outcome"));
      s.h.touch("outcome_again");
      s.h.run(1.5);
      EXPECT_FALSE(s.h.active("outcome")) << players << " " << test;
    }
  }
}

TEST(ReadingFlow, ExtrasOfAnEarlierTestDoNotStayOnTheCard) {
  Scene s;
  s.boot(input_mode::kTouch, 2);
  outcome* card = single_card(s);
  for (int test : {13, 14, 15, 1}) {
    globals::test_selected = test;
    card->object()->set_active(true);
    card->prepare_Outcome(0);
    for (int e = 1; e <= 3; ++e)
      EXPECT_EQ(s.h.active("outcome_extra" + std::to_string(e)), test == 12 + e) << test << " " << e;
    EXPECT_EQ(s.h.active("outcome_line1"), test == 1);
  }
}

TEST(ReadingFlow, BlankNamesShowTheNoNameTextInEveryLanguage) {
  Scene s;
  s.boot(input_mode::kTouch, 0);
  outcome* card = single_card(s);
  for (int language = 1; language <= 8; ++language) {
    globals::language = language;
    const std::string no_name = vellmira::LoadTextMain(4);
    for (std::string name : {std::string(), std::string("no name"), no_name}) {
      globals::user_name[0] = name;
      card->object()->set_active(true);
      card->prepare_Outcome(0);
      EXPECT_EQ(s.h.text("outcome_nametag_text"), no_name) << language << " '" << name << "'";
    }
  }
}

// ---------------------------------------------------------------------------------------
// Group mode

struct Player {
  std::string name;  // "" keeps the default name
  bool female;
};

void hand_over(Scene& s, const Player& p) {
  ASSERT_TRUE(s.h.active("multiplayer"));
  EXPECT_EQ(globals::dialogue_open, focus::kHandOver);
  EXPECT_TRUE(s.list()->movingnow);   // the group's test holds the list from turn to turn
  EXPECT_EQ(globals::joystickno, 1);  // no name yet: the name field
  if (!p.name.empty()) {
    s.press(nav::kConfirm);  // edit the name
    s.h.get<vellmira::multiplayer>("multiplayer")->input_name->set_text("");
    s.h.type(p.name);
    s.h.key(engine::Key::Return);
    s.h.run(0.6);
  }
  s.press(nav::kRight);
  if (p.female) {
    s.press(nav::kConfirm);
    s.h.run(0.2);
  }
  s.press(nav::kRight);
  ASSERT_EQ(globals::joystickno, 3);
  s.press(nav::kConfirm);
  s.h.run(1.6);
}

void group_test(const std::vector<Player>& players) {
  Scene s;
  globals::players = static_cast<int>(players.size());
  globals::GL_INPUT = input_mode::kJoystick;
  s.boot(input_mode::kJoystick, 1, false);
  globals::players = static_cast<int>(players.size());
  ASSERT_TRUE(s.h.boot({.scene = "tests"}));
  s.h.run(2.3);
  s.start_test(Way::keys, 6);  // Mercury, 5 questions
  std::vector<globals::Answers> given;
  for (const Player& p : players) {
    hand_over(s, p);
    ASSERT_EQ(globals::test_selected, 12);
    given.push_back(answer_all(s, 12));
    s.h.run(1.0);
  }
  s.h.run(1.5);
  ASSERT_TRUE(s.h.active("multiplayer_controller"));
  EXPECT_EQ(globals::dialogue_open, focus::kGroupResults);
  auto* mc = s.h.get<vellmira::multiplayer_controller>("multiplayer_controller");
  outcome* cards_[5] = {mc->CoutcomeM1.get(), mc->CoutcomeM2.get(), mc->CoutcomeM3.get(),
                        mc->CoutcomeM4.get(), mc->CoutcomeM5.get()};
  // The results open on player 1: its card stands whole in the window.
  {
    const auto corners = engine::ui::canvas_corners(*cards_[0]->ReturnMainBox());
    EXPECT_GE(std::min(corners[0].x, corners[1].x), -0.5f);
    EXPECT_LE(std::max(corners[2].x, corners[3].x), engine::ui::canvas().width + 0.5f);
  }
  for (size_t i = 0; i < players.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    outcome* c = cards_[i];
    const std::string tag = "outcomeM" + std::to_string(n);
    ASSERT_TRUE(s.h.active(tag));
    const std::string shown = players[i].name.empty() ? "Player " + std::to_string(n) : players[i].name;
    EXPECT_EQ(s.h.text(tag + "_nametag_text"), shown);
    EXPECT_EQ(c->ReturnNameTagMultiplayer(), shown);
    EXPECT_EQ(s.h.active(tag + "_gender_female"), players[i].female) << n;
    EXPECT_EQ(s.h.active(tag + "_gender_male"), !players[i].female) << n;
    EXPECT_EQ(c->ReturnBigText(), languageSet::Resolve(functions_testing::compose(&given[i], 12, 2, "")));
  }
  for (size_t i = players.size(); i < 5; ++i)
    EXPECT_FALSE(s.h.active("outcomeM" + std::to_string(i + 1)));
  EXPECT_NE(mc->ReturnEmailSubject().find(players.size() > 1 ? ", " : ""), std::string::npos);

  // Bring the panel in, exit, answer the leave question with yes.
  s.press(nav::kConfirm);
  s.h.run(0.6);
  EXPECT_EQ(globals::joystickno, 3);
  s.press(nav::kConfirm);
  s.h.run(1.0);
  ASSERT_TRUE(s.h.shows("Save and Exit?"));
  EXPECT_FALSE(s.list()->movingnow);  // the test is over once the question is asked
  EXPECT_FALSE(mc->movingnow);
  s.press(nav::kConfirm);
  s.h.run(2.5);
  EXPECT_EQ(s.h.scene(), "start");
  EXPECT_EQ(globals::test_selected, 0);
  EXPECT_LE(globals::players, 1);
}

TEST(ReadingFlow, TwoPlayerGroupTest) { group_test({{"Anna", true}, {"", false}}); }

TEST(ReadingFlow, FivePlayerGroupTest) {
  group_test({{"Anna", true}, {"Bob", false}, {"", true}, {"Dora", true}, {"Eli", false}});
}

}  // namespace
