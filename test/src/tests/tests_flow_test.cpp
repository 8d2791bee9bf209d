// Whole tests taken from the test list to the last Next, by keys alone, mouse alone and touch
// alone: every answer lands in its slots at once, nothing else changes, and the stored answers
// text is written at the last Next.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/runner/script.h"
#include "test/support/tests_scenario.h"

using namespace tests_scenario;
using vellmira::globals;

namespace {

struct TestRun {
  int test;
  Way way;
};

std::string name_of(const testing::TestParamInfo<TestRun>& i) {
  const char* w = i.param.way == Way::keys ? "keys" : i.param.way == Way::mouse ? "mouse" : "touch";
  return "test" + std::to_string(i.param.test) + "_" + w;
}

class WholeTest : public testing::TestWithParam<TestRun> {};

TEST_P(WholeTest, AnswersFillExactlyTheTestsSlots) {
  const TestRun r = GetParam();
  Scene s;
  const int page = (r.test - 1) / 6, button = (r.test - 1) % 6 + 1;
  s.boot(r.way == Way::keys ? 0 : r.way == Way::mouse ? 1 : 2, page);
  if (r.way == Way::keys) ASSERT_EQ(globals::joystickno, 1);
  s.start_test(r.way, button);
  ASSERT_EQ(globals::test_selected, r.test);
  ASSERT_EQ(s.screen()->testing_right_now, 1);

  globals::Answers expected{};
  const int n = cards::questions_of(r.test);
  for (int q = 1; q <= n; ++q) {
    ASSERT_EQ(s.screen()->test_having, q);
    const cards::Card& c = cards::card_table()[cards::card_of(r.test, q)];
    const cards::Question& qq = cards::question_table()[cards::question_index(r.test, q)];
    EXPECT_FALSE(s.screen()->nextOn) << "question " << q;
    // Vary the answer over the questions; on a multiple-choice card tick the first option.
    int a = (q - 1) % c.answers + 1;
    if (c.multiple) a = c.none == 1 ? 2 : 1;
    s.answer(r.way, a);
    if (!c.multiple) expected[qq.slot] = a;
    else expected[qq.slot] = 2, expected[qq.slot + 1 + c.answer[a - 1].option] = 1;
    EXPECT_TRUE(s.screen()->nextOn) << "question " << q;
    EXPECT_EQ(globals::user0_answers, expected) << "question " << q;
    if (q == n) {
      EXPECT_EQ(s.h.prefs().get_string("string_user0_answers"), "");
    }
    s.next(r.way);
  }
  EXPECT_EQ(globals::user0_answers, expected);
  EXPECT_EQ(globals::string_user0_answers, globals::answers_to_text(expected));
  EXPECT_EQ(s.h.prefs().get_string("string_user0_answers"), globals::answers_to_text(expected));
  EXPECT_EQ(s.list()->multiplayer_playing, 0);
  s.h.run(1.0);
  EXPECT_EQ(s.screen()->testing_right_now, 0);
  EXPECT_FALSE(s.h.active("obj_all_test"));
}

std::vector<TestRun> all_runs() {
  std::vector<TestRun> v;
  for (Way w : {Way::keys, Way::mouse, Way::touch})
    for (int t = 1; t <= 15; ++t) v.push_back({t, w});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Tests, WholeTest, testing::ValuesIn(all_runs()), name_of);

}  // namespace

// The scripted run of the Heart Line by keys ends with slots 0..15 filled in the dump.
TEST(ScriptedRun, HeartLineByKeysFillsSlotsZeroToFifteen) {
  Scene s;
  s.boot(input_mode::kTouch, 0, false);
  ASSERT_TRUE(s.h.boot({.scene = "tests"}));
  std::ifstream in(std::string(VM_SOURCE_DIR) + "/test/support/tests_heart_line.script");
  ASSERT_TRUE(in);
  std::ostringstream out;
  ASSERT_EQ(engine::run_script(in, out), 0);
  std::string last, line;
  std::istringstream lines(out.str());
  while (std::getline(lines, line))
    if (!line.empty() && line[0] == '{') last = line;
  auto dump = nlohmann::json::parse(last);
  const std::vector<int> expected = {1, 6, 2, 0, 0, 0, 1, 2, 0, 0, 0, 1, 4, 2, 0, 1, 0};
  auto answers = dump["state"]["user0_answers"].get<std::vector<int>>();
  ASSERT_GE(answers.size(), 17u);
  EXPECT_EQ(std::vector<int>(answers.begin(), answers.begin() + 17), expected);
  EXPECT_EQ(dump["state"]["string_user0_answers"].get<std::string>().substr(0, 34),
            "1|6|2|0|0|0|1|2|0|0|0|1|4|2|0|1|0|");
}
