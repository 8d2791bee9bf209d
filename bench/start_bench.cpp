// One frame of the main menu of scene "start" at the high detail level: both background
// particle sets of that level running, the neon light flickering, the two cursor trails
// gliding after a highlight that moves every half second (joystick mode) or following the
// pointer (mouse mode). Target: under 0.3 ms per frame (headless, no drawing).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/fx/fx.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "src/core/globals.h"
#include "src/start/app_0_main.h"
#include "test/support/harness.h"

namespace {

using G = vellmira::globals;

void BM_MainMenuFrame(benchmark::State& state) {
  const int input = static_cast<int>(state.range(0));
  vmtest::Harness h;
  G::GL_INPUT = input;
  G::GL_DETAILS = 3;
  if (!h.boot({.scene = "start"})) {
    state.SkipWithError("no scene start");
    return;
  }
  auto* menu = h.get<vellmira::app_0_main>("Game");
  h.run(6.0);  // intro over, particle sets filled
  const int items[] = {1, 2, 3, 4, 5, 6, 8};
  long frame = 0;
  for (auto _ : state) {
    if (++frame % 30 == 0) {
      if (input == 0) menu->ChooseButton(items[(frame / 30) % 7]);
      else engine::input().pointer_move({static_cast<float>(200 + frame % 1500), 500});
    }
    h.frames(1);
  }
  // Live particles at the end, to show the sets were running.
  std::vector<engine::ParticleSystem*> sets;
  for (auto& top : engine::scene_root().children()) top->get_all_in_children(sets, false);
  size_t live = 0;
  for (auto* s : sets) live += s->particles().size();
  state.counters["particles"] = static_cast<double>(live);
}

}  // namespace

BENCHMARK(BM_MainMenuFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
