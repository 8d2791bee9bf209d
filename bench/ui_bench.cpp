// Hit-testing a screen of 2,000 interface objects: 20 panels (each with a canvas group) of
// 99 images, three levels deep, some rotated and scaled. Target: a frame's hit-test (one
// raycast, the worst case being a miss that visits every target) under 0.1 ms.
#include <benchmark/benchmark.h>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "engine/scene/frame.h"
#include "engine/scene/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace {

using namespace engine;

void build_screen() {
  reset_world();
  ui::set_screen_size(1920, 1080);
  ui::install_event_system();
  register_scene("bench_ui", [](Object& root) {
    Object* canvas = root.add_child("Canvas");
    canvas->rect().stretch();
    for (int p = 0; p < 20; ++p) {
      Object* panel = canvas->add_child("panel" + std::to_string(p));
      panel->rect().anchored_position = {static_cast<float>(p % 5) * 300 - 600,
                                         static_cast<float>(p / 5) * 200 - 300};
      panel->rect().set_size(280, 180);
      panel->add<CanvasGroup>();
      panel->add<Image>();
      Object* row = nullptr;
      for (int i = 0; i < 99; ++i) {
        if (i % 11 == 0) {
          row = panel->add_child("row");
          row->rect().set_anchors({0, 1}, {1, 1});
          row->rect().pivot = {0.5f, 1};
          row->rect().anchored_position = {0, -static_cast<float>(i / 11) * 20};
          row->rect().size_delta = {0, 18};
        }
        Object* it = row->add_child("item");
        it->rect().set_anchors({0, 0.5f}, {0, 0.5f});
        it->rect().anchored_position = {static_cast<float>(i % 11) * 25 + 12, 0};
        it->rect().set_size(22, 16);
        if (i % 7 == 0) it->rect().rotation = 15;
        if (i % 5 == 0) it->rect().scale = {1.1f, 1.1f, 1};
        it->add<Image>()->raycast_target = (i % 3) != 0;
        if (i % 9 == 0) it->add<PointerHandlers>();
      }
    }
  });
  load_scene_now("bench_ui");
}

void BM_RaycastMiss(benchmark::State& state) {
  build_screen();
  ui::raycast({5, 5});  // builds the target cache
  for (auto _ : state) benchmark::DoNotOptimize(ui::raycast({5, 5}));
  state.counters["targets"] = static_cast<double>(ui::raycast_target_count());
}
BENCHMARK(BM_RaycastMiss)->Unit(benchmark::kMicrosecond);

void BM_RaycastHitBottomPanel(benchmark::State& state) {
  build_screen();
  // The first panel is drawn first, so nearly every other target is tried before it.
  Vec2 p{960 - 600 - 140 + 5, 540 - 300};
  for (auto _ : state) benchmark::DoNotOptimize(ui::raycast(p));
}
BENCHMARK(BM_RaycastHitBottomPanel)->Unit(benchmark::kMicrosecond);

// A whole frame of the event system with a hovering pointer (cache warm), the world's other
// work included.
void BM_FrameWithPointer(benchmark::State& state) {
  build_screen();
  input().clear();
  input().pointer_move({700, 500});
  for (auto _ : state) run_frame([](Input& in) { in.pointer_move({700, 500}); });
}
BENCHMARK(BM_FrameWithPointer)->Unit(benchmark::kMicrosecond);

// Rebuilding the cache after the tree changed, then one raycast.
void BM_RaycastAfterTreeChange(benchmark::State& state) {
  build_screen();
  for (auto _ : state) {
    Object::touch_tree();
    benchmark::DoNotOptimize(ui::raycast({5, 5}));
  }
}
BENCHMARK(BM_RaycastAfterTreeChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
