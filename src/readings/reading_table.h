#pragma once
// The reading tables: which slots make a test finished, and the body of each test's reading
// as a list of steps (heading, choice, blank, tick, spaced tick, item, literal, group).
#include <functional>
#include <string>
#include <vector>

#include "src/core/globals.h"

namespace vellmira::readings {

inline constexpr int kTests = 15;

struct Step {
  enum Kind { Heading, Choice, Blank, Tick, SpacedTick, Item, Literal, Group };
  Kind kind = Blank;
  int slot = 0;            // choice, tick, spaced tick: the slot read
  int item = 0;            // heading, tick, spaced tick, item: the test's item appended
  std::vector<int> items;  // choice: the item for values 1..n (0 = nothing)
  std::string suffix;      // choice, item: literal appended after the item; literal: the text
  // Group: when any of `slots` holds `value`, the next `inner` steps run; otherwise the
  // `otherwise` steps after them.
  std::vector<int> slots;
  int value = 1;
  size_t inner = 0;
  size_t otherwise = 0;
};

struct Body {
  std::vector<Step> steps;
  // Test 13: a hand without any marks replaces the body (and drops the close).
  std::function<bool(const globals::Answers*)> no_marks;
  std::vector<Step> no_marks_steps;
};

// The slots that must all be above 0 for test 1..15 to be finished; nullptr otherwise.
const std::vector<int>* finish_row(int test);
// The body of test 1..15 (callers check the range).
const Body& body(int test);

}  // namespace vellmira::readings
