// The pixel kernels of the software target (engine/backend/sdl/blend.h) at the sizes the main
// menu draws them with every frame at 1920 x 1080: its swinging card (a 363 x 230 raster drawn
// turned at 300 x 190) and a label on it, the string it hangs from (a turned plain bar), the
// background copied back over the card's place, and the small copies of the background under
// its particles; a scene's first background, enlarged from half its size; and, at 2560 x 1440,
// the particles' regions of a background enlarged from 1920 x 1080. Each reports the time per
// pixel.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/backend/sdl/blend.h"

namespace sdl = engine::sdl;

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kLargeW = 2560, kLargeH = 1440;

struct Surfaces {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* card = card_picture(363, 230);
  SDL_Surface* label = label_picture(176, 47);
  SDL_Surface* background = detailed_picture(kW, kH);
  SDL_Surface* large_target = SDL_CreateRGBSurfaceWithFormat(0, kLargeW, kLargeH, 32,
                                                             SDL_PIXELFORMAT_ARGB8888);
  ~Surfaces() {
    for (SDL_Surface* s : {target, card, label, background, large_target}) SDL_FreeSurface(s);
  }
  static SDL_Surface* make(int w, int h, const std::function<SDL_Color(int, int)>& at) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const SDL_Color c = at(x, y);
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] = SDL_MapRGBA(
            s->format, c.r, c.g, c.b, c.a);
      }
    return s;
  }
  // As the card's art: a gradient from top to bottom inside a gold border, clear corners.
  static SDL_Surface* card_picture(int w, int h) {
    return make(w, h, [w, h](int x, int y) {
      const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
      if (edge < 1) return SDL_Color{0, 0, 0, 0};
      if (edge < 3) return SDL_Color{242, 194, 90, 255};
      const auto t = static_cast<Uint8>(y * 40 / h);
      return SDL_Color{static_cast<Uint8>(26 - t / 4), static_cast<Uint8>(42 - t / 3),
                       static_cast<Uint8>(94 - t), 255};
    });
  }
  // As a label's: one colour, clear between strokes and soft at their edges.
  static SDL_Surface* label_picture(int w, int h) {
    return make(w, h, [](int x, int y) {
      return SDL_Color{255, 240, 200, static_cast<Uint8>(((x / 3 + y / 5) % 4) * 85)};
    });
  }
  // Detail everywhere.
  static SDL_Surface* detailed_picture(int w, int h) {
    return make(w, h, [](int x, int y) {
      const auto v = static_cast<Uint8>((x * 7 + y * 13) & 0xFF);
      return SDL_Color{v, static_cast<Uint8>(255 - v), 90, 255};
    });
  }
  static Surfaces& get() {
    static Surfaces s;
    return s;
  }
};

// The corners of a w x h rectangle turned by deg about (cx, cy): top-left, top-right, bottom-left.
void turned(float deg, float cx, float cy, float w, float h, SDL_FPoint out[3]) {
  const float r = deg * 3.14159265f / 180, c = std::cos(r), s = std::sin(r);
  auto at = [&](float x, float y) { return SDL_FPoint{cx + x * c - y * s, cy + x * s + y * c}; };
  out[0] = at(-w / 2, -h / 2), out[1] = at(w / 2, -h / 2), out[2] = at(-w / 2, h / 2);
}

