#pragma once
// The reading tables: which slots make a test finished, and the body of each test's reading
// as a list of steps (heading, choice, blank, tick, spaced tick, list tick, item, literal,
// group). Blanks and the spaces of ticks ask for a space between two sentences; the composer
// writes it only where a sentence follows another one in the same paragraph.
#include <functional>
#include <string>
#include <vector>

#include "src/core/globals.h"

namespace vellmira::readings {

inline constexpr int kTests = 15;

struct Step {
  // ListTick: a tick whose item is an entry of the list that a lead-in ending in a colon
  // opens; entries that follow one another are joined as a list, not as sentences.
  enum Kind { Heading, Choice, Blank, Tick, SpacedTick, ListTick, Item, Literal, Group };
  Kind kind = Blank;
  int slot = 0;            // choice, ticks: the slot read
  int item = 0;            // heading, ticks, item: the test's item appended
  std::vector<int> items;  // choice: the item for values 1..n (0 = nothing)
  std::string text;        // literal: the markup appended (line breaks, a colon)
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
