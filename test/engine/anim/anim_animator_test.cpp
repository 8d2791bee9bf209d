// Animator: trigger latching and reset, integer and exit-time transitions, any-state priority, tags per
// layer, keyframe tracks on the subtree and events at clip times.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/object/world.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#include "test/support/harness.h"

namespace {

using engine::AnimCondition;
using engine::Animator;
using engine::clip;
using engine::int_equals;
using engine::Object;
using engine::trigger;

class AnimAnimator : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::register_scene("a", [](Object& root) {
      auto* card = root.add_child("Card");
      card->add_child("Face")->add<engine::Image>();
    });
    h.boot({.scene = "a", .app = false});
    card = engine::find("Card");
  }
  vmtest::Harness h;
  Object* card = nullptr;
};

// idle --comein--> shown --leave--> gone; any state --reset--> idle
Animator* card_animator(Object* card, std::shared_ptr<engine::AnimClip> comein = clip("comein", 0.5f)) {
  auto* a = card->add<Animator>();
  a->animate = false;  // built first, then stepped
  auto& l = a->add_layer();
  int idle = a->add_state(l, "idle", clip("idle", 1, {}, {}, true), "Idle");
  int shown = a->add_state(l, "shown", comein, "Shown");
  int gone = a->add_state(l, "gone", clip("leave", 0.25f), "Gone");
  a->add_transition(l, idle, shown, {trigger("comein")});
  a->add_transition(l, shown, gone, {trigger("leave")});
  a->add_transition(l, -1, idle, {trigger("reset")});
  a->play("idle");
  a->animate = true;
  return a;
}

TEST_F(AnimAnimator, TriggerWaitsUntilItsLayerTakesATriggerTransition) {
  auto* a = card_animator(card);
  a->set_trigger("leave");  // no transition from idle uses it: it waits
  h.frames(3);
  EXPECT_EQ(a->current_tag(), "Idle");
  EXPECT_TRUE(a->trigger_set("leave"));
  a->set_trigger("comein");
  h.frames(1);
  EXPECT_EQ(a->current_state(), "shown");
  // The leftover "leave" was reset with "comein": it cannot cut the come-in short.
  EXPECT_FALSE(a->trigger_set("comein"));
  EXPECT_FALSE(a->trigger_set("leave"));
  h.frames(5);
  EXPECT_EQ(a->current_tag(), "Shown");

  a->set_trigger("reset");
  a->set_trigger("comein");
  a->reset_trigger("comein");
  h.frames(2);
  EXPECT_EQ(a->current_state(), "idle");
  EXPECT_FALSE(a->trigger_set("reset"));
}

TEST_F(AnimAnimator, AnyStateTransitionsComeFirst) {
  auto* a = card_animator(card);
  a->play("shown");
  a->set_trigger("leave");
  a->set_trigger("reset");
  h.frames(1);
  EXPECT_EQ(a->current_state(), "idle");  // reset (any state) won and took "leave" with it
  EXPECT_FALSE(a->trigger_set("reset"));
  EXPECT_FALSE(a->trigger_set("leave"));
  // An any-state transition does not re-enter its own target.
  a->set_trigger("reset");
  h.frames(1);
  EXPECT_EQ(a->current_state(), "idle");
  EXPECT_TRUE(a->trigger_set("reset"));
}

// coming --exit time--> in --leave--> leaving, and coming --leave--> leaving listed after the
// exit: a "leave" set in the frame the come-in ends is not lost to the exit transition.
TEST_F(AnimAnimator, TriggerSetAsAClipEndsFiresFromTheNextState) {
  auto* a = card->add<Animator>();
  auto& l = a->add_layer();
  int coming = a->add_state(l, "coming", clip("coming", 0.5f));
  int in = a->add_state(l, "in");
  int leaving = a->add_state(l, "leaving", clip("leaving", 0.25f));
  a->add_transition(l, coming, in, {}, true);
  a->add_transition(l, coming, leaving, {trigger("leave")});
  a->add_transition(l, in, leaving, {trigger("leave")});
  a->play("coming");
  h.frames(30);  // the clip has reached its end; its exit is due on the next step
  ASSERT_EQ(a->current_state(), "coming");
  a->set_trigger("leave");
  h.frames(1);
  EXPECT_EQ(a->current_state(), "in");
  EXPECT_TRUE(a->trigger_set("leave"));
  h.frames(1);
  EXPECT_EQ(a->current_state(), "leaving");
  EXPECT_FALSE(a->trigger_set("leave"));
}

