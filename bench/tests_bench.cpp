// One frame of the question screen with a card up: the per-frame input reading, the cursor
// trails gliding toward the highlight, and a highlight change every frame, inside a whole
// frame of scene "tests" (every behaviour, animator, tween and particle set of the scene).
// Target: under 0.3 ms per frame.
#include <benchmark/benchmark.h>

#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/tests/app_2_testing.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;
namespace input_mode = vellmira::input_mode;

void BM_QuestionScreenFrame(benchmark::State& state) {
  vmtest::Harness h;
  globals::GL_INPUT = input_mode::kJoystick;
  globals::inittest = 0;
  engine::ui::install_event_system();
  h.boot({.scene = "tests"});
  h.run(2.3);
  h.key(engine::Key::Return);  // test 1
  h.run(1.8);
  auto* screen = h.get<vellmira::app_2_testing>("testing_card");
  if (!screen || screen->testing_right_now != 1) {
    state.SkipWithError("the question screen did not open");
    return;
  }
  int dir = 4;
  for (auto _ : state) {
    // TestLine1_1: right from 1 to 2, left back to 1.
    screen->myTouchJoystick(dir);
    dir = dir == 4 ? 3 : 4;
    h.frames(1);
  }
  benchmark::DoNotOptimize(globals::joystickno);
}
BENCHMARK(BM_QuestionScreenFrame)->Unit(benchmark::kMicrosecond);

// The screen's own per-frame work alone: input reading, cursor step and a highlight change.
void BM_QuestionScreenStep(benchmark::State& state) {
  vmtest::Harness h;
  globals::GL_INPUT = input_mode::kJoystick;
  globals::inittest = 0;
  engine::ui::install_event_system();
  h.boot({.scene = "tests"});
  h.run(2.3);
  h.key(engine::Key::Return);
  h.run(1.8);
  auto* screen = h.get<vellmira::app_2_testing>("testing_card");
  if (!screen || screen->testing_right_now != 1) {
    state.SkipWithError("the question screen did not open");
    return;
  }
  int dir = 4;
  for (auto _ : state) {
    screen->myTouchJoystick(dir);
    dir = dir == 4 ? 3 : 4;
    screen->read_input();
    screen->cursor_step();
  }
  benchmark::DoNotOptimize(globals::joystickno);
}
BENCHMARK(BM_QuestionScreenStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
