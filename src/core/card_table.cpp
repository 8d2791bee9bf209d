/*
 * Turns the test, question and card numbers, which count from 1, into table indexes that count
 * from 0, and into answer slots and object names. Question lookups rest on running totals of the
 * questions per test, so they need no search, while a card is found by scanning the table. Unknown
 * questions and cards give -1, and an unknown test gives an empty slot range or name.
 */
#include "src/core/card_table.h"

#include <algorithm>
#include <cstddef>

namespace vellmira::cards {

namespace {
// The counts must add up to kQuestionCount (73) and follow the order of question_table(), since
// the indexes below are sums of them.
constexpr std::array<int, kTestCount> kQuestions = {6, 5, 4, 4, 3, 3, 4, 8, 5, 5, 4, 5, 6, 3, 8};

// First question index of each test in question_table() (tests 1..15, then the end).
const std::array<int, kTestCount + 1>& first_question() {
  static const std::array<int, kTestCount + 1> first = [] {
    std::array<int, kTestCount + 1> f{};
    int n = 0;
    // Stores the total before adding the test's own count, which gives 0, 6, 11, 15 and so on,
    // with 73 as the end entry.
    for (int t = 0; t < kTestCount; ++t) f[t] = n, n += kQuestions[t];
    f[kTestCount] = n;
    return f;
  }();
  return first;
}
}  // namespace

int questions_of(int test) { return test >= 1 && test <= kTestCount ? kQuestions[test - 1] : 0; }

int question_index(int test, int q) {
  if (q < 1 || q > questions_of(test)) return -1;
  // Question 3 of test 2 is at 6 + 3 - 1 = 8.
  return first_question()[test - 1] + q - 1;
}

int card_of(int test, int q) {
  int i = question_index(test, q);
  return i < 0 ? -1 : question_table()[i].card;
}

int card_index(int test, int card) {
  const auto& t = card_table();
  for (int i = 0; i < kCardCount; ++i)
    if (t[i].test == test && t[i].card == card) return i;
  return -1;
}

std::pair<int, int> slot_range(int test) {
  if (questions_of(test) == 0) return {0, 0};
  const auto& qt = question_table();
  int first = qt[first_question()[test - 1]].slot;
  // The entry after the test's own is where the next test starts; for test 15 it is the end entry.
  int last_q = first_question()[test] - 1;
  const Question& q = qt[last_q];
  const Card& c = card_table()[q.card];
  // A multiple-choice question takes its head slot and one flag per option, and the none answer
  // has no flag. With head slot 10 and five answers, one of them none, the end is 10 + 1 + 4 = 15;
  // a single-choice question would end at 11.
  int end = q.slot + 1 + (c.multiple ? c.answers - (c.none ? 1 : 0) : 0);
  return {first, end};
}

Graph Graph::of(std::span<const nav::Moves> moves, int exit_right, int previous_right, int next_up_left) {
  Graph g;
  // Moves past kMaxAnswers are dropped. The buttons follow directly after the last answer, because
  // graph() hands out the first answers + 3 nodes.
  g.answers = static_cast<int>(std::min(moves.size(), std::size_t{kMaxAnswers}));
  for (int a = 1; a <= g.answers; ++a) g.nodes[a - 1] = {a, moves[a - 1]};
  g.nodes[g.answers] = {kExit, {.down = kPrevious, .right = exit_right}};
  g.nodes[g.answers + 1] = {kPrevious, {.up = kExit, .right = previous_right}};
  g.nodes[g.answers + 2] = {kNext, {.up = next_up_left, .left = next_up_left}};
  return g;
}

const char* family(int test) {
  if (test >= 1 && test <= 6) return "TestLine";
  if (test >= 7 && test <= 12) return "TestFinger";
  if (test >= 13 && test <= 15) return "TestExtra";
  return "";
}

std::string card_name(const Card& c) {
  return std::string(family(c.test)) + std::to_string(c.test) + "_" + std::to_string(c.card);
}

std::string test_object_name(int test) {
  if (test >= 1 && test <= 6) return "TestLine" + std::to_string(test);
  // The number starts again at 1 in each family here, whereas card_name() keeps the test number:
  // test 7 is TestFinger1, its first card TestFinger7_1.
  if (test >= 7 && test <= 12) return "TestFinger" + std::to_string(test - 6);
  if (test >= 13 && test <= 15) return "TestExtra" + std::to_string(test - 12);
  return "";
}

static std::string tail(const Card& c, int answer) {
  return std::to_string(c.test) + "_" + std::to_string(c.card) + c.answer[answer - 1].suffix;
}

std::string mark_name(const Card& c, int answer) { return "box" + tail(c, answer); }
std::string spot_name(const Card& c, int answer) { return "spot_arrow" + tail(c, answer); }
std::string arrow_name(const Card& c, int answer, int image) {
  std::string n = "arrow" + tail(c, answer);
  if (c.answer[answer - 1].arrows > 1) n += std::to_string(image);
  return n;
}

}  // namespace vellmira::cards
