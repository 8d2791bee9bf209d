// The two draw paths by themselves: one list of quads drawn by the software compositor
// straight into a surface's pixels and by the accelerated path through SDL's own calls (here
// on SDL's software renderer), pixel by pixel the same but for the filtered edges of what is
// drawn turned or scaled.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <array>
#include <string>
#include <vector>

#include "engine/backend/sdl/accelerated.h"
#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/compositor.h"
#include "engine/backend/sdl/draw_list.h"
#include "engine/backend/sdl/sprites.h"

namespace sdl_draw_test {
namespace {

using namespace engine::sdl;

constexpr int kW = 320, kH = 200;

int tag[16];

// A quad on those pixel corners (bottom-left, top-left, top-right, bottom-right), as the scene
// walk lists one.
Quad quad(int id, std::array<SDL_FPoint, 4> p, const Source& from, SDL_Color c, int clip,
          const std::vector<SDL_Rect>& clips) {
  Quad q{};
  q.id = {&tag[id], 0};
  std::copy(p.begin(), p.end(), q.p);
  q.uv[2] = q.uv[3] = 1;
  q.from = from;
  q.color = c;
  q.clip = clip;
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const SDL_FPoint& v : p)
    x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
  q.bounds = {int(std::floor(x0)) - 2, int(std::floor(y0)) - 2, 0, 0};
  q.bounds.w = int(std::ceil(x1)) + 2 - q.bounds.x, q.bounds.h = int(std::ceil(y1)) + 2 - q.bounds.y;
  if (clip >= 0) SDL_IntersectRect(&q.bounds, &clips[size_t(clip)], &q.bounds);
  q.opaque = (!from.textured() || from.opaque) && c.a == 255;
  q.upright = upright_box(p[0], p[1], p[2]) && p[2].x == p[3].x && p[0].y == p[3].y;
  place(q, clips);
  return q;
}

std::array<SDL_FPoint, 4> box(float x, float y, float w, float h) {
  return {SDL_FPoint{x, y + h}, {x, y}, {x + w, y}, {x + w, y + h}};
}
// The box turned by deg degrees about its centre.
std::array<SDL_FPoint, 4> turned(float x, float y, float w, float h, float deg) {
  auto b = box(x, y, w, h);
  const float cx = x + w / 2, cy = y + h / 2, c = std::cos(deg * 3.14159265f / 180),
              s = std::sin(deg * 3.14159265f / 180);
  for (SDL_FPoint& p : b)
    p = {cx + (p.x - cx) * c - (p.y - cy) * s, cy + (p.x - cx) * s + (p.y - cy) * c};
  return b;
}

// One drawing target: a surface, the software renderer over it, and its own texture of the
// test's picture (a gradient with a clear border, so its copies blend).
struct Target {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  SpriteStore sprites{r};
  SDL_Texture* picture = nullptr;
  Target() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool border = x < 2 || y < 2 || x >= 38 || y >= 28;
        static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
            border ? 0u : SDL_MapRGBA(s->format, Uint8(x * 6), Uint8(y * 8), 200, Uint8(120 + x * 3));
      }
    picture = make_texture(r, s);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeLinear);
    SDL_FreeSurface(s);
  }
  ~Target() {
    if (picture) SDL_DestroyTexture(picture);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
  }
  Uint32 at(int x, int y) const {
    return static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
  }
};

// Each case is a list of quads over a background; both paths draw it whole.
TEST(SdlDrawTest, BothPathsDrawTheSamePixelsForTheSameList) {
  const SDL_Color white{255, 255, 255, 255}, tint{255, 160, 90, 200};
  struct Case {
    std::string what;
    // The list for a target (its texture), and how many pixels may differ by more than a step
    // (filtered edges of turned and scaled copies).
    std::function<DrawList(Target&)> list;
    int edge_pixels;
  };
  auto on_bg = [](std::vector<Quad> quads, std::vector<SDL_Rect> clips = {}) {
    DrawList l;
    l.clips = std::move(clips);
    l.quads.push_back(quad(0, box(0, 0, kW, kH), {}, {30, 60, 90, 255}, -1, l.clips));
    for (Quad& q : quads) l.quads.push_back(q);
    return l;
  };
  const std::vector<Case> cases = {
      {"opaque and translucent fills",
       [&](Target&) {
         return on_bg({quad(1, box(10, 10, 100, 50), {}, {200, 10, 10, 255}, -1, {}),
                       quad(2, box(50, 30, 100, 80), {}, {10, 200, 10, 100}, -1, {})});
       },
       0},
      {"copies 1:1, tinted and not",
       [&](Target& t) {
         const Source pic{t.picture, nullptr, 1, false};
         return on_bg({quad(3, box(20, 20, 40, 30), pic, white, -1, {}),
                       quad(4, box(70, 25, 40, 30), pic, tint, -1, {})});
       },
       0},
      {"a clipped copy and fill",
       [&](Target& t) {
         const std::vector<SDL_Rect> clips{{30, 30, 50, 20}};
         const Source pic{t.picture, nullptr, 1, false};
         return on_bg({quad(5, box(20, 20, 40, 30), pic, white, 0, clips),
                       quad(6, box(0, 0, 200, 200), {}, {250, 250, 0, 128}, 0, clips)},
                      clips);
       },
       0},
      {"a scaled copy",
       [&](Target& t) {
         return on_bg({quad(7, box(100, 40, 120, 90), {t.picture, nullptr, 1, false}, white, -1, {})});
       },
       120 * 90 / 10},
      {"a turned copy and a turned bar",
       [&](Target& t) {
         return on_bg({quad(8, turned(100, 50, 80, 60, 30), {t.picture, nullptr, 1, false}, white, -1, {}),
                       quad(9, turned(30, 120, 100, 8, -20), {}, {240, 240, 240, 255}, -1, {})});
       },
       2 * (2 * (80 + 60) + 2 * (100 + 8))},
  };
  for (const Case& c : cases) {
    Target soft, sdl;
    ASSERT_NE(soft.r, nullptr);
    ASSERT_NE(sdl.r, nullptr);
    DrawList to_soft = c.list(soft), to_sdl = c.list(sdl);
    const std::vector<SDL_Rect> whole{{0, 0, kW, kH}};
    FrameStats soft_stats, sdl_stats;
    AcceleratedDrawer soft_fallback(soft.sprites);
    soft_fallback.attach(soft.r);
    Compositor compositor(soft_fallback);
    compositor.attach(soft.r);
    compositor.draw(to_soft, {soft.surface, &whole, true, false, 1}, soft_stats);
    SDL_RenderFlush(soft.r);
    AcceleratedDrawer accelerated(sdl.sprites);
    accelerated.attach(sdl.r);
    accelerated.draw(to_sdl, whole, true, sdl_stats);
    SDL_RenderFlush(sdl.r);
    EXPECT_EQ(soft_stats.drawn, sdl_stats.drawn) << c.what;
    EXPECT_GT(soft_stats.direct, 0) << c.what << ": the compositor drew nothing itself";
    int worst = 0;
    long beyond = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const Uint32 a = soft.at(x, y), b = sdl.at(x, y);
        int d = 0;
        for (int shift : {0, 8, 16})
          d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        worst = std::max(worst, d), beyond += d > 2;
      }
    EXPECT_LE(beyond, c.edge_pixels) << c.what << " (worst difference " << worst << ")";
  }
}

}  // namespace
}  // namespace sdl_draw_test
