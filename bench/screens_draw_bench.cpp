// The app's busiest screens drawn by the SDL renderer in software at 1920 x 1080, one frame
// per game step, as the window draws them: the main menu untouched and with its cursor
// trails, a question card while its highlight moves and while the cards change, the reading
// card scrolling and the group results of five players. Each reports the time of a drawn frame (the benchmark's
// time, the drawing thread's CPU time, so a busy machine does not count), the longest
// frame, the share of frames over 8 ms and the memory the rasters and label textures hold.
// "walk" draws every frame from start-up through the menu, a test, its reading and the
// group results, scene changes included, and reports its longest frame and the process's
// peak resident memory against the memory of SDL and an empty frame alone.
//
//   SDL_VIDEODRIVER=dummy ./screens_draw_bench
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "engine/backend/sdl/renderer.h"
#include "engine/object/world.h"
#include "engine/runner/drive.h"
#include "engine/app/app.h"
#include "engine/ui/layout.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "test/support/tests_scenario.h"

namespace {

using tests_scenario::Scene;
using tests_scenario::Way;
using vellmira::globals;
namespace input_mode = vellmira::input_mode;
namespace cards = vellmira::cards;

namespace fs = std::filesystem;
constexpr int kW = 1920, kH = 1080;

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// CPU time of this thread: the machine may be shared, and a frame's drawing is all on it.
double thread_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The software target and the renderer, kept for the whole run as a window keeps them.
struct Target {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<engine::sdl::Renderer> renderer;
  std::vector<double> frame_ms;  // drawn frames since the last clear
  bool recording = false;

  static Target& get() {
    static Target t;
    return t;
  }
  // As the window draws: rasters made on worker threads, kept in a cache folder that starts
  // empty (a first start; VM_BENCH_RASTER_CACHE names a folder to keep instead).
  Target() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surface);
    const char* keep = std::getenv("VM_BENCH_RASTER_CACHE");
    cache = keep && *keep
                ? fs::path(keep)
                : fs::temp_directory_path() / ("vm_screens_bench_" + std::to_string(::getpid()));
    if (!(keep && *keep)) fs::remove_all(cache);
    renderer = std::make_unique<engine::sdl::Renderer>(sdl, fs::path{}, cache);
    renderer->set_target(surface);
    renderer->sprites().set_background(true);
  }
  ~Target() {
    renderer.reset();
    const char* keep = std::getenv("VM_BENCH_RASTER_CACHE");
    std::error_code ec;
    if (!(keep && *keep)) fs::remove_all(cache, ec);
  }
  fs::path cache;
  // Draws the loaded scene; called in the late phase of every game step.
  void draw() {
    const double t0 = thread_ms();
    renderer->draw_frame();
    SDL_RenderPresent(sdl);
    const double ms = thread_ms() - t0;
    if (recording) frame_ms.push_back(ms);
  }
  // Every game step from now on draws a frame (the harness's boot replaces the systems).
  void attach() {
    engine::ui::set_screen_size(kW, kH);
    engine::World::get().add_late_system("screens_draw_bench", [this] { draw(); });
  }
};

// Boots into the main menu, keys mode (the cursor trails follow the highlight).
void menu(vmtest::Harness& h) {
  globals::GL_INPUT = input_mode::kJoystick;
  globals::GL_DETAILS = 3;
  engine::ui::install_event_system();
  engine::ui::set_screen_size(kW, kH);
  h.boot({.scene = "start"});
  Target::get().attach();
  h.run(1.5);
}

void open_test(Scene& s, int test) {
  engine::ui::set_screen_size(kW, kH);
  s.boot(0, 0);
  Target::get().attach();
  for (int i = globals::joystickno; i < test; ++i) s.press(2);
  s.press(10);
  s.h.run(1.6);
}

void answer_all(Scene& s, int test) {
  for (int q = 1; q <= cards::questions_of(test); ++q) {
    const cards::Card& c = cards::card_table()[cards::card_of(test, q)];
    s.answer(Way::keys, c.multiple ? (c.none == 1 ? 2 : 1) : (q - 1) % c.answers + 1);
    s.next(Way::keys);
  }
}

// Group results of five players of test 6 (five questions each).
void group_results(Scene& s) {
  globals::players = 5;
  engine::ui::set_screen_size(kW, kH);
  s.boot(0, 1, false);
  globals::players = 5;
  s.h.boot({.scene = "tests"});
  Target::get().attach();
  s.h.run(2.3);
  s.start_test(Way::keys, 6);
  for (int p = 0; p < 5; ++p) {
    s.press(4);
    s.press(4);
    s.press(10);
    s.h.run(1.6);
    answer_all(s, 12);
    s.h.run(1.0);
  }
  s.h.run(1.5);
}

