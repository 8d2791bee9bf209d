// The reading composer: finished tests, the frame and bodies of the 15 readings against the
// worked examples, and every composed code resolved in every language.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "src/core/card_table.h"
#include "src/core/globals.h"
#include "src/core/language.h"
#include "src/readings/functions_testing.h"
#include "src/scenes/game_object.h"
#include "test/support/harness.h"

namespace {

using vellmira::functions_testing;
using vellmira::globals;
using Answers = globals::Answers;

// The profile name as the composer puts it into a code.
const std::string kNameCodeText = vellmira::literal_part("no name");
// Points into kNameCodeText, so the string must be declared before it and outlive it. J takes C
// strings, which is why the pointer exists at all.
const char* const kNameCode = kNameCodeText.c_str();
// An owned, terminated copy of the join marker, so that its c_str() can be passed to J.
const std::string kListText(vellmira::kListJoin);
const char* const kList = kListText.c_str();

// Joins the pieces with nothing between them. Where an expected code is cut into pieces is only
// for reading: the comparison sees one string, so spaces and breaks must be written out.
std::string J(std::initializer_list<const char*> pieces) {
  std::string s;
  for (const char* p : pieces) s += p;
  return s;
}

// Builds an answer array from slot and value pairs. Slots left out stay 0, which counts as
// unanswered, and a slot named twice keeps its last value.
Answers with(std::initializer_list<std::pair<int, int>> slots) {
  Answers a{};
  for (auto [s, v] : slots) a[s] = v;
  return a;
}

// ---------------------------------------------------------------------------------------
// Finished tests and the answer array in use

class ComposerState : public ::testing::Test {
 protected:
  // The tests of this fixture write to static globals, so the state is reset on both sides:
  // before, to start from known values, and after, to leave nothing for the next test in the
  // process.
  void SetUp() override { vmtest::reset_all(); }
  void TearDown() override { vmtest::reset_all(); }
  functions_testing f;
};

TEST_F(ComposerState, FinishedNeedsEveryFirstSlotAboveZero) {
  Answers a{};
  EXPECT_EQ(functions_testing::finished(&a, 1), 0);
  // These are the slots test 1 needs. The slots between them, such as 3 to 6 and 8 to 11, stay 0
  // and the test still counts as finished.
  for (int s : {0, 1, 2, 7, 12, 13}) a[s] = 1;  // heads 1: answered with no option
  EXPECT_EQ(functions_testing::finished(&a, 1), 1);
  // A negative value is not an answer: the check is for above zero, not for nonzero.
  a[12] = -3;
  EXPECT_EQ(functions_testing::finished(&a, 1), 0);

  Answers c = with({{141, 1}, {142, 1}, {143, 1}, {144, 1}, {145, 1}, {149, 1}, {153, 2}});
  EXPECT_EQ(functions_testing::finished(&c, 15), 0);  // the mate's last answer missing
  c[154] = 1;
  EXPECT_EQ(functions_testing::finished(&c, 15), 1);

  // The array c is complete for test 15 here, so the 0 comes from the test number alone.
  for (int t : {0, 16, -1, 1000}) EXPECT_EQ(functions_testing::finished(&c, t), 0);
  EXPECT_EQ(functions_testing::finished(nullptr, 15), 0);
}

// Fills test 6 in the array of profile 2 and test 14 in the array of group player 3. As no array
// holds both, each result tells which array was read.
TEST_F(ComposerState, ArrayInUseFollowsPlayersProfileAndGroupPlayer) {
  globals::user_selected = 2;
  globals::user2_answers[54] = globals::user2_answers[55] = globals::user2_answers[56] = 1;
  globals::multiplayer3_answers[138] = globals::multiplayer3_answers[139] =
      globals::multiplayer3_answers[140] = 2;

  // Player counts 0 and 1 must both read the selected profile's array.
  for (int players : {0, 1}) {
    globals::players = players;
    EXPECT_EQ(f.finished_Test(6), 1) << players;
    EXPECT_EQ(f.TestsCompleted(), 1);
    EXPECT_EQ(f.handitem_selected(54), 1);
  }
  // Players is still 1 from the loop, so only the selection has changed: the answers of profile 2
  // must no longer be seen.
  globals::user_selected = 7;
  EXPECT_EQ(f.TestsCompleted(), 0);
  EXPECT_EQ(f.handitem_selected(54), 0);

  globals::players = 3;
  EXPECT_EQ(f.finished_Test(14), 0);  // multiuser 1
  f.SetMultiUser(3);
  EXPECT_EQ(f.finished_Test(14), 1);
  // Test 6 is complete in profile 2 but not for group player 3. Group mode must not fall back on
  // the profile's array.
  EXPECT_EQ(f.finished_Test(6), 0);
  f.SetMultiUser(6);
  EXPECT_EQ(f.handitem_selected(138), 0);
  for (int s : {-1, 156, 100000}) EXPECT_EQ(f.handitem_selected(s), 0);
}

// ---------------------------------------------------------------------------------------
// Worked examples and edge cases: exact codes

struct Example {
  // Printed when the comparison fails, to tell the examples apart.
  const char* what;
  int test;
  int players;
  Answers answers;
  // The composed code before Resolve, compared character by character.
  std::string code;
  // Left at 0 by the examples that don't name it; the last one passes 1 to get the other name
  // label.
  int gender = 0;
};

std::vector<Example> examples() {
  // Slot 54 picks sentence 4 or 5, slot 55 picks 6 or 7, and slot 56 adds sentence 8 as its own
  // paragraph when it is 2. So 1, 2, 2 gives 4, 7 and 8, while t6_noarc with 2, 1, 1 gives 5 and
  // 6.
  const Answers t6 = with({{54, 1}, {55, 2}, {56, 2}});
  const Answers t13_plain = with({{106, 4}, {107, 1}, {114, 1}, {119, 1}, {124, 1}, {130, 1}});
  // The ticks 129 and 127 are set out of order on purpose of no effect: the sentences follow the
  // slots, so 29 comes before 31 in the code.
  const Answers t13 = with(
      {{106, 2}, {107, 2}, {109, 1}, {114, 1}, {119, 2}, {121, 1}, {124, 2}, {129, 1}, {127, 1}, {130, 2}, {135, 1}});
  const Answers t8 = with(
      {{63, 2}, {64, 1}, {65, 3}, {66, 2}, {67, 1}, {68, 4}, {69, 2}, {70, 1}, {72, 1}, {74, 3}});
  const Answers t15 = with(
      {{141, 2}, {142, 3}, {143, 1}, {144, 6}, {145, 2}, {147, 1}, {148, 1}, {149, 1}, {153, 4}, {154, 2}});
  Answers t1_fork = with({{0, 1}, {1, 1}, {2, 1}, {7, 1}, {12, 5}, {13, 2}, {14, 1}});
  // Differs from t1_fork in slot 9 alone. Its head, slot 7, stays 1, yet the section with heading
  // 31 and sentence 28 appears, so the tick slot itself decides.
  Answers t1_stress = t1_fork;
  t1_stress[9] = 1;
  const Answers t4 = with({{33, 2}, {34, 1}, {35, 1}, {42, 2}, {44, 1}});
  const Answers t6_noarc = with({{54, 2}, {55, 1}, {56, 1}});
  const Answers t12_none = with({{92, 1}, {96, 2}, {97, 1}, {98, 1}, {103, 1}});
  // Slot 106 stays 4, which adds no sentence, and the tick in 133 gives sentence 34. That one line
  // is enough to drop sentence 7, the body used when nothing is marked.
  Answers t13_opportunity = t13_plain;
  t13_opportunity[130] = 2, t13_opportunity[133] = 1;
  Answers t13_lists = t13_plain;
  for (int s : {106, 107, 114, 130}) t13_lists[s] = 2;
  // Must follow the loop, which has just set this slot to 2. The value 1 selects sentence 8, where
  // 2 would select 9.
  t13_lists[106] = 1;
  // Slots 108, 110 and 113 belong to head 107 and give 12, 14 and 17, joined by the list marker
  // after the lead-in 11. Slot 118 is the one tick under head 114, so 22 follows its lead-in 18
  // with no marker.
  for (int s : {108, 110, 113, 118, 131}) t13_lists[s] = 1;
  const Answers t14 = with({{138, 1}, {139, 1}, {140, 1}});
  const Answers t15_none = with(
      {{141, 1}, {142, 1}, {143, 1}, {144, 1}, {145, 1}, {149, 1}, {153, 1}, {154, 1}});
  // With 0 or 1 players a finished reading has the test's title and the name line; with 2 or more
  // it has the bare heading and the body. An unfinished test gives the same code in both modes,
  // name line included.
  return {
      {"test 6, one player", 6, 1, t6,
       J({"<size=50>※201|58※: ※201|35※</size><br>", "※200|35※: ", kNameCode, ".", "<br><br>",
          "※6|3※", ":", "<br>", "※6|4※", " ", "※6|7※", "<br><br>", "※6|8※", "<br><br>", "※201|59"})},
      {"test 6, three players", 6, 3, t6,
       J({"<size=50>※201|58※</size>", "<br><br>", "※6|3※", ":", "<br>", "※6|4※", " ", "※6|7※",
          "<br><br>", "※6|8※"})},
      {"test 6 unfinished", 6, 1, with({{54, 1}, {55, 2}}),
       J({"<size=50>※201|35※</size>", "<br><br>", "※200|35※: ", kNameCode, ".", "<br><br>", "※200|22"})},
      {"unfinished in group mode", 6, 4, with({{54, 1}, {55, 2}}),
       J({"<size=50>※201|35※</size>", "<br><br>", "※200|35※: ", kNameCode, ".", "<br><br>", "※200|22"})},
      {"test 8, three players", 8, 3, t8,
       J({"<size=50>※201|58※</size>",
          "<br><br>",
          "※8|8※",
          ":",
          "<br>",
          "※8|10※",
          " ",
          "※8|12※",
          " ",
          "※8|17※",
          " ",
          "※8|19※",
          "<br><br>",
          "※8|21※",
          ":",
          "<br>",
          "※8|22※",
          " ",
          "※8|27※",
          " ",
          "※8|28※",
          " ",
          "※8|30※",
          " ",
          "※8|34※"})},
      {"test 13 without marks", 13, 1, t13_plain,
       J({"<size=50>※201|58※: ※201|49※</size><br>", "※200|35※: ", kNameCode, ".", "<br><br>",
          "※13|6※", ":", "<br>", "※13|7※"})},
      {"test 13 without marks, group", 13, 2, t13_plain,
       J({"<size=50>※201|58※</size>", "<br><br>", "※13|6※", ":", "<br>", "※13|7※"})},
      {"test 13 with marks", 13, 1, t13,
       J({"<size=50>※201|58※: ※201|49※</size><br>", "※200|35※: ", kNameCode, ".", "<br><br>",
          "※13|6※", ":", "<br>", "※13|9※ ", "※13|11※ ", "※13|13※ ", "※13|24※ ", "※13|29※ ",
          "※13|31※ ", "※13|36※", "<br><br>", "※201|59"})},
      {"test 13, two lists", 13, 2, t13_lists,
       J({"<size=50>※201|58※</size>", "<br><br>※13|6※:<br>", "※13|8※ ※13|11※ ※13|12※", kList,
          "※13|14※", kList, "※13|17※ ※13|18※ ※13|22※ ※13|32※"})},
      {"test 13, no ring, one opportunity line", 13, 1, t13_opportunity,
       J({"<size=50>※201|58※: ※201|49※</size><br>", "※200|35※: ", kNameCode, ".", "<br><br>",
          "※13|6※", ":", "<br>", "※13|34※", "<br><br>", "※201|59"})},
      {"test 15, two players", 15, 2, t15,
       J({"<size=50>※201|58※</size>",
          "<br><br>",
          "※15|8※",
          ":",
          "<br><br>",
          "※15|9※",
          ":",
          "<br>",
          "※15|12※",
          " ",
          "※15|15※",
          "<br><br>",
          "※15|16※",
          ":",
          "<br>",
          "※15|17※",
          " ",
          "※15|28※",
          "<br><br>",
          "※15|29※",
          ":",
          "<br>",
          "※15|34※",
          " ",
          "※15|36※",
          " ",
          "※15|31※",
          "<br><br>",
          "※15|38※",
          ":",
          "<br>",
          "※15|45※",
          " ",
          "※15|42※"})},
      {"test 15, no selection lines", 15, 2, t15_none,
       J({"<size=50>※201|58※</size>", "<br><br>※15|8※:", "<br><br>※15|9※:<br>", "※15|10※ ※15|11※",
          "<br><br>※15|16※:<br>", "※15|17※ ※15|18※", "<br><br>※15|29※:<br>", "※15|30※ ※15|31※",
          "<br><br>※15|38※:<br>", "※15|39※ ※15|40※"})},
      {"test 1, no fork, feathered: one space", 1, 2, t1_fork,
       J({"<size=50>※201|58※</size>", "<br><br>※1|6※:<br>", "※1|7※ ※1|11※ ※1|21※"})},
      {"test 1, one stress mark: the whole section", 1, 2, t1_stress,
       J({"<size=50>※201|58※</size>", "<br><br>※1|6※:<br>", "※1|7※ ※1|11※ ※1|21※",
          "<br><br>※1|31※:<br>", "※1|28※"})},
      {"test 4, intro sentence with a tick", 4, 2, t4,
       J({"<size=50>※201|58※</size>", "<br><br>※4|3※:<br>", "※4|5※ ※4|9※", "<br><br>※4|12※:<br>",
          "※4|13※<br><br>", "※4|21※"})},
      {"test 6 without the arc, players 0", 6, 0, t6_noarc,
       J({"<size=50>※201|58※: ※201|35※</size><br>", "※200|35※: ", kNameCode, ".",
          "<br><br>※6|3※:<br>", "※6|5※ ※6|6※", "<br><br>※201|59"})},
      {"test 12 with no tick", 12, 2, t12_none,
       J({"<size=50>※201|58※</size>", "<br><br>※12|5※:<br>", "※12|6※", "<br><br>※12|13※:<br>", "※12|15※"})},
      {"woman's name line", 14, 1, t14,
       J({"<size=50>※201|58※: ※201|51※</size><br>", "※200|13※: ", kNameCode, ".<br><br>※14|3※:<br>",
          "※14|4※ ※14|10※ ※14|14※<br><br>※201|59"}),
       1},
  };
}

TEST(ComposerCodes, WorkedExamplesGiveExactCodes) {
  // The temporary vector lives until the loop ends, so the references into it stay valid.
  for (const Example& e : examples()) {
    EXPECT_EQ(functions_testing::compose(&e.answers, e.test, e.players, "no name", e.gender), e.code)
        << e.what;
  }
}

TEST(ComposerCodes, OutOfRangeTestsAndValuesAddNothing) {
  Answers a{};
  // With all slots at 1 no answer is missing, so the empty result below comes from the test
  // number, and not even the frame is written.
  a.fill(1);
  for (int t : {0, 16, -5}) EXPECT_EQ(functions_testing::compose(&a, t, 1, "x"), "");
  // A slot value no choice lists adds no sentence; ticks need exactly 1.
  Answers odd = with({{57, 9}, {58, 3}, {59, 2}, {60, 2}, {61, 7}, {62, 4}});
  // Both headings stay although the first has no sentence under it: its line break is followed
  // directly by the break before the next heading.
  EXPECT_EQ(functions_testing::compose(&odd, 7, 2, ""),
            J({"<size=50>※201|58※</size>", "<br><br>※7|4※:<br>", "<br><br>※7|9※:<br>", "※7|13※"}));
  // The name goes in as a literal part: shown unchanged, never looked up.
  Answers t14 = with({{138, 1}, {139, 1}, {140, 1}});
  // The name holds the separator and something shaped like a text code. Pasted in raw it would be
  // split and looked up; it must come out whole between the label's colon and the full stop.
  EXPECT_NE(vellmira::languageSet::Resolve(functions_testing::compose(&t14, 14, 1, "A※1|2")).find(": A※1|2."),
            std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Every test, a table of answer arrays, resolved in English

enum class Fill { First, Last, EveryOption, None, Unanswered };

// An answer array for one test as the question screen writes it: single choices take
// answer `value` (clamped to the card), multiple choices tick by `fill`.
Answers fill_test(int test, Fill fill, int value) {
  using namespace vellmira::cards;
  // Starts with all slots at 0, so slots of other tests stay unanswered and the Unanswered fill
  // can return it as it is.
  Answers a{};
  if (fill == Fill::Unanswered) return a;
  for (const Question& q : question_table()) {
    if (q.test != test) continue;
    const Card& c = card_table()[q.card];
    if (!c.multiple) {
      int v = fill == Fill::First ? 1 : fill == Fill::Last ? c.answers : value;
      // Clamping keeps the value on the card: 8 on a card with 4 answers becomes 4, and 0 becomes
      // 1. A value past the last answer would add no sentence and test nothing.
      a[q.slot] = std::min(std::max(v, 1), c.answers);
      continue;
    }
    a[q.slot] = 1;  // answered, nothing ticked
    for (int n = 1; n <= c.answers; ++n) {
      const Answer& ans = c.answer[n - 1];
      // The "none" answer has no tick of its own and leaves the head at 1. If it is the first or
      // last answer, the First or Last fill therefore ticks nothing on that card.
      if (ans.none()) continue;
      bool tick = fill == Fill::EveryOption || (fill == Fill::First && n == 1) ||
                  (fill == Fill::Last && n == c.answers);
      // The tick slot is the head plus 1 plus the option: head 107 with option 2 gives slot 110.
      // The head goes from 1 to 2 as soon as one option is ticked.
      if (tick) a[q.slot + 1 + ans.option] = 1, a[q.slot] = 2;
    }
  }
  return a;
}

// Counts the parts between separators, so n separators give n + 1 parts and an empty code counts
// as 1. The separator takes several bytes; searching on from p + 1 starts inside it, but UTF-8
// cannot match there, so none is counted twice.
int part_count(const std::string& code) {
  int n = 1;
  for (size_t p = code.find("※"); p != std::string::npos; p = code.find("※", p + 1)) ++n;
  return n;
}

// The spacing faults of a resolved reading: two white spaces in a row, a space before a
// closing punctuation mark or a line break, a space after an opening mark or a line break. The
// no-break space that French sets before : ; ! ? is not a fault.
std::string spacing_fault(const std::string& text) {
  static const char* const kBad[] = {"  ",      " .",      " ,",          " ;",      " :",
                                     " !",      " ?",      " )",          " \u00BB", " <br>",
                                     "<br> ",   "( ",      "\u00AB ",     "\u00BF ", "\u00A1 ",
                                     "\u00A0 ", " \u00A0", "\u00A0\u00A0"};
  // Goes by the order of the table, so the fault returned is not necessarily the first one in the
  // text.
  for (const char* bad : kBad) {
    const size_t at = text.find(bad);
    // The excerpt starts up to 40 bytes before the fault and is at most 80 bytes long. The offsets
    // are bytes, so a letter may be cut at its edges; this affects the message alone.
    if (at != std::string::npos)
      return "'" + std::string(bad) + "' in ..." + text.substr(at < 40 ? 0 : at - 40, 80) + "...";
  }
  return {};
}

TEST(ComposerCodes, EveryReadingResolvesInEveryLanguage) {
  // The scene has to be registered under this name before boot asks for it.
  engine::register_scene("composer_texts",
                         [](engine::Object& root) { vellmira::scenes::build_game_object(root); });
  vmtest::Harness h;
  // Stops the test here on failure, since the checks below depend on the texts of the booted
  // scene.
  ASSERT_TRUE(h.boot({.scene = "composer_texts", .app = false}));

  for (int language = 1; language <= 8; ++language) {
    globals::language = language;
    // Loaded after the language is set, so both are in the language under test. They are the texts
    // behind codes 201|58 and 200|22, which open a finished reading and close an unfinished one.
    const std::string summary = vellmira::LoadTextUniv(58), unfinished = vellmira::LoadTextMain(22);
    for (int test = 1; test <= 15; ++test) {
      std::vector<std::pair<std::string, Answers>> cases = {
          {"first", fill_test(test, Fill::First, 0)},
          {"last", fill_test(test, Fill::Last, 0)},
          {"none", fill_test(test, Fill::None, 1)},
          {"unanswered", fill_test(test, Fill::Unanswered, 0)}};
      // Walks the single-choice cards through their answers while all options are ticked. With the
      // four cases above this makes 12 arrays per test, each composed for two player counts and
      // two genders: 48 readings per test and language.
      for (int v = 1; v <= 8; ++v)
        cases.push_back(
            {"every option, answers " + std::to_string(v), fill_test(test, Fill::EveryOption, v)});
      for (auto& [what, answers] : cases) {
        for (int players : {1, 3}) {
          for (int gender : {0, 1}) {
            std::string code = functions_testing::compose(&answers, test, players, "Anna", gender);
            std::string where = "language " + std::to_string(language) + " test " + std::to_string(test) +
                                " " + what + " players " + std::to_string(players);
            // Also checks fill_test itself: each fill but the unanswered one must leave a complete
            // test. The comparison goes by the case's name, so renaming that case breaks it.
            EXPECT_EQ(functions_testing::finished(&answers, test), what == "unanswered" ? 0 : 1) << where;
            // In terms of separators, at most 100 in one code.
            EXPECT_LE(part_count(code), 101) << where;
            std::string text = vellmira::languageSet::Resolve(code);
            EXPECT_EQ(text.find("null"), std::string::npos) << where << "\n" << text;
            EXPECT_EQ(text.find("TODO"), std::string::npos) << where << "\n" << text;
            EXPECT_EQ(spacing_fault(text), "") << where << "\n" << text;
            // The list marker is not text to show: Resolve must have replaced it with the
            // language's own list punctuation.
            EXPECT_EQ(text.find(vellmira::kListJoin), std::string::npos) << where;
            EXPECT_NE(text.find(what == "unanswered" ? unfinished : summary), std::string::npos)
                << where << "\n"
                << text;
          }
        }
      }
    }
  }
}

// Ticked entries of a list after a colon read as one list in each language, the last one
// closing the sentence; the "Player" label takes the woman's form where the language has one.
TEST(ComposerCodes, ListsAndTheNameLineReadAsTheLanguageWrites) {
  engine::register_scene("composer_texts",
                         [](engine::Object& root) { vellmira::scenes::build_game_object(root); });
  vmtest::Harness h;
  ASSERT_TRUE(h.boot({.scene = "composer_texts", .app = false}));
  const Answers marks = fill_test(13, Fill::EveryOption, 1);
  // Every card answered with no tick; the next line then ticks a single topic.
  Answers one = fill_test(13, Fill::None, 1);
  // One tick, slot 110, gives a list of one entry: it must end in a full stop with no list
  // punctuation around it.
  one[106] = 1, one[107] = 2, one[110] = 1;
  struct Case {
    int language;
    // Points at marks or one, which outlive the table.
    const Answers* answers;
    int gender;
    // A fragment to be found in the resolved text, not the whole reading.
    std::string expect;
  };
  // French sets this before a colon and a semicolon, so the expected fragments must carry it; an
  // ordinary space would not match.
  const std::string nb = "\u00A0";
  const Case cases[] = {
      {1, &marks, 1,
       "Player: Anna.<br><br>ADDITIONAL SKILLS:<br>Your Ring of Solomon reveals a natural understanding of people; you "
       "would make a good teacher or counselor. You feel stress, confusion and struggle over these topics: pride and "
       "ambition; duty and being alone; fame and recognition; money and honesty; love and desire; dreams and fears. "
       "You are sensitive to these topics: love and beauty; moods and emotional ups and downs; other people's "
       "feelings; responsibility and loneliness. The star"},
      {1, &one, 0, "over these topics: fame and recognition.<br><br>(Remember"},
      {3, &marks, 1, "Spielerin: Anna."},
      {3, &marks, 0,
       "empfindsam: Liebe und Sch\u00F6nheit; Launen und emotionale H\u00F6hen und Tiefen; die Gef\u00FChle"},
      {4, &marks, 1, "Joueuse" + nb + ": Anna."},
      {4, &marks, 0, "Joueur" + nb + ": Anna."},
      {4, &marks, 0,
       "sujets" + nb + ": l\u2019orgueil et l\u2019ambition" + nb + "; le devoir et la solitude" + nb + "; la"},
      {5, &marks, 1, "Jugadora: Anna."},
      {6, &marks, 1, "Giocatrice: Anna."},
      {7, &marks, 1, "Jogadora: Anna."},
      {8, &marks, 1, "Игрок: Anna."},
      {2, &marks, 1, "Παίκτρια: Anna."},
      {2, &marks, 0, "θέματα: περηφάνια και φιλοδοξία\u00B7 καθήκον και μοναξιά\u00B7 φήμη"},
  };
  for (const Case& c : cases) {
    // Must come before Resolve, which looks the codes up in the current language.
    globals::language = c.language;
    const std::string text = vellmira::languageSet::Resolve(
        functions_testing::compose(c.answers, 13, 1, "Anna", c.gender));
    EXPECT_NE(text.find(c.expect), std::string::npos) << c.language << "\n" << text;
  }
}

}  // namespace
