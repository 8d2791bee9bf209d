#pragma once
// The question cards as data: the 69 cards with their answers (suffix, arrow images, option
// order), the 73 questions with their answer slots, and the 28 navigation graphs that the
// cards use for joystick and keyboard moves. The scene builds the card objects from this
// table, the question screen reads and writes answers through it, and the state record
// checks the stored answers against it.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "src/core/nav_graph.h"

namespace vellmira::cards {

inline constexpr int kCardCount = 69;
inline constexpr int kQuestionCount = 73;
inline constexpr int kTestCount = 15;
inline constexpr int kGraphCount = 28;
inline constexpr int kMaxAnswers = 8;
// Item numbers of the three buttons of the question screen.
inline constexpr int kExit = 20, kPrevious = 21, kNext = 22;

struct Answer {
  const char* suffix;  // completes the object names: box<t>_<c><suffix>, arrow..., spot_arrow...
  int arrows;          // 1: one image arrow<t>_<c><suffix>; n > 1: arrow..<suffix>0 .. <suffix>n-1
  int option;          // 0-based option index on a multiple-choice card (its flag); -1 otherwise
  bool none() const { return std::string_view(suffix) == "none"; }
};

struct Card {
  int test;       // 1..15
  int card;       // 1..n within the test
  bool multiple;  // multiple choice (head slot + one flag per option)
  int answers;    // answer count n
  int none;       // answer number of the none answer, 0 when the card has none
  std::array<Answer, kMaxAnswers> answer;
  int graph;  // index into graphs()
};

struct Question {
  int test;  // 1..15
  int q;     // 1..questions of the test
  int card;  // index into card_table()
  int slot;  // the single-choice slot or the head slot
  // Flag slots of a multiple-choice question: slot + 1 .. slot + options.
};

// One navigation graph of the cards: the answers 1..answers, then the exit, previous and next
// buttons. The buttons stand in a column at the left (exit, previous) and at the right (next);
// exit_right, previous_right and next_up_left are the answers they lead to.
struct Graph {
  int answers = 0;
  std::array<nav::Node, kMaxAnswers + 3> nodes{};

  // The graph of these answer moves (answers 1..moves.size()) and button targets.
  static Graph of(std::span<const nav::Moves> moves, int exit_right, int previous_right, int next_up_left);
  nav::Graph graph() const { return std::span(nodes).first(answers + 3); }
};

const std::array<Card, kCardCount>& card_table();
const std::array<Question, kQuestionCount>& question_table();
const std::array<Graph, kGraphCount>& graphs();

// Questions per test (tests 1..15); 0 for any other test number.
int questions_of(int test);
// Index of the question (test, q) in question_table(), or -1.
int question_index(int test, int q);
// Index of the card that question (test, q) shows, or -1.
int card_of(int test, int q);
// Index of card (test, card number) in card_table(), or -1.
int card_index(int test, int card);
// First slot of test 1..15's questions and one past its last; {0, 0} otherwise.
std::pair<int, int> slot_range(int test);

// Family name of a test's objects: "TestLine" 1..6, "TestFinger" 7..12, "TestExtra" 13..15.
const char* family(int test);
// Object names.
std::string card_name(const Card& c);                              // TestLine1_3
std::string test_object_name(int test);                            // TestLine1 .. TestExtra3
std::string mark_name(const Card& c, int answer);                  // box1_3T1
std::string spot_name(const Card& c, int answer);                  // spot_arrow1_3T1
std::string arrow_name(const Card& c, int answer, int image = 0);  // arrow1_3T1 / arrow7_1a0

}  // namespace vellmira::cards
