/*
 * Builds the two fixed tables behind the readings: the slots that make a test finished, and the
 * list of steps from which a test's reading is composed. Small builder functions make single
 * steps, and build_bodies strings them into one Body per test, partly in one literal and partly by
 * pushing runs of ticks afterwards. Groups refer to the steps behind them by count alone, so the
 * order in which steps are added is part of the data. Tests are numbered from 1 outside and from 0
 * in the arrays; finish_row and body do the conversion.
 */
#include "src/readings/reading_table.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace vellmira::readings {

namespace {

// ---- Step builders ----
Step heading(int item) { return {.kind = Step::Heading, .item = item}; }
// The position in `items` stands for the answer: with {7, 8, 9, 10}, value 1 gives item 7 and
// value 4 gives item 10. Reordering the list changes which answer gets which sentence.
Step choice(int slot, std::vector<int> items) {
  return {.kind = Step::Choice, .slot = slot, .items = std::move(items)};
}
Step blank() { return {.kind = Step::Blank}; }
Step tick(int slot, int item) { return {.kind = Step::Tick, .slot = slot, .item = item}; }
// Reads slot and item as tick does; only the kind differs, so the composer can treat the space
// around the sentence differently.
Step spaced(int slot, int item) { return {.kind = Step::SpacedTick, .slot = slot, .item = item}; }
Step item(int item) { return {.kind = Step::Item, .item = item}; }
Step literal(std::string text) { return {.kind = Step::Literal, .text = std::move(text)}; }
// `inner` and `otherwise` count steps in the finished list, including those pushed after the
// literal. The `otherwise` steps come directly behind the inner ones: group({146, 147, 148}, 3, 2)
// covers three ticks, then the two steps used when none of these slots holds 1. Adding or removing
// a step inside a group means changing its count as well.
Step group(std::vector<int> slots, size_t inner, size_t otherwise = 0, int value = 1) {
  return {.kind = Step::Group, .slots = std::move(slots), .value = value, .inner = inner, .otherwise = otherwise};
}
// Both ends are included: range(29, 32) gives 29, 30, 31, 32. A `last` below `first` gives an
// empty list.
std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int s = first; s <= last; ++s) v.push_back(s);
  return v;
}
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}
// Ticks slot -> item for consecutive slots and items.
void ticks(std::vector<Step>& steps, int first_slot, int last_slot, int first_item) {
  // Slot and item advance together, so both runs must be free of gaps: slots 3 to 6 with first
  // item 23 give 3 -> 23, 4 -> 24, 5 -> 25 and 6 -> 26. Where a slot is skipped, a second call is
  // needed.
  for (int s = first_slot; s <= last_slot; ++s)
    steps.push_back(tick(s, first_item + s - first_slot));
}
// The same as entries of the list that the step before them opens.
void list_ticks(std::vector<Step>& steps, int first_slot, int last_slot, int first_item) {
  for (int s = first_slot; s <= last_slot; ++s)
    steps.push_back({.kind = Step::ListTick, .slot = s, .item = first_item + s - first_slot});
}

// ---- Finished rows ----
const std::array<std::vector<int>, kTests> kFinishRows = {{
    {0, 1, 2, 7, 12, 13},
    {16, 17, 18, 19, 20},
    {25, 26, 27, 28},
    {33, 34, 35, 42},
    {47, 48, 49},
    {54, 55, 56},
    {57, 58, 59, 62},
    {63, 64, 65, 66, 67, 68, 69, 74},
    {75, 76, 80, 81, 82},
    {83, 84, 85, 86, 87},
    {88, 89, 90, 91},
    {92, 96, 97, 98, 103},
    {106, 107, 114, 119, 124, 130},
    {138, 139, 140},
    {141, 142, 143, 144, 145, 149, 153, 154},
}};

