// renderers_compare: the app's screens drawn twice, through the accelerated renderer (SDL's
// OpenGL renderer in a real window, as on a machine with a graphics device) and through the
// software path (the renderer on a surface, as the window on a machine without one draws),
// and the two pictures compared pixel by pixel within a small tolerance.
//
// The window opens on an Xvfb of its own (Mesa's OpenGL draws there with its software
// rasteriser), or on DISPLAY where there is no Xvfb; with neither, or without OpenGL, the test
// is skipped and says why, unless VM_REQUIRE_ACCELERATED=1 makes that a failure (CI sets it).
// A screen that differs is written to VM_COMPARE_OUT (a temporary folder by default) as
// NAME_software.png, NAME_accelerated.png and NAME_diff.png (the difference, brightened);
// VM_COMPARE_KEEP=1 writes the two pictures of every screen. Each screen's line of output
// gives its pixels off, the mean difference of its channels and the largest.
//
//   build/renderers_compare [--gtest_filter=...]    (VM_COMPARE_SIZE=WxH, 1280x720 by default)
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/backend/sdl/renderer.h"
#include "engine/log/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "src/core/card_table.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "test/support/screen_tour.h"
#include "test/support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
namespace cards = vellmira::cards;
using vellmira::globals;

// A pixel is off when one of its channels differs by more than this: the two renderers filter
// and round edges a little differently, a wrong colour or a misplaced picture is far beyond.
constexpr int kNear = 24;
// At most this many pixels may be off for each pixel of the screen's width and height together
// (the edges of turned text, whose count grows with the screen's sides, not its area), and the
// mean difference of all its channels stays below kMeanLimit. Turned pictures drawn with hard
// edges on one side and soft on the other are off by about twice as many.
constexpr double kOffPerSide = 0.13;
constexpr double kMeanLimit = 1.0;

bool required() {
  const char* v = std::getenv("VM_REQUIRE_ACCELERATED");
  return v && *v == '1';
}

struct Size {
  int w = 1280, h = 720;
};
Size compare_size() {
  Size s;
  if (const char* v = std::getenv("VM_COMPARE_SIZE"))
    if (std::sscanf(v, "%dx%d", &s.w, &s.h) != 2 || s.w < 64 || s.h < 64) s = Size{};
  return s;
}

struct Picture {
  int w = 0, h = 0;
  std::vector<Uint32> px;  // ARGB8888, rows top to bottom
};

struct Difference {
  long off = 0;  // pixels off by more than kNear in a channel
  double mean = 0;
  int worst = 0;
  SDL_Rect off_bounds{};
};

Difference compare(const Picture& a, const Picture& b) {
  Difference d;
  int x0 = a.w, y0 = a.h, x1 = -1, y1 = -1;
  double sum = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      const Uint32 p = a.px[y * a.w + x], q = b.px[y * a.w + x];
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int c = std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255));
        sum += c;
        most = std::max(most, c);
      }
      d.worst = std::max(d.worst, most);
      if (most > kNear) {
        ++d.off;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
  d.mean = sum / (3.0 * a.w * a.h);
  if (d.off > 0) d.off_bounds = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  return d;
}

void save(const Picture& p, const fs::path& file) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Uint32*>(p.px.data()), p.w, p.h,
                                                      32, p.w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  IMG_SavePNG(s, file.string().c_str());
  SDL_FreeSurface(s);
}

