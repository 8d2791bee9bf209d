// Presenting and pacing by themselves, on a window of SDL's dummy video driver drawn by the
// software renderer into its surface.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/backend/sdl/draw_list.h"
#include "engine/backend/sdl/frame_pacer.h"

namespace sdl_pacer_test {
namespace {

using engine::sdl::FramePacer;
using engine::sdl::FrameStats;

struct Window {
  bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_Window* window = up ? SDL_CreateWindow("pacer", 0, 0, 200, 100, SDL_WINDOW_HIDDEN) : nullptr;
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  ~Window() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

FrameStats drew(std::vector<SDL_Rect> regions) {
  FrameStats st;
  for (const SDL_Rect& r : regions) st.drawn_pixels += static_cast<long>(r.w) * r.h;
  st.regions = std::move(regions);
  return st;
}

// The first frame is presented whatever it drew; after it only a frame that drew something.
TEST(SdlPacerTest, OnlyAFrameThatDrewSomethingIsPresentedAfterTheFirst) {
  Window w;
  ASSERT_NE(w.renderer, nullptr) << SDL_GetError();
  for (bool software : {true, false}) {
    FramePacer p;
    p.attach(w.window, w.renderer, software, false, false);
    EXPECT_TRUE(p.present(drew({}), 200, 100)) << software;
    EXPECT_TRUE(p.presented());
    EXPECT_FALSE(p.present(drew({}), 200, 100)) << software;
    EXPECT_TRUE(p.present(drew({{10, 10, 20, 20}, {50, 50, 5, 5}}), 200, 100)) << software;
  }
}

// A frame drawn again before its present (a raster it waited for came) presents what both
// drawings drew: a present of a drawing that drew nothing still shows the kept one, counted as
// the change it was, and the next present starts afresh.
TEST(SdlPacerTest, ADrawingKeptBeforeThePresentIsPresentedWithIt) {
  Window w;
  ASSERT_NE(w.renderer, nullptr) << SDL_GetError();
  for (bool software : {true, false}) {
    FramePacer p;
    p.attach(w.window, w.renderer, software, false, false);
    p.set_rates(0, 60);
    ASSERT_TRUE(p.present(drew({}), 200, 100));
    p.keep(drew({{0, 0, 200, 60}}));
    EXPECT_TRUE(p.present(drew({}), 200, 100)) << software;
    p.ended(10);
    // Much of the window changed: the full rate, though nobody touched it.
    EXPECT_NEAR(p.wait(10.004), 1 / 60.0 - 0.004, 1e-9) << software;
    EXPECT_FALSE(p.present(drew({}), 200, 100)) << software;
  }
}

// The wait before the next frame: none before the first present (unless it left art out, which
// it may wait for a little after the window opened) or in a screenshot run, else a frame's
// time after the last ended at the rate asked for, the display's, or half of it while the
// window is left alone and changes little; vsync leaves the present the last moments.
TEST(SdlPacerTest, EachFrameWaitsForItsTimeAfterTheLast) {
  Window w;
  ASSERT_NE(w.renderer, nullptr) << SDL_GetError();
  struct Case {
    std::string what;
    bool present, vsync, never_wait;
    int asked;
    double touched;     // the last input
    long drawn_pixels;  // of the frame presented
    double want;        // the wait at `at`, the last frame (or the opening) having ended at 10 s
    bool art_missing = false;
    double at = 10.004;
  } cases[] = {
      {"before the first present", false, false, false, 0, 0, 0, 0},
      {"before the first present, art missing", false, false, false, 0, 0, 0,
       engine::sdl::kFirstArtSeconds - 0.004, true},
      {"before the first present, art missing for long", false, false, false, 0, 0, 0, 0, true,
       10 + engine::sdl::kFirstArtSeconds},
      {"art missing after the first present", true, false, false, 0, 10, 10, 1 / 60.0 - 0.004, true},
      {"a screenshot run, art missing", false, false, true, 0, 0, 0, 0, true},
      {"a screenshot run", true, false, true, 0, 0, 0, 0},
      {"just touched", true, false, false, 0, 10, 10, 1 / 60.0 - 0.004},
      {"left alone", true, false, false, 0, 0, 10, 1 / 30.0 - 0.004},
      {"left alone, a large change", true, false, false, 0, 0, 200 * 100, 1 / 60.0 - 0.004},
      {"the app's own rate", true, false, false, 20, 0, 10, 1 / 20.0 - 0.004},
      {"vsync", true, true, false, 0, 10, 10, 1 / 60.0 - 0.006},
      {"late already", true, false, false, 1000, 10, 10, 0},
  };
  for (const Case& c : cases) {
    FramePacer p;
    p.attach(w.window, w.renderer, true, c.vsync, c.never_wait);
    p.set_rates(c.asked, 60);
    p.touched(c.touched);
    if (c.present) {
      FrameStats st = drew({{0, 0, 200, 100}});
      st.drawn_pixels = c.drawn_pixels;
      p.present(st, 200, 100);
    }
    p.ended(10);
    EXPECT_NEAR(p.wait(c.at, c.art_missing), c.want, 1e-9) << c.what;
  }
}

}  // namespace
}  // namespace sdl_pacer_test
