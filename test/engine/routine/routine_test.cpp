// Timed routines and delayed calls: first step synchronous, waits in game and real time,
// frames, conditions and scene loads, and cancellation with the owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/object/world.h"
#include "engine/routine/routine.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "test/support/harness.h"

namespace {

using engine::Object;

struct Runner : engine::Behaviour {
  std::vector<std::string> log;
  bool flag = false;

  engine::Routine steps() {
    log.push_back("first");
    co_await engine::next_frame();
    log.push_back("frame " + std::to_string(engine::frame_count()));
    co_await engine::wait_seconds(0.5f);
    log.push_back("half " + std::to_string(engine::frame_count()));
    co_await engine::wait_until([this] { return flag; });
    log.push_back("flag " + std::to_string(engine::frame_count()));
  }
  engine::Routine forever(std::string name) {
    for (;;) {
      log.push_back(name);
      co_await engine::next_frame();
    }
  }
  engine::Routine stops_itself() {
    log.push_back("a");
    co_await engine::next_frame();
    object()->set_active(false);  // cancels this routine while it runs
    log.push_back("after-deactivate");
    co_await engine::next_frame();
    log.push_back("never");
  }
};

class CoreRoutine : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::register_scene("r", [](Object& root) { root.add_child("R")->add<Runner>(); });
    h.boot({.scene = "r", .app = false});
    r = engine::find("R")->get<Runner>();
  }
  vmtest::Harness h;
  Runner* r = nullptr;
};

TEST_F(CoreRoutine, FirstStepRunsInsideTheCallThenWaitsAsAsked) {
  r->start_routine(r->steps());
  EXPECT_EQ(r->log, (std::vector<std::string>{"first"}));
  h.frames(1);
  EXPECT_EQ(r->log.back(), "frame 1");
  h.frames(29);
  EXPECT_EQ(r->log.size(), 2u);
  h.frames(1);  // 0.5 s after frame 1
  EXPECT_EQ(r->log.back(), "half 31");
  h.frames(5);
  EXPECT_EQ(r->log.size(), 3u);
  r->flag = true;
  h.frames(1);
  EXPECT_EQ(r->log.back(), "flag 37");
  EXPECT_EQ(r->routine_count(), 0u);
}