// Both renderers, each with the engine's renderer over it, kept from screen to screen as a
// window keeps its renderer from scene to scene.
class Renderers {
 public:
  // False, with `why`, when no window with the OpenGL renderer can be opened.
  bool open(Size size, std::string& why) {
    size_ = size;
    ::setenv("SDL_VIDEODRIVER", "x11", 1);                 // the tests' dummy driver has no OpenGL
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // as the window sets it
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      why = std::string("SDL cannot open the display: ") + SDL_GetError();
      return false;
    }
    video_ = true;
    int opengl = -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
      SDL_RendererInfo info{};
      if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, "opengl") == 0)
        opengl = i;
    }
    if (opengl < 0) {
      why = "SDL has no OpenGL renderer";
      return false;
    }
    window_ = SDL_CreateWindow("renderers_compare", 0, 0, size.w, size.h, 0);
    gl_ = window_ ? SDL_CreateRenderer(window_, opengl, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!gl_) {
      why = std::string("no OpenGL renderer: ") + SDL_GetError();
      return false;
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(gl_, &ow, &oh);
    if (ow != size.w || oh != size.h) {
      why = "the window drew at " + std::to_string(ow) + "x" + std::to_string(oh);
      return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
      if (const unsigned char* n = get(kGlRenderer)) gl_name_ = reinterpret_cast<const char*>(n);
    accelerated_ = std::make_unique<engine::sdl::Renderer>(gl_);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_ARGB8888);
    soft_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (!soft_) {
      why = std::string("no software renderer: ") + SDL_GetError();
      return false;
    }
    software_ = std::make_unique<engine::sdl::Renderer>(soft_);
    software_->set_target(surface_);
    return true;
  }
  ~Renderers() {
    accelerated_.reset();
    software_.reset();
    if (soft_) SDL_DestroyRenderer(soft_);
    if (surface_) SDL_FreeSurface(surface_);
    if (gl_) SDL_DestroyRenderer(gl_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  const std::string& gl_name() const { return gl_name_; }

  // The loaded scene through each; the window's pixels are read before its present, as a
  // screenshot of the window is.
  Picture draw_accelerated() {
    draw(*accelerated_);
    Picture p = blank();
    if (SDL_RenderReadPixels(gl_, nullptr, SDL_PIXELFORMAT_ARGB8888, p.px.data(), p.w * 4) != 0)
      ADD_FAILURE() << "cannot read the window's pixels: " << SDL_GetError();
    SDL_RenderPresent(gl_);
    return p;
  }
  Picture draw_software() {
    draw(*software_);
    Picture p = blank();
    for (int y = 0; y < p.h; ++y)
      std::memcpy(&p.px[y * p.w], static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch,
                  p.w * 4);
    return p;
  }

 private:
  // Twice, as a shot is drawn: the first frame loads the art, and a sprite rasterised again at
  // a larger size part-way through it leaves the quads listed before with the one it replaced.
  static void draw(engine::sdl::Renderer& r) {
    r.invalidate();
    r.draw_frame();
    r.invalidate();
    r.draw_frame();
  }
  Picture blank() const {
    Picture p;
    p.w = size_.w, p.h = size_.h;
    p.px.assign(static_cast<size_t>(p.w) * p.h, 0);
    return p;
  }

  Size size_;
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* gl_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* soft_ = nullptr;
  std::unique_ptr<engine::sdl::Renderer> accelerated_, software_;
  std::string gl_name_;
};

// Screen names of the tour's question cards: "qcard_t<test>_<q>" -> the card's index.
int card_of_screen(const std::string& screen) {
  int test = 0, q = 0;
  if (std::sscanf(screen.c_str(), "qcard_t%d_%d", &test, &q) != 2) return -1;
  return cards::card_of(test, q);
}

class RenderersCompare : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::set_log_to_stderr(false);
    IMG_Init(IMG_INIT_PNG);
    const Size size = compare_size();
    // An Xvfb of its own, so that the pixels do not depend on the desktop's windows; the
    // desktop's display only where there is no Xvfb.
    display_ = std::make_unique<vmtest::VirtualDisplay>(std::to_string(size.w) + "x" +
                                                        std::to_string(size.h) + "x24");
    std::string where = display_->name();
    if (where.empty())
      if (const char* d = std::getenv("DISPLAY"); d && *d) where = d;
    if (where.empty()) {
      why_not_ = display_->why_not() + ", and no DISPLAY is set";
      return;
    }
    ::setenv("DISPLAY", where.c_str(), 1);
    renderers_ = std::make_unique<Renderers>();
    if (!renderers_->open(size, why_not_)) {
      renderers_.reset();
      return;
    }
    std::printf("renderers_compare: %dx%d on display %s, OpenGL: %s\n", size.w, size.h,
                where.c_str(), renderers_->gl_name().c_str());
  }
  static void TearDownTestSuite() {
    renderers_.reset();
    display_.reset();
    IMG_Quit();
  }
  void SetUp() override {
    if (renderers_) return;
    if (required()) FAIL() << "the accelerated renderer cannot be drawn with: " << why_not_;
    GTEST_SKIP() << "the accelerated renderer cannot be drawn with: " << why_not_;
  }

  // Draws the screen on show through both renderers and compares them.
  void check(const std::string& screen) {
    ++compared_;
    const Picture soft = renderers_->draw_software();
    const Picture gl = renderers_->draw_accelerated();
    const Difference d = compare(soft, gl);
    const long limit = static_cast<long>(kOffPerSide * (soft.w + soft.h));
    std::printf("%-24s %7ld pixels off, mean difference %.3f, the largest %d\n", screen.c_str(),
                d.off, d.mean, d.worst);
    const fs::path out = out_dir();
    const bool alike = d.off <= limit && d.mean <= kMeanLimit;
    if (!alike || std::getenv("VM_COMPARE_KEEP")) {
      save(soft, out / (screen + "_software.png"));
      save(gl, out / (screen + "_accelerated.png"));
    }
    if (alike) return;
    Picture diff = soft;
    for (size_t i = 0; i < diff.px.size(); ++i) {
      Uint32 v = 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8) {
        const int c = std::abs(static_cast<int>((soft.px[i] >> shift) & 255) -
                               static_cast<int>((gl.px[i] >> shift) & 255));
        v |= static_cast<Uint32>(std::min(255, c * 8)) << shift;
      }
      diff.px[i] = v;
    }
    save(diff, out / (screen + "_diff.png"));
    ADD_FAILURE() << screen << ": " << d.off << " pixels off by more than " << kNear << " (at most "
                  << limit << "), within " << d.off_bounds.w << "x" << d.off_bounds.h << " at "
                  << d.off_bounds.x << "," << d.off_bounds.y << "; mean difference " << d.mean << " (at most "
                  << kMeanLimit << "), the largest " << d.worst << "; pictures in " << out.string();
  }

  static fs::path out_dir() {
    const char* v = std::getenv("VM_COMPARE_OUT");
    fs::path p = v && *v ? fs::path(v) : fs::temp_directory_path() / "renderers_compare";
    fs::create_directories(p);
    return p;
  }

  // Walks the tour's stops named in `stops`, checking the screens `wanted` accepts; every
  // stop's screens it accepted are counted.
  void walk(const std::set<std::string>& stops, const std::function<bool(const std::string&)>& wanted) {
    const Size size = compare_size();
    for (const vmtest::TourStop& stop : vmtest::screen_tour()) {
      if (!stops.count(stop.name)) continue;
      stop.walk({.width = size.w, .height = size.h}, [&](const std::string& screen, vmtest::Harness&) {
        if (wanted(screen)) check(screen);
      });
    }
  }

  int compared_ = 0;
  static std::unique_ptr<vmtest::VirtualDisplay> display_;
  static std::unique_ptr<Renderers> renderers_;
  static std::string why_not_;
};

