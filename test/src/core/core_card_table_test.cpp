// The card table, the question slots and the navigation graphs checked against each other
// and against the answer list that the art is drawn from.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <queue>
#include <set>
#include <sstream>

#include "src/core/card_table.h"

using namespace vellmira::cards;
namespace nav = vellmira::nav;

// There are four more questions than cards because test 15 asks two questions on one card. Answers
// are counted once per card here, not once per question.
TEST(CardTable, CountsOfCardsQuestionsAndAnswers) {
  int answers = 0;
  for (const Card& c : card_table()) answers += c.answers;
  EXPECT_EQ(card_table().size(), 69u);
  EXPECT_EQ(question_table().size(), 73u);
  EXPECT_EQ(answers, 255);
  int q = 0;
  for (int t = 1; t <= 15; ++t) q += questions_of(t);
  EXPECT_EQ(q, 73);
  // Test numbers just outside 1..15 have no questions, so a loop over them runs zero times.
  EXPECT_EQ(questions_of(0), 0);
  EXPECT_EQ(questions_of(16), 0);
}

TEST(CardTable, EverySlotHasExactlyOneWriter) {
  std::map<int, std::string> owner;
  // Inserting fails when the slot already has an owner, and the message then names both writers.
  auto own = [&](int slot, std::string who) {
    EXPECT_TRUE(owner.emplace(slot, who).second)
        << "slot " << slot << " written by " << owner[slot] << " and " << who;
  };
  for (const Question& q : question_table()) {
    const Card& c = card_table()[q.card];
    std::string name = std::to_string(q.test) + "." + std::to_string(q.q);
    // Each question writes its own slot, the only one for a single choice. Slots belong to
    // questions and not to cards, so two questions on one card do not collide.
    own(q.slot, name + (c.multiple ? " head" : ""));
    if (!c.multiple) continue;
    for (int a = 1; a <= c.answers; ++a) {
      const Answer& ans = c.answer[a - 1];
      if (ans.none()) {
        // A none answer has no slot of its own. With option -1 the sum below would give the
        // question's head slot, which is why it is skipped.
        EXPECT_EQ(ans.option, -1);
        continue;
      }
      // The options follow the head: for a head at slot 10, option 0 writes slot 11 and option 2
      // writes slot 13.
      own(q.slot + 1 + ans.option, name + " " + ans.suffix);
    }
  }
  for (int s = 0; s <= 154; ++s) EXPECT_TRUE(owner.count(s)) << "slot " << s << " unused";
  EXPECT_FALSE(owner.count(155));
  // Together with the loop over 0..154 this rules out owners below 0 or above 155 as well.
  EXPECT_EQ(owner.size(), 155u);
}

TEST(CardTable, TestsOwnTheirSlotRangesInQuestionOrder) {
  // Each pair is the first slot and the one after the last, so a range ends where the next begins.
  // Test 1 has slots 0 to 15, and test 15 ends at 155, the number of slots.
  const std::pair<int, int> ranges[15] = {{0, 16},  {16, 25},  {25, 33},   {33, 47},   {47, 54},
                                          {54, 57}, {57, 63},  {63, 75},   {75, 83},   {83, 88},
                                          {88, 92}, {92, 106}, {106, 138}, {138, 141}, {141, 155}};
  for (int t = 1; t <= 15; ++t) {
    EXPECT_EQ(slot_range(t), ranges[t - 1]) << "test " << t;
    int prev = -1;
    for (int q = 1; q <= questions_of(t); ++q) {
      const Question& qq = question_table()[question_index(t, q)];
      EXPECT_EQ(qq.test, t);
      EXPECT_EQ(qq.q, q);
      // Slots must rise but may skip numbers, since a multiple choice question also takes the
      // slots of its options. Starting from -1 lets slot 0 pass.
      EXPECT_GT(qq.slot, prev);
      prev = qq.slot;
      // Tests 1..14 show card q for question q; test 15 card (q + 1) / 2.
      const Card& c = card_table()[qq.card];
      EXPECT_EQ(c.test, t);
      EXPECT_EQ(c.card, t == 15 ? (q + 1) / 2 : q);
    }
  }
}

