// Drawing a frame of 500 images (plain colour, translucent, sprite, rotated) and 50 labels
// with the software renderer at 1920 x 1080, after the first frame (sprites loaded, label
// textures made). Target: under 2 ms a frame.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/backend/sdl/renderer.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Scene {
  fs::path art;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<sdl::Renderer> renderer;
  Object root{"scene root"};
  Object* mover = nullptr;

  Scene() {
    art = fs::temp_directory_path() / ("vm_draw_bench_" + std::to_string(::getpid()));
    fs::create_directories(art);
    SDL_Surface* dot = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(dot, nullptr, SDL_MapRGBA(dot->format, 200, 120, 40, 255));
    IMG_SavePNG(dot, (art / "card.png").string().c_str());
    SDL_FreeSurface(dot);

    surface = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surface);
    renderer = std::make_unique<sdl::Renderer>(sdl, art);
    renderer->set_target(surface);
    ui::set_screen_size(1920, 1080);

    // A screen of panels, each a backdrop with images and a label, as the app's screens are.
    Object* bg = root.add_child("background");
    bg->rect().stretch();
    bg->add<Image>()->color = Color(0.1f, 0.1f, 0.2f);
    int images = 1;
    for (int p = 0; p < 50; ++p) {
      Object* panel = root.add_child("panel");
      panel->rect().anchored_position = {-860.f + static_cast<float>(p % 10) * 190.f,
                                         -440.f + static_cast<float>(p / 10) * 220.f};
      panel->rect().set_size(180, 200);
      panel->add<Image>()->color = Color(0.3f, 0.3f, 0.4f, 0.8f);
      ++images;
      for (int i = 0; i < 9 && images < 500; ++i, ++images) {
        Object* o = panel->add_child("item");
        o->rect().anchored_position = {-60.f + static_cast<float>(i % 3) * 60.f,
                                       -60.f + static_cast<float>(i / 3) * 50.f};
        o->rect().set_size(48, 40);
        Image* img = o->add<Image>();
        if (!mover) mover = o;
        switch (i % 4) {
          case 0: img->color = Color(0.9f, 0.2f, 0.2f); break;
          case 1: img->color = Color(0.2f, 0.9f, 0.2f, 0.5f); break;
          case 2: img->sprite = "card"; break;
          case 3:
            img->color = Color(0.9f, 0.9f, 0.2f);
            o->rect().rotation = 30;
            break;
        }
      }
      Object* label = panel->add_child("label");
      label->rect().anchored_position = {0, 80};
      label->rect().set_size(170, 40);
      Text* t = label->add<Text>();
      t->set_font_size(24);
      t->set_color(Color(1, 1, 1));
      t->set_text("Card <b>" + std::to_string(p + 1) + "</b>");
    }
  }
  ~Scene() {
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    std::error_code ec;
    fs::remove_all(art, ec);
  }
  void frame() {
    renderer->draw_tree(root);
    SDL_RenderPresent(sdl);
  }
};

void report(benchmark::State& state, const Scene& scene) {
  const auto& st = scene.renderer->stats();
  state.counters["images"] = st.images;
  state.counters["labels"] = st.labels;
  state.counters["label_renders"] = st.label_renders;
  state.counters["drawn"] = st.drawn;
}

// The target case: a frame after the first, nothing on screen changed.
void BM_DrawFrame(benchmark::State& state) {
  Scene scene;
  scene.frame();  // first frame: sprites load, label textures are made
  for (auto _ : state) scene.frame();
  report(state, scene);
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One image moves every frame (an animation): only the region it left and entered is drawn.
void BM_DrawFrameOneMoving(benchmark::State& state) {
  Scene scene;
  scene.frame();
  float dx = 1;
  for (auto _ : state) {
    scene.mover->rect().anchored_position.x += dx;
    if (std::fabs(scene.mover->rect().anchored_position.x) > 40) dx = -dx;
    scene.frame();
  }
  report(state, scene);
}
BENCHMARK(BM_DrawFrameOneMoving)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every pixel drawn again each frame, as after a resize or on a target that keeps nothing.
void BM_DrawFrameWhole(benchmark::State& state) {
  Scene scene;
  scene.frame();
  for (auto _ : state) {
    scene.renderer->invalidate();
    scene.frame();
  }
  report(state, scene);
}
BENCHMARK(BM_DrawFrameWhole)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
