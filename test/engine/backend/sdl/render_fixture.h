#pragma once
// What the renderer's tests share: a software surface and renderer drawing a scene tree (the
// fixtures), a second renderer to compare with, pixels and how far two surfaces are apart.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/rects.h"
#include "engine/backend/sdl/renderer.h"
#include "engine/fx/fx.h"
#include "engine/log/log.h"
#include "engine/object/object.h"
#include "engine/text/font.h"
#include "engine/ui/text.h"
#include "engine/transition/wipe.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

using namespace engine;
namespace fs = std::filesystem;

namespace render_fixture {

constexpr int kW = 960, kH = 540;  // half the reference canvas: 0.5 pixels per unit

struct Rgba {
  int r, g, b, a;
};

inline Rgba pixel(SDL_Surface* s, int x, int y) {
  Uint32 p = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
  Uint8 r, g, b, a;
  SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
  return {r, g, b, a};
}

// How far two surfaces of the target's size are apart: the largest channel difference of a
// pixel, the sum of those over the pixels, and how many pixels differ by more than `over`.
struct Apart {
  int worst = 0;
  long sum = 0, beyond = 0;
  double mean() const { return static_cast<double>(sum) / (kW * kH); }
};
inline Apart apart(SDL_Surface* one, SDL_Surface* other, int over = 0) {
  Apart d;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgba a = pixel(one, x, y), b = pixel(other, x, y);
      const int e = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      d.worst = std::max(d.worst, e), d.sum += e, d.beyond += e > over;
    }
  return d;
}

// How many rows of two surfaces of the target's size differ in any byte.
inline long rows_apart(SDL_Surface* one, SDL_Surface* other) {
  long n = 0;
  for (int y = 0; y < kH; ++y)
    n += std::memcmp(static_cast<const Uint8*>(one->pixels) + y * one->pitch,
                     static_cast<const Uint8*>(other->pixels) + y * other->pitch,
                     static_cast<size_t>(kW) * 4) != 0;
  return n;
}

// A second renderer on a surface of its own, which draws the same tree to compare with: by
// default every frame whole, or keeping its pixels like the one under test.
struct Reference {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  std::unique_ptr<sdl::Renderer> renderer;
  explicit Reference(const fs::path& art, bool retained = false) {
    if (!sdl) return;
    renderer = std::make_unique<sdl::Renderer>(sdl, art);
    renderer->set_target(surface);
    renderer->set_retained(retained);
  }
  ~Reference() {
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
};

inline bool same(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

inline ::testing::AssertionResult near(Rgba got, Rgba want, int tol = 6) {
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << got.r << "," << got.g << "," << got.b << ") want ("
                                       << want.r << "," << want.g << "," << want.b << ")";
}

class SdlRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_log_to_stderr(false);
    take_log_lines();
    art = fs::temp_directory_path() / ("vm_sdl_art_" + std::to_string(::getpid()));
    fs::create_directories(art / "sub");
    // A 4x4 solid red PNG in a sub-folder: names are found recursively.
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(red, (art / "sub" / "red_dot.png").string().c_str()), 0);
    SDL_FreeSurface(red);
    // A green SVG, rasterised at the size it is drawn.
    std::ofstream(art / "green_leaf.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='#00ff00'/></svg>";

    surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    renderer = std::make_unique<sdl::Renderer>(sdl, art);
    renderer->set_target(surface);
    ui::set_screen_size(kW, kH);
  }
  void TearDown() override {
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    std::error_code ec;
    fs::remove_all(art, ec);
    set_log_to_stderr(true);
  }

  // A plain image centred at a canvas offset from the canvas centre.
  Object* box(Object* parent, Color c, Vec2 pos, Vec2 size) {
    Object* o = parent->add_child("box");
    o->rect().anchored_position = pos;
    o->rect().set_size(size.x, size.y);
    o->add<Image>()->color = c;
    return o;
  }
  void draw() { renderer->draw_tree(root); }
  // Pixel of a canvas point (1920 x 1080 canvas, y up).
  Rgba at(float cx, float cy) {
    Vec2 p = ui::canvas_to_screen({cx, cy});
    return pixel(surface, static_cast<int>(p.x), static_cast<int>(p.y));
  }

  fs::path art;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<sdl::Renderer> renderer;
  Object root{"scene root"};
};

class SdlLabelTest : public SdlRenderTest {
 protected:
  void SetUp() override {
    SdlRenderTest::SetUp();
    if (font_path(false).empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    box(&root, Color(1, 1, 1), {0, 0}, {0, 0})->rect().stretch();
    label_obj = root.add_child("label");
    label_obj->rect().set_size(1200, 200);
    label = label_obj->add<Text>();
    label->set_font_size(80);
    label->set_color(Color(0, 0, 0));
  }
  // Counts pixels of the label's rect that are close to a colour.
  int count(Rgba want, int tol = 60) {
    int n = 0;
    auto cc = ui::canvas_corners(*label_obj);
    Vec2 a = ui::canvas_to_screen(cc[1]), b = ui::canvas_to_screen(cc[3]);
    for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
      for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
        Rgba p = pixel(surface, x, y);
        n += std::abs(p.r - want.r) <= tol && std::abs(p.g - want.g) <= tol &&
             std::abs(p.b - want.b) <= tol;
      }
    return n;
  }
  Object* label_obj = nullptr;
  Text* label = nullptr;
};

// Art whose shape differs from the box it is drawn in: a tall rounded track.
constexpr const char* kTrack =
    "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='256' viewBox='0 0 32 256'>"
    "<rect x='6' y='4' width='20' height='248' rx='10' fill='#ffffff'/></svg>";

}  // namespace render_fixture

using namespace render_fixture;
