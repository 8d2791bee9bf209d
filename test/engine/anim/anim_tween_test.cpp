// Easing curves and tweens: values over time, delays, callbacks, and targets that die.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/object/world.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#include "test/support/harness.h"

namespace {

using engine::Ease;
using engine::Object;

// Checks the easing curves as pure functions, then tweens running in a booted world. The fixture
// gives each tween test a fresh scene holding A, with two components to animate, and B. A test
// starts tweens, advances the harness by whole frames, and compares object state with counters
// bumped in callbacks. One frame is 1/60 s, so a 1 s tween takes 60 frames, and the frame counts
// below follow from that.
TEST(AnimEase, EveryCurveEndsAtZeroAndOneAndHasItsMidpoint) {
  struct Case {
    Ease e;
    float mid;  // value at t = 0.5
  };
  const Case cases[] = {
      {Ease::Linear, 0.5f},       {Ease::InSine, 0.292893f},     {Ease::OutSine, 0.707107f},
      {Ease::InOutSine, 0.5f},    {Ease::InQuad, 0.25f},         {Ease::OutQuad, 0.75f},
      {Ease::InOutQuad, 0.5f},    {Ease::InCubic, 0.125f},       {Ease::OutCubic, 0.875f},
      {Ease::InOutCubic, 0.5f},   {Ease::InQuart, 0.0625f},      {Ease::OutQuart, 0.9375f},
      {Ease::InOutQuart, 0.5f},   {Ease::InQuint, 0.03125f},     {Ease::OutQuint, 0.96875f},
      {Ease::InOutQuint, 0.5f},   {Ease::InExpo, 0.03125f},      {Ease::OutExpo, 0.96875f},
      {Ease::InOutExpo, 0.5f},    {Ease::InCirc, 0.133975f},     {Ease::OutCirc, 0.866025f},
      {Ease::InOutCirc, 0.5f},    {Ease::InBack, -0.0876975f},   {Ease::OutBack, 1.0876975f},
      {Ease::InOutBack, 0.5f},    {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
      {Ease::InOutElastic, 0.5f}, {Ease::InBounce, 0.234375f},   {Ease::OutBounce, 0.765625f},
      {Ease::InOutBounce, 0.5f},
  };
  // InOutBounce has to stay the last enumerator: its value plus one is taken as the number of
  // curves, here 31, so a curve inserted before it without a row stops the test.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(Ease::InOutBounce) + 1);
  for (auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.e));
    // The ends are compared exactly, the midpoint only nearly. InExpo is 2^-5 = 0.03125 at 0.5,
    // and the same power at 0 would give 2^-10, about 0.001, so the ends have to be pinned.
    EXPECT_EQ(engine::ease(c.e, 0.f), 0.f);
    EXPECT_EQ(engine::ease(c.e, 1.f), 1.f);
    EXPECT_NEAR(engine::ease(c.e, 0.5f), c.mid, 1e-5);
    // Outside 0..1 (and NaN) the curve holds its ends.
    EXPECT_EQ(engine::ease(c.e, -0.2f), 0.f);
    EXPECT_EQ(engine::ease(c.e, 1.7f), 1.f);
    EXPECT_EQ(engine::ease(c.e, std::nanf("")), 0.f);
  }
}

class AnimTween : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::register_scene("t", [](Object& root) {
      auto* a = root.add_child("A");
      a->add<engine::CanvasGroup>();
      a->add<engine::Image>();
      root.add_child("B");
    });
    // The scene must be registered before boot names it, and the objects can be looked up only
    // afterwards.
    h.boot({.scene = "t", .app = false});
    a = engine::find("A");
    b = engine::find("B");
  }
  vmtest::Harness h;
  // Borrowed from the scene: once a test destroys the object and runs a frame, the pointer must
  // not be used.
  Object* a = nullptr;
  Object* b = nullptr;
};

TEST_F(AnimTween, MovesOverItsDurationWithStepAndCompletionCallbacks) {
  int steps = 0, done = 0;
  long done_frame = -1;
  engine::tween_move(a, {100, -50}, 1.f)
      .ease(Ease::Linear)
      .on_update_values([&](const engine::TweenValues&) { ++steps; })
      .on_complete([&] { ++done, done_frame = engine::frame_count(); });
  h.frames(30);
  EXPECT_NEAR(a->rect().anchored_position.x, 50, 1e-3);
  EXPECT_NEAR(a->rect().anchored_position.y, -25, 1e-3);
  h.frames(30);
  // Compared exactly: the last step has to land on the target itself, without rounding error.
  EXPECT_EQ(a->rect().anchored_position, engine::Vec2(100, -50));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(done_frame, 60);
  EXPECT_EQ(steps, 60);
  h.frames(5);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(engine::tween_count(), 0u);
}

