// One frame of a large scene: 5,000 objects, 1,000 active behaviours, 300 running tweens and
// 50 animators with keyframe tracks and events. Target: under 0.5 ms on one core (median).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/tween.h"
#include "engine/scene/frame.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/runner/install.h"
#include "engine/ui/ui.h"

namespace {

using engine::Object;

// A controller with the usual per-frame work: read a field, nudge its rect.
struct Spinner : engine::Behaviour {
  float speed = 1;
  int ticks = 0;
  void update() override {
    ++ticks;
    rect().rotation += speed * engine::delta_time();
  }
};

constexpr int kScreens = 50, kPanels = 10, kItems = 9;  // 50 * (1 + 10 * (1 + 9)) = 5,050 objects

void build(Object& root) {
  auto clip = std::make_shared<engine::AnimClip>();
  clip->name = "pulse";
  clip->duration = 1;
  clip->loop = true;
  clip->tracks.push_back(engine::track_scale("Panel0", {{0, 1}, {0.5f, 1.2f}, {1, 1}}));
  clip->tracks.push_back(engine::track_pos_y("Panel1/Item3", {{0, 0}, {1, 40}}));
  clip->tracks.push_back(engine::track_image_alpha("Panel2/Item5", {{0, 0}, {1, 1}}));
  clip->events.push_back({0.5f, "Half"});
  int behaviours = 0;
  for (int s = 0; s < kScreens; ++s) {
    Object* screen = root.add_child("Screen" + std::to_string(s));
    auto* anim = screen->add<engine::Animator>();
    auto& layer = anim->add_layer();
    anim->add_state(layer, "pulse", clip, "Pulse");
    anim->bind_event("Half", [] {});
    for (int p = 0; p < kPanels; ++p) {
      Object* panel = screen->add_child("Panel" + std::to_string(p));
      panel->add<engine::Image>();
      for (int i = 0; i < kItems; ++i) {
        Object* item = panel->add_child("Item" + std::to_string(i));
        item->add<engine::Image>();
        // Two of every nine items carry an active behaviour: 50 * 10 * 2 = 1,000.
        if (i < 2 && behaviours < 1000) item->add<Spinner>(), ++behaviours;
        // And some carry one on an inactive object, which the frame must skip.
        if (i == 8) {
          item->add<Spinner>();
          item->set_active(false);
        }
      }
    }
  }
}

void reset() {
  engine::reset_world();
  engine::reset_clock();
}

void BM_Frame(benchmark::State& state) {
  reset();
  // The whole frame as the program runs it: pointer events, network and service pumps too.
  engine::install_engine_systems();
  engine::register_scene("bench", build);
  engine::load_scene_now("bench");
  // 300 tweens that outlast the run: positions, colours and values.
  int n = 0;
  for (int s = 0; s < kScreens && n < 300; ++s)
    for (int p = 3; p < kPanels && n < 300; ++p, ++n) {
      Object* panel = engine::find("Screen" + std::to_string(s))->child("Panel" + std::to_string(p));
      switch (n % 3) {
        case 0: engine::tween_move(panel, {100, 100}, 1e6f).ease(engine::Ease::InOutSine); break;
        case 1: engine::tween_color(panel->get<engine::Image>(), {0, 0, 0, 0}, 1e6f); break;
        default:
          engine::tween_value(nullptr, 0, 1, 1e6f, [panel](float v) { panel->rect().depth = v; });
          break;
      }
    }
  engine::step_frame();  // start() of every behaviour
  for (auto _ : state) engine::step_frame();
  state.counters["objects"] = kScreens * (1 + kPanels * (1 + kItems));
  state.counters["tweens"] = static_cast<double>(engine::tween_count());
  reset();
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