// Draws `frames` steps of a screen after its setup, `act(i)` before step i.
void measure(benchmark::State& state, const std::function<void()>& setup,
             const std::function<void(int)>& act) {
  Target& t = Target::get();
  t.recording = false;
  setup();
  t.frame_ms.clear();
  t.recording = true;
  int i = 0;
  for (auto _ : state) {
    act(i++);
    engine::drive::frames(1);
    state.SetIterationTime(t.frame_ms.empty() ? 0 : t.frame_ms.back() / 1000.0);
  }
  t.recording = false;
  std::vector<double> ms = t.frame_ms;
  std::sort(ms.begin(), ms.end());
  long over = std::count_if(ms.begin(), ms.end(), [](double m) { return m > 8.0; });
  state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
  state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
  state.counters["over_8ms_pct"] =
      ms.empty() ? 0 : 100.0 * static_cast<double>(over) / static_cast<double>(ms.size());
  state.counters["raster_MB"] = static_cast<double>(t.renderer->sprites().raster_bytes()) / 1e6;
  state.counters["label_MB"] = static_cast<double>(t.renderer->label_bytes()) / 1e6;
}

void key_now(engine::Key k) {
  engine::run_frame([k](engine::Input& in) { in.key_event(k, true); });
  engine::queue_input([k](engine::Input& in) { in.key_event(k, false); });
}

void BM_Walk(benchmark::State& state) {
  Target& t = Target::get();
  const double floor_mb = peak_rss_mb();  // SDL, the target and one empty frame
  for (auto _ : state) {
    t.frame_ms.clear();
    t.recording = true;
    {
      vmtest::Harness h;
      globals::GL_INPUT = input_mode::kJoystick;
      engine::ui::install_event_system();
      engine::ui::set_screen_size(kW, kH);
      h.boot();
      t.attach();
      h.run_until([&] { return h.scene() == "start"; }, 20);
      h.run(3);
    }
    {
      Scene s;
      open_test(s, 1);
      answer_all(s, 1);
      s.h.run(2.0);
      s.h.axis("Vertical", -1);
      s.h.run(1.0);
      s.h.release_axes();
    }
    {
      Scene s;
      group_results(s);
    }
    t.recording = false;
    std::vector<double> ms = t.frame_ms;
    std::sort(ms.begin(), ms.end());
    long over = std::count_if(ms.begin(), ms.end(), [](double m) { return m > 8.0; });
    state.SetIterationTime(ms.empty() ? 0 : ms.back() / 1000.0);
    state.counters["frames"] = static_cast<double>(ms.size());
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
    state.counters["over_8ms_pct"] =
        ms.empty() ? 0 : 100.0 * static_cast<double>(over) / static_cast<double>(ms.size());
  }
  state.counters["svg_rasterisations"] = static_cast<double>(t.renderer->sprites().svg_rasterisations());
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.counters["floor_rss_MB"] = floor_mb;
  state.counters["raster_MB"] = static_cast<double>(t.renderer->sprites().raster_bytes()) / 1e6;
  state.counters["label_MB"] = static_cast<double>(t.renderer->label_bytes()) / 1e6;
}

void BM_MenuTrails(benchmark::State& state) {
  vmtest::Harness h;
  measure(
      state, [&] { menu(h); },
      [](int i) {
        if (i % 30 == 0) key_now((i / 30) % 8 < 4 ? engine::Key::Down : engine::Key::Up);
      });
}

// The main menu left untouched: its swinging card, particles and cursor trail alone move.
void BM_MenuIdle(benchmark::State& state) {
  vmtest::Harness h;
  measure(
      state, [&] { menu(h); }, [](int) {});
}

void BM_QuestionHighlight(benchmark::State& state) {
  Scene s;
  measure(
      state, [&] { open_test(s, 4); },
      [](int i) {
        if (i % 24 == 0) key_now((i / 24) % 2 ? engine::Key::Left : engine::Key::Right);
      });
}

void BM_CardChange(benchmark::State& state) {
  Scene s;
  // Each step answers the card and goes to the next one (about two seconds of frames).
  measure(
      state, [&] { open_test(s, 1); },
      [&](int) {
        s.answer(Way::keys, 1);
        s.next(Way::keys);
      });
}

void BM_ReadingScroll(benchmark::State& state) {
  Scene s;
  measure(
      state,
      [&] {
        globals::user_name[0] = "Anna";
        open_test(s, 1);
        answer_all(s, 1);
        s.h.run(2.0);
      },
      [&](int i) { s.h.axis("Vertical", (i / 120) % 2 ? 1.f : -1.f); });
}

void BM_GroupResults5(benchmark::State& state) {
  Scene s;
  measure(
      state, [&] { group_results(s); },
      [&](int i) { s.h.axis("Horizontal", (i / 90) % 2 ? -1.f : 1.f); });
}

BENCHMARK(BM_Walk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuTrails)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuIdle)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuestionHighlight)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardChange)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingScroll)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupResults5)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (SDL_Init(0) != 0) return 1;
  Target::get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