std::unique_ptr<vmtest::VirtualDisplay> RenderersCompare::display_;
std::unique_ptr<Renderers> RenderersCompare::renderers_;
std::string RenderersCompare::why_not_;

TEST_F(RenderersCompare, MenuPanelsListReadingAndEmailScreensDrawAlike) {
  const std::set<std::string> screens{"menu",          "menu_hover", "settings",
                                      "profiles",      "list_1",     "group_card",
                                      "group_results", "email",      "keyboard"};
  walk({"menu", "settings", "profiles", "list_1", "group", "email"},
       [&](const std::string& s) { return screens.count(s) > 0; });
  EXPECT_EQ(compared_, static_cast<int>(screens.size()));
}

// A card of each answer layout (the cards that share a navigation graph place their answers
// alike), and the reading of every third test.
TEST_F(RenderersCompare, ACardOfEachLayoutAndReadingsDrawAlike) {
  std::set<int> graphs;
  int readings = 0;
  walk({"cards"}, [&](const std::string& s) {
    if (const int c = card_of_screen(s); c >= 0)
      return graphs.insert(cards::card_table()[c].graph).second;
    int test = 0;
    return std::sscanf(s.c_str(), "reading_t%d", &test) == 1 && test % 3 == 1 && ++readings > 0;
  });
  EXPECT_EQ(static_cast<int>(graphs.size()), cards::kGraphCount);
  EXPECT_EQ(readings, 5);
  EXPECT_EQ(compared_, cards::kGraphCount + 5);
}

// Panels part-way through their entrance: sliding, fading and scaled.
TEST_F(RenderersCompare, PanelsMidEntranceDrawAlike) {
  const Size size = compare_size();
  for (const char* button : {"SideMenu", "Carta", "MainButton1"}) {
    vmtest::Harness h;
    engine::ui::set_screen_size(static_cast<float>(size.w), static_cast<float>(size.h));
    globals::user_name[0] = "Alice";
    globals::GL_INPUT = vellmira::input_mode::kMouse;
    globals::GL_DETAILS = 3;
    globals::device_has_mouse = 1;
    engine::ui::install_event_system();
    h.boot({.scene = "start"});
    h.run(4.0);
    ASSERT_TRUE(h.click(button)) << button;
    h.run(0.2);
    check(std::string("entering_") + button);
  }
  EXPECT_EQ(compared_, 3);
}

}  // namespace