TEST_F(AnimTween, DelayedTweenStartsFromTheValueItFindsWhenItBegins) {
  int steps = 0;
  engine::tween_scale(a, {2, 2, 1}, 0.5f).delay(0.5f).on_update([&](float) { ++steps; });
  h.frames(15);
  a->rect().scale = {4, 4, 1};  // changed during the delay
  h.frames(14);
  EXPECT_EQ(steps, 0);
  h.frames(1);   // the delay is over: the tween begins at its start value
  h.frames(15);  // half-way from 4 to 2
  // 15 of 30 frames: 4 + (2 - 4) * 0.5 = 3. A start value taken when the tween was created would
  // miss the 4.
  EXPECT_NEAR(a->rect().scale.x, 3, 1e-3);
  h.frames(15);
  EXPECT_EQ(a->rect().scale.x, 2);
}

TEST_F(AnimTween, TargetDestroyedMidwayEndsQuietly) {
  int steps = 0, done = 0;
  engine::tween_rotate(a, 90, 1.f).on_update([&](float) { ++steps; }).on_complete([&] { ++done; });
  auto* g = a->get<engine::CanvasGroup>();
  engine::tween_alpha(g, 0, 1.f).on_complete([&] { ++done; });
  h.frames(20);
  EXPECT_EQ(engine::tween_count(), 2u);
  engine::destroy(a);
  h.frames(1);  // this frame's step still ran before the destroy
  int steps_then = steps;
  // Only 39 of the tweens' 60 frames were left, so a completion that was merely late would show up
  // here.
  h.frames(60);
  EXPECT_EQ(steps, steps_then);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(engine::tween_count(), 0u);
}

TEST_F(AnimTween, OwnerGuardStopsCallbacksOfATweenOnAnotherObject) {
  struct Owner : engine::Behaviour {};
  auto* owner = b->add<Owner>();
  int done = 0;
  // A outlives this tween, so only the owner on B can end it.
  engine::tween_move(a, {10, 10}, 0.5f).owner(owner).on_complete([&] { ++done; });
  float seen = -1;
  engine::tween_value(owner, 0, 1, 0.5f, [&](float v) { seen = v; });
  h.frames(10);
  engine::destroy(b);
  h.frames(1);  // the frame of the destroy still steps the tweens
  float seen_then = seen;
  h.frames(60);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(seen, seen_then);
}

TEST_F(AnimTween, ComponentTweensCancelAndRealTime) {
  auto* img = a->get<engine::Image>();
  img->color = {1, 1, 1, 1};
  engine::tween_color(img, engine::Color(0, 0, 0, 0.5f), 0.5f).ease(Ease::InOutSine);
  h.frames(30);
  EXPECT_EQ(img->color, engine::Color(0, 0, 0, 0.5f));

  engine::tween_fade(img, 1, 1.f);
  auto ref = engine::tween_move(a, {5, 5}, 1.f);
  h.frames(10);
  // The fade is 10 frames into 60, so if it survived, alpha would keep rising in the next 10.
  engine::tween_cancel_all(a);  // the object's and its components' tweens
  EXPECT_FALSE(ref.running());
  float alpha = img->color.a;
  h.frames(10);
  EXPECT_EQ(img->color.a, alpha);

  engine::clock().time_scale = 0;
  float v = 0;
  // With the time scale at 0 only unscaled time can move this tween; 30 frames cover its 0.5 s. It
  // has no target object.
  engine::tween_value(nullptr, 0, 1, 0.5f, [&](float x) { v = x; }).real_time();
  h.frames(30);
  EXPECT_EQ(v, 1);
}

TEST_F(AnimTween, CompletionCallbackMayStartAndDestroy) {
  int second = 0;
  engine::tween_move(a, {1, 1}, 0.1f).on_complete([&] {
    engine::tween_move(b, {9, 9}, 0.1f).on_complete([&] { ++second; });
    // Destroys the target of the tween whose callback is running, just after adding a new tween,
    // so stepping must tolerate both.
    engine::destroy(a);
  });
  // Each tween needs about 6 frames, one after the other, so 20 leave room for both.
  h.frames(20);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(b->rect().anchored_position, engine::Vec2(9, 9));
  EXPECT_EQ(engine::find("A"), nullptr);
}

}  // namespace