TEST_F(AnimAnimator, IntegerConditionsExitTimeAndTagsPerLayer) {
  auto* a = card->add<Animator>();
  auto& base = a->add_layer("Base");
  int s0 = a->add_state(base, "zero", nullptr, "Z");
  int s1 = a->add_state(base, "one", clip("one", 0.5f, {}, {}, true), "O");
  int s2 = a->add_state(base, "after", nullptr, "A");
  a->add_transition(base, s0, s1, {int_equals("mode", 1)});
  a->add_transition(base, s1, s2, {}, /*exit_time=*/true);  // after one pass of the loop
  auto& top = a->add_layer("Top");
  a->add_state(top, "t0", nullptr, "T0");
  int t1 = a->add_state(top, "t1", nullptr, "T1");
  a->add_transition(top, -1, t1, {{AnimCondition::Kind::IntGreater, "mode", 5}});
  a->play("zero");
  a->play("t0", 1);

  a->set_integer("mode", 2);
  h.frames(2);
  EXPECT_EQ(a->current_tag(0), "Z");
  a->set_integer("mode", 1);
  h.frames(1);
  EXPECT_EQ(a->current_tag(0), "O");
  h.frames(29);  // 0.5 s into the looping clip: one pass done
  EXPECT_EQ(a->current_tag(0), "O");
  h.frames(1);
  EXPECT_EQ(a->current_tag(0), "A");
  EXPECT_EQ(a->current_tag(1), "T0");
  a->set_integer("mode", 6);
  h.frames(1);
  EXPECT_EQ(a->current_tag(1), "T1");
  EXPECT_TRUE(a->is_tag(1, "T1"));
  EXPECT_EQ(a->current_tag(7), "");  // no such layer
}

TEST_F(AnimAnimator, EventsFireAtTheirTimesOnceAndAtTheEnd) {
  std::vector<std::string> fired;
  auto c = clip("comein", 0.5f);
  c->events = {{0.f, "AtStart"}, {0.25f, "Middle"}, {0.5f, "FinishComingIn"}};
  auto* a = card_animator(card, c);
  for (auto name : {"AtStart", "Middle", "FinishComingIn"})
    a->bind_event(name, [&fired, name] {
      fired.push_back(name + std::string("@") + std::to_string(engine::frame_count()));
    });
  a->set_trigger("comein");
  EXPECT_TRUE(fired.empty());
  h.frames(1);  // transition and first step (0 .. 1/60 s): the event at 0 fires here
  EXPECT_EQ(fired, (std::vector<std::string>{"AtStart@1"}));
  h.frames(60);
  EXPECT_EQ(fired, (std::vector<std::string>{"AtStart@1", "Middle@15", "FinishComingIn@30"}));
}

TEST_F(AnimAnimator, EventThatDestroysItsAnimatorStopsCleanly) {
  auto c = clip("comein", 0.2f);
  c->events = {{0.1f, "Kill"}, {0.2f, "Late"}};
  auto* a = card_animator(card, c);
  int late = 0;
  a->bind_event("Kill", [this] { engine::destroy(card); });
  a->bind_event("Late", [&] { ++late; });
  a->set_trigger("comein");
  h.frames(30);
  EXPECT_EQ(late, 0);
  EXPECT_EQ(engine::find("Card"), nullptr);
}

struct Listener : engine::Behaviour {
  static inline int calls = 0;
  void Hear() { ++calls; }
};

TEST_F(AnimAnimator, EventBoundToAMethodCallsItOnlyWhileItsTargetLives) {
  auto c = clip("comein", 0.2f);
  c->events = {{0.1f, "Hear"}};
  auto* a = card_animator(card, c);
  Object* other = card->add_child("Listener");
  Listener::calls = 0;
  a->bind_event("Hear", other->add<Listener>(), &Listener::Hear);
  a->set_trigger("comein");
  h.frames(30);
  EXPECT_EQ(Listener::calls, 1);
  engine::destroy(other);
  h.frames(1);
  ASSERT_EQ(engine::find("Listener"), nullptr);
  a->set_trigger("reset");
  h.frames(1);
  a->set_trigger("comein");
  h.frames(30);  // the event comes again with its target gone: nothing is called
  EXPECT_EQ(a->current_state(), "shown");
  EXPECT_EQ(Listener::calls, 1);
}

TEST_F(AnimAnimator, TracksWriteTheSubtreeAndFollowItsChanges) {
  auto c = clip("comein", 1.f);
  c->tracks.push_back(engine::track_pos_x("", {{0, 0}, {1, 100}}));
  c->tracks.push_back(engine::track_image_alpha("Face", {{0, 0}, {1, 1}}));
  c->tracks.push_back(engine::track_active("Badge", {{0, 0}, {0.5f, 1}}));
  card->add_child("Badge");
  auto* a = card_animator(card, c);
  a->set_trigger("comein");
  h.frames(30);
  EXPECT_NEAR(card->rect().anchored_position.x, 50, 0.5);
  EXPECT_NEAR(card->child("Face")->get<engine::Image>()->color.a, 0.5, 0.01);
  EXPECT_TRUE(card->child("Badge")->active_self());

  // The face is replaced by a new object of the same name: the track follows.
  engine::destroy(card->child("Face"));
  h.frames(1);
  card->add_child("Face")->add<engine::Image>()->color.a = 0;
  h.frames(1);
  EXPECT_GT(card->child("Face")->get<engine::Image>()->color.a, 0.5f);
  h.frames(60);
  EXPECT_EQ(card->rect().anchored_position.x, 100);
}

TEST_F(AnimAnimator, InactiveAnimatorDoesNotStep) {
  auto* a = card_animator(card);
  card->set_active(false);
  a->set_trigger("comein");
  h.frames(3);
  EXPECT_EQ(a->current_state(), "idle");
  card->set_active(true);
  h.frames(1);
  EXPECT_EQ(a->current_state(), "shown");
}

}  // namespace