TEST(CardTable, OptionsAndNoneAnswers) {
  for (const Card& c : card_table()) {
    std::set<std::string> suffixes;
    int options = 0;
    for (int a = 1; a <= c.answers; ++a) {
      const Answer& ans = c.answer[a - 1];
      EXPECT_TRUE(suffixes.insert(ans.suffix).second) << card_name(c);
      // The card stores the position of its none answer counted from 1. A second none answer on
      // the same card would fail here, as one position cannot match both.
      if (ans.none()) EXPECT_EQ(c.none, a) << card_name(c);
      // Options are numbered from 0 without gaps, passing over the none answer wherever it stands,
      // so that the option slots are filled without holes.
      if (c.multiple && !ans.none()) EXPECT_EQ(ans.option, options++) << card_name(c);
      if (!c.multiple) EXPECT_EQ(ans.option, -1);
    }
    if (c.multiple) EXPECT_GT(c.none, 0) << card_name(c) << ": multiple choice without none";
    // None is the last answer except on these two cards, where it comes first.
    bool first = (c.test == 6 && c.card == 3) || (c.test == 7 && c.card == 3);
    if (c.none) EXPECT_EQ(c.none, first ? 1 : c.answers) << card_name(c);
  }
  const Card& c71 = card_table()[card_index(7, 1)];
  // Answers and arrows are counted from 1 in the name functions, while the answer array starts at
  // 0: answer 1, arrow 3 gives "a3", and answer[1] is the second answer. Without an arrow number
  // the name ends with the suffix.
  EXPECT_EQ(arrow_name(c71, 1, 3), "arrow7_1a3");
  EXPECT_EQ(c71.answer[1].arrows, 4);
  const Card& c87 = card_table()[card_index(8, 7)];
  EXPECT_EQ(c87.answer[2].arrows, 2);
  EXPECT_EQ(arrow_name(c87, 3, 1), "arrow8_7c1");
  EXPECT_EQ(arrow_name(c87, 1), "arrow8_7a");
  const Card& c13 = card_table()[card_index(1, 3)];
  EXPECT_EQ(card_name(c13), "TestLine1_3");
  EXPECT_EQ(mark_name(c13, 1), "box1_3T1");
  EXPECT_EQ(spot_name(c13, 5), "spot_arrow1_3none");
  EXPECT_EQ(test_object_name(9), "TestFinger3");
  EXPECT_EQ(test_object_name(15), "TestExtra3");
}

TEST(CardTable, GraphsNameOnlyItemsOfTheirCardsAndReachThemAll) {
  std::vector<int> used(kGraphCount, 0);
  for (const Card& c : card_table()) {
    ASSERT_GE(c.graph, 0);
    ASSERT_LT(c.graph, kGraphCount);
    ++used[c.graph];
    const Graph& g = graphs()[c.graph];
    // The range checks and searches below rely on this count, so a mismatch ends the test here.
    ASSERT_EQ(g.answers, c.answers) << card_name(c);
    EXPECT_TRUE(nav::targets_exist(g.graph())) << card_name(c);
    // The controls beside the card must lead onto an answer with these keys. No move and a jump to
    // another control both fall outside 1..answers.
    for (int target : {g.graph().to(kExit, nav::kRight), g.graph().to(kPrevious, nav::kRight),
                       g.graph().to(kNext, nav::kUp)})
      EXPECT_TRUE(target >= 1 && target <= c.answers) << card_name(c);
    // From every item every other item can be reached.
    auto next_of = [&](int item) {
      std::vector<int> out;
      for (int d : {nav::kUp, nav::kDown, nav::kLeft, nav::kRight})
        if (const int to = g.graph().to(item, d)) out.push_back(to);
      return out;
    };
    std::vector<int> items;
    for (const nav::Node& n : g.graph().nodes()) items.push_back(n.item);
    // The three extra items are exit, previous and next, so a card with four answers has seven.
    ASSERT_EQ(items.size(), c.answers + 3u) << card_name(c);
    // The search is repeated from each item because a move need not have a way back: reaching
    // everything from one item does not prove it for the others.
    for (int from : items) {
      std::set<int> seen = {from};
      std::queue<int> open;
      open.push(from);
      while (!open.empty()) {
        int i = open.front();
        open.pop();
        for (int n : next_of(i))
          if (seen.insert(n).second) open.push(n);
      }
      EXPECT_EQ(seen.size(), items.size()) << card_name(c) << " from item " << from;
    }
  }
  for (int i = 0; i < kGraphCount; ++i) EXPECT_GT(used[i], 0) << "graph " << i << " unused";
}

