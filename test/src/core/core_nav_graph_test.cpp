// The navigation-graph table: lookups by item and direction, and the table check that the
// screens' graphs are held to at compile time.
#include <gtest/gtest.h>

#include "src/core/nav_graph.h"

namespace {

namespace nav = vellmira::nav;
using nav::Node;

// 1 <-> 2 across, 2 down to 3; 3 leads out to -1, a target its screen resolves.
constexpr Node kGood[] = {{1, {0, 0, 0, 2}}, {2, {0, 3, 1, 0}}, {3, {2, 0, -1, 0}}};

TEST(NavGraph, LooksUpTheTargetOfEachDirection) {
  const nav::Graph g(kGood);
  struct Case {
    int item, direction, to;
  };
  const Case cases[] = {
      {1, nav::kRight, 2}, {2, nav::kLeft, 1}, {2, nav::kDown, 3}, {3, nav::kUp, 2},
      {3, nav::kLeft, -1}, {1, nav::kUp, 0}, {2, nav::kConfirm, 0}, {2, nav::kBack, 0},
      {2, nav::kNone, 0}, {4, nav::kRight, 0}, {0, nav::kRight, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(g.to(c.item, c.direction), c.to) << c.item << " direction " << c.direction;
}

TEST(NavGraph, TableCheckFindsMissingTargetsAndTwiceListedItems) {
  static_assert(nav::targets_exist(kGood, {-1}));
  EXPECT_FALSE(nav::targets_exist(kGood));  // -1 is not an item and not let through
  constexpr Node kMissing[] = {{1, {0, 5, 0, 0}}, {2, {1, 0, 0, 0}}};
  EXPECT_FALSE(nav::targets_exist(kMissing));
  constexpr Node kTwice[] = {{1, {0, 2, 0, 0}}, {2, {1, 0, 0, 0}}, {1, {0, 0, 0, 2}}};
  EXPECT_FALSE(nav::targets_exist(kTwice));
}

}  // namespace