void per_pixel(benchmark::State& state, double pixels) {
  // Seconds a pixel of the drawn size (shown with its prefix: 5n is 5 ns).
  state.counters["per_px"] = benchmark::Counter(
      pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// With a second argument of 1, the caches are filled with other memory before each iteration
// (untimed), as a window's frame finds them after the rest of the frame and the other
// programs: the pixels are then read and written from memory.
void evict(benchmark::State& state) {
  if (state.range(1) == 0) return;
  static std::vector<char> other(32 << 20, 1);
  state.PauseTiming();
  for (size_t i = 0; i < other.size(); i += 64) ++other[i];
  benchmark::DoNotOptimize(other.data());
  state.ResumeTiming();
}

// A picture of `src` drawn turned at w x h about (cx, cy), swinging through a few degrees, one
// step each iteration.
void swing(benchmark::State& state, const sdl::Pixels& px, SDL_Rect src, float cx, float cy,
           float w, float h, SDL_Color tint) {
  Surfaces& s = Surfaces::get();
  const SDL_Rect all{0, 0, kW, kH};
  int step = 0;
  for (auto _ : state) {
    evict(state);
    SDL_FPoint p[3];
    turned(-5.f + static_cast<float>(step++ % 60) / 6.f, cx, cy, w, h, p);
    sdl::blend_turned(s.target, all, px, src, p[0], p[1], p[2], tint);
  }
  per_pixel(state, static_cast<double>(w) * h);
}

// The card.
void BM_TurnedCard(benchmark::State& state) {
  swing(state, sdl::pixels_of(Surfaces::get().card), {0, 0, 363, 230}, 660.3f, 220.6f, 300, 190,
        {255, 255, 255, 255});
}
BENCHMARK(BM_TurnedCard)->Args({0, 0});
BENCHMARK(BM_TurnedCard)->Args({0, 1})->Iterations(300);

// A label on the card: mostly clear or partly covered pixels.
void BM_TurnedLabel(benchmark::State& state) {
  swing(state, sdl::pixels_of(Surfaces::get().label), {0, 0, 176, 47}, 660.3f, 240.6f, 176, 47,
        {255, 255, 255, 255});
}
BENCHMARK(BM_TurnedLabel)->Args({0, 0});
BENCHMARK(BM_TurnedLabel)->Args({0, 1})->Iterations(300);

// The string: a plain bar 8 x 130 drawn turned from a 4 x 4 white picture with a tint.
void BM_TurnedBar(benchmark::State& state) {
  static const Uint32 kWhite[16] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
                                    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
  swing(state, {kWhite, 16, 4, 4}, {0, 0, 4, 4}, 660.3f, 65.2f, 8, 130, {226, 176, 74, 255});
}
BENCHMARK(BM_TurnedBar)->Args({0, 0});
BENCHMARK(BM_TurnedBar)->Args({0, 1})->Iterations(300);

// The background copied back under 80 particles (a 16 x 16 place each), spread over the screen
// as the menu's are, each frame a few pixels further on.
void BM_SmallCopies(benchmark::State& state) {
  Surfaces& s = Surfaces::get();
  const sdl::Pixels px = sdl::pixels_of(s.background);
  const SDL_Rect all{0, 0, kW, kH};
  std::vector<SDL_Point> at;
  for (int i = 0; i < 80; ++i) at.push_back({(i * 7919) % (kW - 16), (i * 104729) % (kH - 16)});
  int step = 0;
  for (auto _ : state) {
    const int d = step++ % 64;
    for (const SDL_Point& p : at) {
      const SDL_Rect r{p.x, std::min(p.y + d, kH - 16), 16, 16};
      sdl::blend_copy(s.target, all, px, r, {r.x, r.y}, {255, 255, 255, 255}, false);
    }
  }
  per_pixel(state, 80.0 * 256.0);
}
BENCHMARK(BM_SmallCopies);

// The background copied back over the swinging card's place (its box as it swings, 314 x 209),
// cold (second argument 1) or not.
void BM_CardBackground(benchmark::State& state) {
  Surfaces& s = Surfaces::get();
  const sdl::Pixels px = sdl::pixels_of(s.background);
  const SDL_Rect all{0, 0, kW, kH}, r{503, 115, 314, 209};
  for (auto _ : state) {
    evict(state);
    sdl::blend_copy(s.target, all, px, r, {r.x, r.y}, {255, 255, 255, 255}, false);
  }
  per_pixel(state, static_cast<double>(r.w) * r.h);
}
BENCHMARK(BM_CardBackground)->Args({0, 0});
BENCHMARK(BM_CardBackground)->Args({0, 1})->Iterations(300);

// A scene's first frame: its background from the half-size raster made first, enlarged
// twice over the whole screen.
void BM_EnlargedBackground(benchmark::State& state) {
  Surfaces& s = Surfaces::get();
  const sdl::Pixels px = sdl::pixels_of(s.background);
  const SDL_Rect all{0, 0, kW, kH};
  for (auto _ : state)
    sdl::blend_scaled(s.target, all, px, {0, 0, kW / 2, kH / 2}, all, {255, 255, 255, 255});
  per_pixel(state, static_cast<double>(kW) * kH);
}
BENCHMARK(BM_EnlargedBackground);

// The regions of the menu's drifting particles redrawn over a 1920 x 1080 background enlarged
// onto a 2560 x 1440 target: 200 places of 48 x 48 (argument 48) or of 15 x 15 (a particle's
// own), each its own clip of the whole enlarged copy, each frame a few pixels further on.
void BM_EnlargedRegions(benchmark::State& state) {
  Surfaces& s = Surfaces::get();
  constexpr int kRegions = 200;
  const int side = static_cast<int>(state.range(0));
  const sdl::Pixels px = sdl::pixels_of(s.background);
  const SDL_Rect all{0, 0, kLargeW, kLargeH};
  std::vector<SDL_Point> at;
  for (int i = 0; i < kRegions; ++i)
    at.push_back({(i * 7919) % (kLargeW - side - 22), (i * 104729) % (kLargeH - side - 64)});
  int step = 0;
  for (auto _ : state) {
    const int d = step++ % 64;
    for (const SDL_Point& p : at) {
      const SDL_Rect clip{p.x + d / 3, p.y + d, side, side};
      sdl::blend_scaled(s.large_target, clip, px, {0, 0, kW, kH}, all, {255, 255, 255, 255});
    }
  }
  per_pixel(state, static_cast<double>(kRegions) * side * side);
}
BENCHMARK(BM_EnlargedRegions)->Arg(48)->Arg(15);

}  // namespace

BENCHMARK_MAIN();