TEST(CardTable, SpotChecksOfTheGraphs) {
  auto g = [](int t, int c) -> const Graph& {
    return graphs()[card_table()[card_index(t, c)].graph];
  };
  using namespace vellmira::nav;
  // TestLine1_1: from 1 down 3, right 2, left exit; next up/left 4.
  EXPECT_EQ(g(1, 1).graph().to(1, kDown), 3);
  EXPECT_EQ(g(1, 1).graph().to(1, kRight), 2);
  EXPECT_EQ(g(1, 1).graph().to(1, kLeft), kExit);
  EXPECT_EQ(g(1, 1).graph().to(1, kUp), kNoMove);
  EXPECT_EQ(g(1, 1).graph().to(kNext, kUp), 4);
  EXPECT_EQ(g(1, 1).graph().to(kNext, kLeft), 4);
  EXPECT_EQ(g(2, 2).graph().to(4, kDown), kNoMove);
  EXPECT_EQ(g(8, 7).graph().to(1, kUp), kPrevious);
  EXPECT_EQ(g(13, 2).graph().to(kExit, kRight), 7);
  EXPECT_EQ(g(13, 2).graph().to(kPrevious, kRight), 5);
  EXPECT_EQ(g(13, 2).graph().to(kExit, kDown), kPrevious);
  EXPECT_EQ(g(13, 2).graph().to(kPrevious, kUp), kExit);
  // Questions 5 and 6 both give card 3, as (5 + 1) / 2 and (6 + 1) / 2 are equal in whole numbers.
  EXPECT_EQ(card_of(15, 5), card_of(15, 6));
}

// Every answer of every question appears in the answer list of the art, with its suffix
// and card number, in the same order.
TEST(CardTable, AgreesWithTheAnswerList) {
  std::ifstream in(std::string(VM_SOURCE_DIR) + "/data/answers.tsv");
  ASSERT_TRUE(in) << "data/answers.tsv";
  std::string line;
  int rows = 0;
  bool header = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Blank lines and lines starting with # are dropped first, so the first line left is the
    // column header and is not parsed as numbers.
    if (!header) {
      header = true;
      continue;
    }
    std::istringstream s(line);
    std::string t, q, a, suffix;
    std::getline(s, t, '\t'), std::getline(s, q, '\t'), std::getline(s, a, '\t');
    std::getline(s, suffix, '\t');
    int ci = card_of(std::stoi(t), std::stoi(q));
    // The index is checked before use, since a row naming an unknown test or question must stop
    // the test instead of reading outside the table.
    ASSERT_GE(ci, 0) << line;
    const Card& c = card_table()[ci];
    int n = std::stoi(a);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, c.answers) << line;
    EXPECT_EQ(suffix, c.answer[n - 1].suffix) << line;
    // The card number is found by its key and not by its column. The 5 skips "card=", and the
    // conversion stops at the first character that is not a digit.
    auto card_key = line.find("card=");
    ASSERT_NE(card_key, std::string::npos) << line;
    EXPECT_EQ(std::stoi(line.substr(card_key + 5)), c.card) << line;
    ++rows;
  }
  // The list has a row per answer of each question, so answers on the shared cards of test 15
  // count twice: 272 rows against 255 answers in the table. The total also catches missing rows,
  // which the loop cannot see.
  EXPECT_EQ(rows, 272);
}
