// The navigation-graph table: lookups by item and direction, the rows, columns and rings, and
// the table check that the screens' graphs are held to at compile time.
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
      {1, nav::kRight, 2}, {2, nav::kLeft, 1},  {2, nav::kDown, 3},    {3, nav::kUp, 2},
      {3, nav::kLeft, -1}, {1, nav::kUp, 0},    {2, nav::kConfirm, 0}, {2, nav::kBack, 0},
      {2, nav::kNone, 0},  {4, nav::kRight, 0}, {0, nav::kRight, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(g.to(c.item, c.direction), c.to) << c.item << " direction " << c.direction;
}

TEST(NavGraph, LinesStepThroughTheirItemsInOrder) {
  constexpr auto kRow = nav::row({3, 1, 2});
  constexpr auto kColumn = nav::column({3, 1, 2});
  constexpr auto kRing = nav::ring({3, 1, 2});
  static_assert(nav::targets_exist(kRow) && nav::targets_exist(kColumn) && nav::targets_exist(kRing));
  struct Case {
    nav::Graph g;
    int item, direction, to;
  };
  const Case cases[] = {
      {kRow, 3, nav::kRight, 1},    {kRow, 1, nav::kLeft, 3},  {kRow, 3, nav::kLeft, 0},
      {kRow, 2, nav::kRight, 0},    {kRow, 1, nav::kUp, 0},    {kColumn, 3, nav::kDown, 1},
      {kColumn, 2, nav::kUp, 1},    {kColumn, 3, nav::kUp, 0}, {kColumn, 2, nav::kDown, 0},
      {kColumn, 1, nav::kRight, 0}, {kRing, 3, nav::kLeft, 2}, {kRing, 2, nav::kRight, 3},
      {kRing, 1, nav::kRight, 2},   {kRing, 1, nav::kDown, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.g.to(c.item, c.direction), c.to) << c.item << " direction " << c.direction;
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
