// The desktop window backend under SDL's dummy video driver: the windowed loop writes a
// screenshot of the scene, a resized window keeps canvas positions proportional, closing the
// window ends the loop, and the platform layer hears the real display.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "engine/app/app.h"
#include "engine/backend/sdl/sdl_video.h"
#include "engine/log/log.h"
#include "engine/object/world.h"
#include "engine/scene/frame.h"
#include "engine/platform/platform.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

SDL_Window* the_window() {
  for (Uint32 id = 1; id < 64; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

struct Shot {
  SDL_Surface* s = nullptr;
  explicit Shot(const fs::path& p) {
    if (SDL_Surface* raw = IMG_Load(p.string().c_str())) {
      s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~Shot() {
    if (s) SDL_FreeSurface(s);
  }
  // Colour at a fraction of the picture's width and height (from the top left).
  SDL_Color at(float fx, float fy) const {
    int x = static_cast<int>(fx * static_cast<float>(s->w)),
        y = static_cast<int>(fy * static_cast<float>(s->h));
    Uint32 p = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
    SDL_Color c;
    SDL_GetRGBA(p, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
  }
};

bool is(SDL_Color c, int r, int g, int b) {
  return std::abs(c.r - r) < 8 && std::abs(c.g - g) < 8 && std::abs(c.b - b) < 8;
}

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_log_to_stderr(false);
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);  // the driver CI uses, unless the caller chose one
    reset_platform();
    reset_world();
    shot = fs::temp_directory_path() / ("vm_sdl_shot_" + std::to_string(::getpid()) + ".png");
    opts.window_w = 640;
    opts.window_h = 360;
    opts.screenshot = shot.string();
    opts.after = 0.1f;
    video = sdl::make_video();
    ASSERT_TRUE(video && video->open(opts));
    // Black background, red square anchored at a quarter across and a quarter down, green at
    // three quarters.
    Object& root = world().root();
    Object* bg = root.add_child("bg");
    bg->rect().stretch();
    bg->add<Image>()->color = Color(0, 0, 0);
    add_marker(root, {0.25f, 0.75f}, Color(1, 0, 0));
    add_marker(root, {0.75f, 0.25f}, Color(0, 1, 0));
  }
  void TearDown() override {
    video.reset();
    reset_world();
    reset_platform();
    std::error_code ec;
    fs::remove(shot, ec);
    set_log_to_stderr(true);
  }
  static void add_marker(Object& root, Vec2 anchor, Color c) {
    Object* o = root.add_child("marker");
    o->rect().set_anchors(anchor, anchor);
    o->rect().set_size(60, 60);
    o->add<Image>()->color = c;
  }

  AppOptions opts;
  fs::path shot;
  std::unique_ptr<VideoBackend> video;
};

TEST_F(SdlWindowTest, WindowedLoopWritesAScreenshotOfTheScene) {
  ASSERT_EQ(run_windowed(*video, opts), 0);
  Shot s(shot);
  ASSERT_NE(s.s, nullptr) << "no PNG written";
  EXPECT_EQ(s.s->w, 640);
  EXPECT_EQ(s.s->h, 360);
  EXPECT_TRUE(is(s.at(0.25f, 0.25f), 255, 0, 0));
  EXPECT_TRUE(is(s.at(0.75f, 0.75f), 0, 255, 0));
  EXPECT_TRUE(is(s.at(0.5f, 0.5f), 0, 0, 0));
  EXPECT_GE(engine::clock().time, opts.after);
}

TEST_F(SdlWindowTest, AResizedWindowKeepsCanvasPositionsProportional) {
  SDL_Window* w = the_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ui::canvas().screen_w, 640);
  for (auto [ww, wh] : {std::pair{1000, 400}, std::pair{500, 700}}) {
    SDL_SetWindowSize(w, ww, wh);
    EXPECT_TRUE(video->poll(input()));
    EXPECT_EQ(ui::canvas().screen_w, ww);
    EXPECT_EQ(ui::canvas().screen_h, wh);
    video->render();
    ASSERT_TRUE(video->save_screenshot(shot.string()));
    Shot s(shot);
    ASSERT_NE(s.s, nullptr);
    EXPECT_EQ(s.s->w, ww);
    EXPECT_TRUE(is(s.at(0.25f, 0.25f), 255, 0, 0)) << ww << "x" << wh;
    EXPECT_TRUE(is(s.at(0.75f, 0.75f), 0, 255, 0)) << ww << "x" << wh;
    // The reference canvas fits inside the window: one side matches, the other has room.
    EXPECT_FLOAT_EQ(
        std::min(ui::canvas().width / ui::kReferenceWidth, ui::canvas().height / ui::kReferenceHeight), 1.f);
  }
}

// The canvas is laid out for what the renderer draws at, however the window came to its size:
// made fullscreen, or changed while its events went elsewhere.
TEST_F(SdlWindowTest, TheCanvasFollowsTheDrawableAfterAnyChange) {
  SDL_Window* w = the_window();
  ASSERT_NE(w, nullptr);
  auto drawable = [&] {
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(SDL_GetRenderer(w), &dw, &dh);
    return std::pair{dw, dh};
  };
  auto laid = [] {
    return std::pair{static_cast<int>(ui::canvas().screen_w), static_cast<int>(ui::canvas().screen_h)};
  };
  ASSERT_EQ(SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
  EXPECT_TRUE(video->poll(input()));
  EXPECT_NE(drawable(), std::pair(640, 360));
  EXPECT_EQ(laid(), drawable());
  SDL_SetWindowFullscreen(w, 0);
  SDL_SetWindowSize(w, 800, 500);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  EXPECT_TRUE(video->poll(input()));
  EXPECT_EQ(drawable(), std::pair(800, 500));
  EXPECT_EQ(laid(), drawable());
}

TEST_F(SdlWindowTest, ClosingTheWindowEndsTheLoop) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_FALSE(video->poll(input()));
  // The app's own quit ends run_windowed too, before any screenshot time is reached.
  opts.after = 1000;
  platform().quit();
  EXPECT_EQ(run_windowed(*video, opts), 0);
}

TEST_F(SdlWindowTest, TheSystemTextInputRunsWhileAFieldWantsIt) {
  Object* field_obj = world().root().add_child("field");
  auto* field = field_obj->add<InputField>();
  video->poll(input());
  EXPECT_FALSE(SDL_IsTextInputActive());
  field->activate();
  video->poll(input());
  EXPECT_TRUE(SDL_IsTextInputActive());
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strcpy(e.text.text,
              "\xCE\xB1"
              "b");  // Greek alpha, then b
  SDL_PushEvent(&e);
  input().begin_frame();
  video->poll(input());
  EXPECT_EQ(input().text_typed(),
            "\xCE\xB1"
            "b");
  field->deactivate();
  video->poll(input());
  EXPECT_FALSE(SDL_IsTextInputActive());
}

// Before the window opens, the canvas is laid out at the size the window then draws at, so the
// art asked for meanwhile is made at the size the first frame shows it; a full-screen window's
// size is not known until it is open, and nothing is laid out for it.
TEST_F(SdlWindowTest, TheCanvasLaidOutBeforeTheWindowOpensIsTheWindows) {
  video.reset();
  ui::set_screen_size(100, 100);
  video = sdl::make_video();
  ASSERT_TRUE(video->prepare(opts));
  const std::pair<float, float> before{ui::canvas().screen_w, ui::canvas().screen_h};
  EXPECT_EQ(before, std::pair(640.f, 360.f));
  ASSERT_TRUE(video->open(opts));
  EXPECT_EQ(std::pair(ui::canvas().screen_w, ui::canvas().screen_h), before);
  video.reset();
  ui::set_screen_size(100, 100);
  opts.fullscreen = true;
  video = sdl::make_video();
  EXPECT_FALSE(video->prepare(opts));
  EXPECT_EQ(ui::canvas().screen_w, 100.f);
}

// Controllers are looked for once the first frame is on screen: a pad connected before then
// is found by the poll after it, and its buttons reach the input.
TEST_F(SdlWindowTest, APadConnectedBeforeTheFirstFrameIsFoundAfterIt) {
  // The dummy driver's window never has the keyboard focus, without which SDL drops pad
  // events.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                              SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  video->render();
  input().begin_frame();
  EXPECT_TRUE(video->poll(input()));
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
  input().begin_frame();
  EXPECT_TRUE(video->poll(input()));
  EXPECT_TRUE(input().key_down(Key::Joy0));
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
}

TEST_F(SdlWindowTest, TheDisplaySizeReachesThePlatformUnlessOverridden) {
  SDL_DisplayMode mode;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
  EXPECT_EQ(platform().screen_width(), mode.w);
  EXPECT_EQ(platform().screen_height(), mode.h);
  video.reset();
  platform().override_screen(1080, 2340);
  video = sdl::make_video();
  ASSERT_TRUE(video->open(opts));
  EXPECT_EQ(platform().screen_width(), 1080);
  EXPECT_EQ(platform().screen_height(), 2340);
}

}  // namespace

// A window left untouched whose frames change little goes at half the display's rate, at most
// 30 a second; input or a large change brings the full rate back, and a rate the app asks for
// is kept whatever happens.
TEST(FrameRate, HalvesOnlyForAnUntouchedWindowOfSmallChanges) {
  struct Case {
    int asked, display;
    double untouched, since_large;
    int want;
  } cases[] = {
      {-1, 60, 0.0, 10.0, 60},    // just touched
      {-1, 60, 1.9, 10.0, 60},    // touched a moment ago
      {-1, 60, 2.0, 10.0, 30},    // left alone, small changes only
      {-1, 60, 30.0, 0.5, 60},    // left alone, but a large change a moment ago
      {-1, 144, 30.0, 30.0, 30},  // a fast display: at most 30
      {-1, 50, 30.0, 30.0, 25},  {-1, 1, 30.0, 30.0, 1},
      {60, 60, 30.0, 30.0, 60},  // the app's own rate holds
      {24, 60, 0.0, 0.0, 24},    {5000, 60, 0.0, 0.0, 1000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sdl::frame_rate(c.asked, c.display, c.untouched, c.since_large), c.want)
        << c.asked << " " << c.display << " " << c.untouched << " " << c.since_large;
}
