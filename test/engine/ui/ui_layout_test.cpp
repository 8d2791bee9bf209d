// Rect layout: sizes and placements flow from the canvas down through every ancestor, and a
// query made after an ancestor changed sees the change.
#include <cmath>

#include "test/support/ui_test_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class UiLayout : public UiFixture {};

void expect_near(Vec2 got, Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
}

TEST_F(UiLayout, StretchedChildFollowsItsAncestorsAfterItWasLaidOut) {
  Object *panel = nullptr, *inner = nullptr, *leaf = nullptr;
  load([&](Object& c) {
    panel = c.add_child("panel");
    panel->rect().set_size(800, 400);
    inner = panel->add_child("inner");
    inner->rect().stretch();
    inner->rect().size_delta = {-100, -100};  // 50 in from each side
    leaf = inner->add_child("leaf");
    leaf->rect().set_anchors({0, 0}, {0.5f, 1});
    leaf->rect().size_delta = {0, 0};
  });
  expect_near(ui::rect_size(*leaf), {350, 300});
  expect_near(ui::canvas_corners(*leaf)[0], {960 - 350, 540 - 150});

  // The panel grows and moves: its grandchild's size and place follow at once.
  panel->rect().set_size(1000, 600);
  panel->rect().anchored_position = {100, 0};
  expect_near(ui::rect_size(*leaf), {450, 500});
  auto cc = ui::canvas_corners(*leaf);
  expect_near(cc[0], {1060 - 450, 540 - 250});
  expect_near(cc[2], {1060, 540 + 250});
  EXPECT_TRUE(ui::contains(*leaf, {1060 - 10, 540}));
  EXPECT_FALSE(ui::contains(*leaf, {1060 + 10, 540}));

  // A new screen size changes the canvas the top-level rects stretch over.
  ui::set_screen_size(1440, 1080);
  expect_near(ui::rect_size(*panel->parent()), {1920, 1440});
  expect_near(ui::canvas_center(*leaf), {960 + 100 - 225, 720});
  ui::set_screen_size(1920, 1080);
}

TEST_F(UiLayout, DeepChainsCompose) {
  // Deeper than any usual screen: each level steps 10 right of its parent's pivot, and the
  // middle one turns the rest a quarter turn, so the steps below it go up.
  constexpr int kLevels = 50;
  Object* leaf = nullptr;
  load([&](Object& c) {
    Object* o = &c;
    for (int i = 0; i < kLevels; ++i) {
      o = o->add_child("level");
      o->rect().set_size(20, 20);
      o->rect().anchored_position = {10, 0};
      if (i == kLevels / 2) o->rect().rotation = 90;
    }
    leaf = o;
  });
  const float before = 10.f * (kLevels / 2 + 1), after = 10.f * (kLevels - kLevels / 2 - 1);
  expect_near(ui::world_position(*leaf), {960 + before, 540 + after});
  expect_near(ui::canvas_center(*leaf), {960 + before, 540 + after});

  // A step below the turn is turned too; moving the top level moves the leaf as it is; setting
  // the leaf's world position lands there.
  leaf->parent()->parent()->rect().anchored_position = {10, 5};
  expect_near(ui::world_position(*leaf), {960 + before - 5, 540 + after});
  Object* top = leaf;
  while (top->parent()->parent()->parent()) top = top->parent();
  top->rect().anchored_position = {10, 7};
  expect_near(ui::world_position(*leaf), {960 + before - 5, 540 + after + 7});
  ui::set_world_position(*leaf, {100, 200});
  expect_near(ui::world_position(*leaf), {100, 200});
}

}  // namespace