// ---- Bodies ----
std::array<Body, kTests> build_bodies() {
  std::array<Body, kTests> b;

  // 1 Heart Line
  b[0].steps = {heading(6),
                choice(0, {7, 8, 9, 10}),
                blank(),
                choice(1, {11, 12, 13, 14, 15, 16}),
                blank(),
                choice(12, {17, 18, 19, 20}),
                spaced(14, 21),
                spaced(15, 22),
                group({3, 4, 5, 6, 8, 9, 10, 11}, 9),
                heading(31)};
  // These eight ticks complete the group opened above: its count of 9 is heading 31 plus slots 3
  // to 6 and 8 to 11. They must stay the next steps pushed. Slot 7 is left out because the group
  // does not cover it; it belongs to the finish row instead.
  ticks(b[0].steps, 3, 6, 23);
  ticks(b[0].steps, 8, 11, 27);

  // 2 Head Line
  b[1].steps = {heading(5),     choice(16, {6, 7, 8, 9, 10, 11}),
                blank(),        choice(17, {12, 13, 14, 15}),
                heading(16),    choice(18, {17, 18}),
                blank(),        choice(19, {19, 20, 21, 22}),
                spaced(21, 23), spaced(22, 24),
                spaced(23, 25), spaced(24, 26)};

  // 3 Life Line
  b[2].steps = {
      heading(4),           choice(25, {5, 6}),      blank(),    choice(26, {7, 8, 9}), blank(),
      choice(27, {10, 11}), group(range(29, 32), 5), heading(12)};
  // Four ticks with items 13 to 16, which together with heading 12 make up the group's 5 steps.
  ticks(b[2].steps, 29, 32, 13);

  // 4 Saturn Line
  b[3].steps = {heading(3),
                choice(33, {4, 5, 6, 7, 8}),
                blank(),
                choice(34, {9, 10, 11}),
                group(join({range(36, 41), range(43, 46)}), 13),
                heading(12),
                item(13),
                literal("<br><br>")};
  // The group's 13 steps are the heading, the item and the line breaks, then six ticks here and
  // four in the next call. Slot 42 lies between the two runs and is a finish slot, so the items go
  // on at 20 without it.
  ticks(b[3].steps, 36, 41, 14);
  ticks(b[3].steps, 43, 46, 20);

  // 5 Apollo Line
  b[4].steps = {
      heading(3), choice(47, {4, 5, 6}), blank(), choice(48, {7, 8, 9}), group(range(50, 53), 5),
      heading(10)};
  // Items 11 to 14; with heading 10 they fill the group's 5 steps.
  ticks(b[4].steps, 50, 53, 11);

  // 6 Mercury Line: the arc sentence when slot 56 holds 2
  b[5].steps = {heading(3),           choice(54, {4, 5}),  blank(), choice(55, {6, 7}),
                group({56}, 2, 0, 2), literal("<br><br>"), item(8)};

  // 7 General
  b[6].steps = {heading(4), choice(57, {5, 6}),           blank(),        choice(58, {7, 8}),
                heading(9), choice(62, {10, 11, 12, 13}), spaced(60, 14), spaced(61, 15)};

  // 8 Thumb
  b[7].steps = {heading(8),  choice(63, {9, 10, 11}),  blank(), choice(64, {12, 13, 14}),
                blank(),     choice(65, {15, 16, 17}), blank(), choice(66, {18, 19, 20}),
                heading(21), choice(67, {22, 23}),     blank(), choice(68, {24, 25, 26, 27}),
                blank()};
  // Pushed before the last choice so that these optional sentences, items 28 to 31, stand between
  // the blank and the sentence for slot 74.
  ticks(b[7].steps, 70, 73, 28);
  b[7].steps.push_back(choice(74, {32, 33, 34}));

  // 9 Jupiter
  b[8].steps = {heading(5), choice(75, {6, 7, 8}),        blank(),     choice(80, {9, 10, 11, 12}),
                blank(),    choice(81, {13, 14, 15, 16}), heading(17), choice(82, {18, 19}),
                blank()};
  ticks(b[8].steps, 77, 79, 20);

  // 10 Saturn
  b[9].steps = {heading(5), choice(83, {6, 7}),           blank(),     choice(84, {8, 9}),
                blank(),    choice(85, {10, 11, 12, 13}), heading(14), choice(86, {15, 16}),
                blank(),    choice(87, {17, 18})};

  // 11 Apollo
  b[10].steps = {heading(4), choice(88, {5, 6}),  blank(), choice(89, {7, 8}),
                 blank(),    choice(90, {9, 10}), blank(), choice(91, {11, 12})};

  // 12 Mercury: the option slots spread over both sections
  b[11].steps = {heading(5),   choice(97, {6, 7}),   blank(),       tick(99, 8),
                 tick(100, 9), tick(101, 10),        tick(104, 11), tick(95, 12),
                 heading(13),  choice(96, {14, 15}), blank(),       tick(93, 16),
                 tick(94, 17), tick(105, 18),        tick(102, 19)};

  // 13 Gifts & Marks: one paragraph, two lists after their lead-ins; a hand without marks has
  // its own form
  b[12].steps = {heading(6), choice(106, {8, 9, 10}), blank(), group(range(108, 113), 8), item(11),
                 blank()};
  // Items 12 to 17 as list entries. The group's 8 steps are the lead-in item 11, a blank and these
  // six, so the lead-in appears only when at least one entry does.
  list_ticks(b[12].steps, 108, 113, 12);
  // The second list works the same way: 6 steps are item 18, the blank and the four entries pushed
  // next, items 19 to 22. It has to follow the first list completely, or the first group's count
  // would take in its steps.
  for (const Step& s : {group(range(115, 118), 6), item(18), blank()}) b[12].steps.push_back(s);
  list_ticks(b[12].steps, 115, 118, 19);
  ticks(b[12].steps, 120, 123, 23);
  // The pairs are written out because the slots do not rise with the items: item 29 belongs to
  // slot 129 and item 31 to slot 127.
  for (auto [s, i] :
       std::initializer_list<std::pair<int, int>>{{125, 27}, {126, 28}, {129, 29}, {128, 30}, {127, 31}})
    b[12].steps.push_back(tick(s, i));
  ticks(b[12].steps, 131, 137, 32);
  b[12].no_marks_steps = {heading(6), item(7)};
  // The slot list is captured by value, since the function is kept in the table and called long
  // after build_bodies has returned. It must name the same option slots as the ticks above; a slot
  // missing here would let the short form replace a reading that has a sentence to show.
  b[12].no_marks = [options = join({range(108, 113), range(115, 118), range(120, 123),
                                    range(125, 129), range(131, 137)})](const globals::Answers* a) {
    // Value 4 of slot 106 has no item in the choice above, which stops at 3. Even then a single
    // option slot holding 1 keeps the normal body.
    if (!a || (*a)[106] != 4) return false;
    for (int s : options)
      if ((*a)[s] == 1) return false;
    return true;
  };

  // 14 Hand Shapes
  b[13].steps = {heading(3), choice(138, {4, 5, 6, 7, 8, 9}),
                 blank(),    choice(139, {10, 11, 12, 13}),
                 blank(),    choice(140, {14, 15, 16, 17, 18})};

  // 15 Compatibility: the user's sentences odd items, the mate's even items
  b[14].steps = {literal("<br><br>"),
                 item(8),
                 literal(":"),
                 heading(9),
                 choice(141, {10, 12, 14}),
                 blank(),
                 choice(142, {11, 13, 15}),
                 heading(16),
                 choice(143, {17, 19, 21, 23, 25, 27}),
                 blank(),
                 choice(144, {18, 20, 22, 24, 26, 28}),
                 heading(29),
                 group({146, 147, 148}, 3, 2),
                 tick(146, 32),
                 tick(147, 34),
                 tick(148, 36),
                 item(30),
                 blank(),
                 group({150, 151, 152}, 3, 2),
                 tick(150, 33),
                 tick(151, 35),
                 tick(152, 37),
                 item(31),
                 blank(),
                 heading(38),
                 choice(153, {39, 41, 43, 45, 47, 49}),
                 blank(),
                 choice(154, {40, 42, 44, 46, 48, 50})};
  return b;
}

// Built on the first call and kept for the rest of the program, so references handed out by body
// stay valid.
const std::array<Body, kTests>& bodies() {
  static const std::array<Body, kTests> b = build_bodies();
  return b;
}

}  // namespace

// Test 1 reads row 0, so slots 0, 1, 2, 7, 12 and 13 decide it. Optional slots such as 14 and 15
// are absent from the row and do not hold a test back.
const std::vector<int>* finish_row(int test) {
  if (test < 1 || test > kTests) return nullptr;
  return &kFinishRows[test - 1];
}

// Does not check the range, unlike finish_row: test must be 1 to 15 before the call.
const Body& body(int test) { return bodies()[test - 1]; }

}  // namespace vellmira::readings