TEST_F(CoreRoutine, DelayedCallsRunInGameTimeOnce) {
  int calls = 0;
  long at = -1;
  r->WaitAndDo(0.1f, [&] { ++calls, at = engine::frame_count(); });
  engine::clock().time_scale = 0.5f;  // game time runs at half speed: 12 frames for 0.1 s
  h.frames(11);
  EXPECT_EQ(calls, 0);
  h.frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(at, 12);
  h.frames(30);
  EXPECT_EQ(calls, 1);
  engine::clock().time_scale = 1;

  // A zero delay still waits for the next frame, never calls inside WaitAndDo.
  r->WaitAndDo(0, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  h.frames(1);
  EXPECT_EQ(calls, 2);
}

TEST_F(CoreRoutine, RealTimeWaitIgnoresTimeScale) {
  bool done = false;
  auto routine = [&]() -> engine::Routine {
    co_await engine::wait_real_seconds(0.25f);
    done = true;
  };
  engine::clock().time_scale = 0;
  r->start_routine(routine());
  h.frames(14);
  EXPECT_FALSE(done);
  h.frames(1);
  EXPECT_TRUE(done);
}

TEST_F(CoreRoutine, RoutinesEndWithTheirOwnerAndOnDeactivation) {
  r->start_routine(r->forever("x"));
  h.frames(2);
  EXPECT_EQ(r->log.size(), 3u);

  // Deactivation stops them (and delayed calls); they do not come back on reactivation.
  int delayed = 0;
  r->WaitAndDo(0.05f, [&] { ++delayed; });
  r->object()->set_active(false);
  EXPECT_EQ(r->routine_count(), 0u);
  r->object()->set_active(true);
  h.frames(10);
  EXPECT_EQ(r->log.size(), 3u);
  EXPECT_EQ(delayed, 0);

  // A routine that deactivates its own object finishes its step and goes.
  r->log.clear();
  r->start_routine(r->stops_itself());
  h.frames(3);
  EXPECT_EQ(r->log, (std::vector<std::string>{"a", "after-deactivate"}));
  r->object()->set_active(true);

  // Destroying the owner cancels routines and delayed calls at the end of the frame.
  r->start_routine(r->forever("y"));
  r->WaitAndDo(0.05f, [&] { ++delayed; });
  engine::destroy(r->object());
  h.frames(10);
  EXPECT_EQ(delayed, 0);
  EXPECT_EQ(engine::find("R"), nullptr);
}

TEST_F(CoreRoutine, StartingOnAnInactiveObjectRunsOnlyTheFirstStep) {
  r->object()->set_active(false);
  r->start_routine(r->forever("z"));
  EXPECT_EQ(r->log, (std::vector<std::string>{"z"}));
  EXPECT_EQ(r->routine_count(), 0u);
}

TEST_F(CoreRoutine, StopAllRoutinesFromInsideARoutineStep) {
  struct Stopper : engine::Behaviour {
    int ticks = 0;
    engine::Routine tick() {
      for (;;) {
        co_await engine::next_frame();
        ++ticks;
      }
    }
    engine::Routine stopper() {
      co_await engine::next_frame();
      stop_all_routines();
      start_routine(tick());  // a new one started after the stop lives on
    }
  };
  auto* s = r->object()->add<Stopper>();
  s->start_routine(s->tick());
  s->start_routine(s->stopper());
  h.frames(1);  // tick 1, then the stopper ends both and starts a fresh tick
  EXPECT_EQ(s->ticks, 1);
  h.frames(3);
  EXPECT_EQ(s->ticks, 4);
  EXPECT_EQ(s->routine_count(), 1u);
}

TEST_F(CoreRoutine, WaitsForAnAsyncLoadAcrossTheActivation) {
  engine::register_scene("next", [](Object& root) { root.add_child("Next"); });
  static bool resumed = false;
  resumed = false;
  std::shared_ptr<engine::AsyncOperation> op;
  auto load = [&]() -> engine::Routine {
    op = engine::load_scene_async("next");
    op->allow_scene_activation = false;
    co_await engine::wait_for(op);
    resumed = true;  // the owner went with the old scene: this never runs
  };
  r->start_routine(load());
  h.frames(5);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  op->allow_scene_activation = true;
  h.frames(2);
  EXPECT_TRUE(op->is_done());
  EXPECT_EQ(engine::active_scene(), "next");
  EXPECT_FALSE(resumed);
}

TEST(CoreTime, RandomIsSeededAndStaysInItsRanges) {
  engine::Random::seed(7);
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) first.push_back(engine::Random::range(0, 3));
  engine::Random::seed(7);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(engine::Random::range(0, 3), first[i]);
  // The upper end of the integer range is never drawn; every other value is.
  EXPECT_EQ(std::count(first.begin(), first.end(), 3), 0);
  for (int v = 0; v < 3; ++v) EXPECT_GT(std::count(first.begin(), first.end(), v), 0);
  EXPECT_EQ(engine::Random::range(5, 5), 5);
  EXPECT_EQ(engine::Random::range(5, 2), 5);
  for (int i = 0; i < 100; ++i) {
    float f = engine::Random::range(-1.f, 2.f);
    EXPECT_GE(f, -1.f);
    EXPECT_LE(f, 2.f);
  }
}

TEST(CoreTime, ClockCountsGameAndRealTime) {
  vmtest::Harness h;
  engine::register_scene("c", [](Object&) {});
  h.boot({.scene = "c", .app = false});
  h.frames(30);
  EXPECT_EQ(engine::frame_count(), 30);
  EXPECT_NEAR(engine::time_now(), 0.5, 1e-6);
  engine::clock().time_scale = 0.5f;
  h.frames(30);
  EXPECT_NEAR(engine::time_now(), 0.75, 1e-6);
  EXPECT_NEAR(engine::real_time(), 1.0, 1e-6);
  EXPECT_NEAR(engine::delta_time(), 1 / 120.0, 1e-7);
  EXPECT_NEAR(engine::clock().unscaled_delta, 1 / 60.0, 1e-7);
  engine::reset_clock();
  EXPECT_EQ(engine::frame_count(), 0);
  EXPECT_EQ(engine::clock().time_scale, 1);
}

}  // namespace
