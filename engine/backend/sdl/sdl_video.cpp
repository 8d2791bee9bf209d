#include "engine/backend/sdl/sdl_video.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "engine/backend/sdl/devices.h"
#include "engine/backend/sdl/renderer.h"
#include "engine/backend/sdl/sound.h"
#include "engine/backend/sdl/work_team.h"
#include "engine/backend/sdl/x11_link.h"
#include "engine/backend/ttf/ttf.h"
#include "engine/log/log.h"
#include "engine/platform/app_name.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings.h"
#include "engine/platform/platform.h"
#include "engine/text/font.h"
#include "engine/ui/layout.h"

namespace engine::sdl {

namespace {

class SdlVideo : public VideoBackend {
 public:
  ~SdlVideo() override { close(); }

  // The sprite store's workers, before SDL and the window: opening them takes long (an X
  // connection, input methods, a GL probe), and the first scene's art, asked for meanwhile, is
  // rasterised or read back from the disk cache on other cores by the time the first frame
  // is drawn. The SDL_Renderer is attached once the window has one. A window opens at the size
  // asked for, and the canvas is laid out at it meanwhile; a full-screen one has the display's
  // size, known only once SDL is up.
  bool prepare(const AppOptions& opts) override {
    if (prepared_) return false;
    prepared_ = true;
    // SDL works out what the CPU offers the first time it is asked, without a lock; two threads
    // asking at once (rasterisers making their first surfaces, the sound thread converting its
    // first clip) can leave it believing there is no SSE2, and then it has no audio converters
    // at all ("No conversion from source format to float available" for every clip). Asked here,
    // before any thread of ours starts.
    SDL_HasSSE2();
    // SDL keeps its hints in a list without a lock, which every SDL thread reads as it starts:
    // they are set before the first of ours.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
#ifdef __GLIBC__
    // The threads that draw and rasterise share two heaps rather than one each: what a heap
    // freed stays with it, and a dozen of them would each keep their peak.
    mallopt(M_ARENA_MAX, 2);
#endif
    IMG_Init(IMG_INIT_PNG);
    if (!opts.font_dir.empty()) set_font_dir(opts.font_dir);
    renderer_ = std::make_unique<Renderer>(nullptr, std::filesystem::path{}, default_raster_cache_dir());
    const int cache_mb = settings::get_int("raster_cache_mb", 64);
    renderer_->sprites().set_cache_bound(static_cast<uint64_t>(std::max(cache_mb, 0)) << 20);
    // Art is rasterised on worker threads, ahead of the frames that show it where it can be:
    // a scene that loads in steps has its art asked for while it loads.
    renderer_->sprites().set_background(true);
    // A large redraw (an entrance, a wipe) is drawn in bands on a few more cores.
    renderer_->set_band_helpers(std::clamp(usable_cores() - 1, 0, 3));
    set_asset_stepper([this](Object& staging, int step) {
      if (step == 0 && renderer_) renderer_->prefetch_tree(staging);
      return 0;
    });
    if (opts.fullscreen) return false;
    ui::set_screen_size(static_cast<float>(window_size(opts.window_w)),
                        static_cast<float>(window_size(opts.window_h)));
    return true;
  }
  static int window_size(int asked) { return std::max(1, asked); }

  bool open(const AppOptions& opts) override {
    prepare(opts);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      log(std::string("video: SDL cannot start: ") + SDL_GetError());
      return false;
    }
    sdl_up_ = true;

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opts.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(app_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               window_size(opts.window_w), window_size(opts.window_h), flags);
    if (!window_) {
      log(std::string("video: no window: ") + SDL_GetError());
      return false;
    }
    if (!choose_renderer()) return false;
    renderer_->attach(sdl_renderer_);
    screenshot_run_ = !opts.screenshot.empty();
    pacer_.attach(window_, sdl_renderer_, software_, vsync_, screenshot_run_);
    x11::watch_display(window_);
    if (opts.fullscreen) cover_display_if_refused();
    report_display();
    update_geometry();
    start_ = SDL_GetPerformanceCounter();
    pacer_.ended(seconds());
    return true;
  }

  bool poll(Input& in) override {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      pacer_.touched(seconds());  // input, or the window itself changing
      switch (e.type) {
        case SDL_QUIT: open = false; break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
            update_geometry();
          else if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) report_display();
          else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) renderer_->invalidate();
          else if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
          break;
        case SDL_RENDER_TARGETS_RESET: renderer_->invalidate(); break;
        case SDL_RENDER_DEVICE_RESET:
          // Every texture of the renderer is gone; sprites and labels are made again.
          renderer_->drop_textures();
          break;
        default: break;
      }
      devices_.handle(e, in);
    }
    // Whatever changed the drawable, with an event or without, the canvas follows it.
    if (drawable_size() != laid_size_) update_geometry();
    devices_.update(in);
    if (in.anything_held()) pacer_.touched(seconds());
    // A window destroyed under the app ends the run by its ordinary way out.
    return open && !x11::window_lost();
  }

  void render() override {
    take_sound();
    const double began = seconds();
    renderer_->draw_frame();
    if (report_.on) report_.drew(renderer_->stats(), true);
    const double drawn = seconds();
    const double drawn_again = pace();
    const double paced = seconds();
    // A frame in which nothing changed presents nothing: the window keeps the last one.
    const bool first = !pacer_.presented();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_renderer_, &w, &h);
    const bool changed = pacer_.present(renderer_->stats(), w, h);
    const double end = seconds();
    // The whole frame: the steps since the last one, drawing and present, the wait left out.
    if (report_.on) {
      const double draw = drawn - began + drawn_again;
      if (report_.frame((began - pacer_.last_end()) + draw + (end - paced), changed, !first, end))
        report_memory();
      report_.long_frame(began - pacer_.last_end(), draw, end - paced, display_rate_);
    }
    pacer_.ended(end);
    if (changed && first) first_present();
    const auto& st = renderer_->stats();
    if (changed && !shown_art_ && st.images > 0 && st.pending == 0 && st.placeholders == 0)
      first_art();
  }

  bool save_screenshot(const std::string& png_path) override {
    // Drawn again, with all its art, and read before presenting: after a present the back
    // buffer is undefined.
    renderer_->sprites().finish();
    renderer_->invalidate();  // the whole frame, even when nothing changed since the last one
    renderer_->draw_frame();
    int w = 0, h = 0;
    bool ok = false;
    if (SDL_GetRendererOutputSize(sdl_renderer_, &w, &h) == 0 && w > 0 && h > 0) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (s && SDL_RenderReadPixels(sdl_renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels,
                                    s->pitch) == 0) {
        ok = IMG_SavePNG(s, png_path.c_str()) == 0;
        if (!ok) log(std::string("video: cannot write ") + png_path + ": " + IMG_GetError());
      } else {
        log(std::string("video: cannot read the window's pixels: ") + SDL_GetError());
      }
      if (s) SDL_FreeSurface(s);
    }
    SDL_RenderPresent(sdl_renderer_);
    return ok;
  }

  double seconds() override {
    static const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter() - start_) / freq;
  }

 private:
  // The accelerated renderer, unless it runs on a software rasteriser (a machine without a
  // GPU, a virtual display): then our own software path, which draws and presents only what
  // changed, costs a fraction of it. SDL_RENDER_DRIVER chooses instead when it is set.
  bool choose_renderer() {
    std::string why;
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (asked && *asked) {
      why = std::string("SDL_RENDER_DRIVER is ") + asked;
      if (SDL_strcasecmp(asked, "software") == 0) use_window_surface();
      sdl_renderer_ = SDL_CreateRenderer(window_, -1, 0);
    } else {
      if (!x11::direct_rendering(window_)) {
        why = "the display offers no direct rendering, so OpenGL would draw in software";
      } else if (const std::string rasteriser = software_rasteriser(); !rasteriser.empty()) {
        why = "the accelerated renderer would draw with " + rasteriser + ", a software rasteriser";
      } else {
        sdl_renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        why = sdl_renderer_ ? "a graphics device"
                            : std::string("no accelerated renderer: ") + SDL_GetError();
      }
      if (!sdl_renderer_) {
        use_window_surface();
        sdl_renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      }
    }
    if (!sdl_renderer_) {
      log(std::string("video: no renderer: ") + SDL_GetError());
      return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdl_renderer_, &info) == 0) {
      software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
      // A software renderer presents at once whatever its flags say.
      vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && !software_;
      log(std::string("video: renderer ") + (info.name ? info.name : "?") +
          (vsync_ ? " with vsync" : "") + " (" + why + ")");
    }
    return true;
  }

  // The software renderer draws into the window's surface; SDL would otherwise show that
  // surface through a texture of an accelerated renderer, a full upload every frame.
  static void use_window_surface() { SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); }

  // The OpenGL renderer's name when it is a software rasteriser, else "". Asked of a context on
  // a small hidden window, before an accelerated renderer loads its shaders, and only where
  // SDL's first choice of renderer draws with OpenGL.
  static std::string software_rasteriser() {
    SDL_RendererInfo first{};
    if (SDL_GetRenderDriverInfo(0, &first) != 0 || !first.name || SDL_strncmp(first.name, "opengl", 6) != 0)
      return {};
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return {};
    std::string n;
    if (SDL_GLContext gl = SDL_GL_CreateContext(probe)) {
      using GetString = const unsigned char* (*)(unsigned);
      constexpr unsigned kGlRenderer = 0x1F01;
      auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      if (const unsigned char* name = get ? get(kGlRenderer) : nullptr)
        n = reinterpret_cast<const char*>(name);
      SDL_GL_DeleteContext(gl);
    }
    SDL_DestroyWindow(probe);
    SDL_GL_UnloadLibrary();  // its driver's memory goes with it
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader", "lavapipe"})
      if (n.find(soft) != std::string::npos) return n;
    return {};
  }

  void take_sound() {
    if (!sound_ready_.load()) return;
    sound_ready_.store(false);
    end_sound_thread();
    if (opened_sound_) {
      audio::set_backend(std::move(opened_sound_));
      sound_ = true;
    }
  }
  void end_sound_thread() {
    if (sound_thread_) SDL_WaitThread(sound_thread_, nullptr);
    sound_thread_ = nullptr;
  }

  // Controllers are looked for once the first frame is on screen: that reads the system's input
  // devices, milliseconds the first frame need not wait for. Those connected come as added
  // events, which the next poll reads. They are optional: a machine without joystick support
  // still gets a window.
  void open_controllers() {
    controllers_ = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
      log(std::string("video: no game controller support: ") + SDL_GetError());
  }

  // Sound opens on its own thread once the first frame is on screen, so a slow or failing
  // audio device never holds a frame back; the app plays through the null backend until then.
  void first_present() {
    // Before the sound thread starts: SDL starts its subsystems and keeps its hints without a
    // lock, so the controllers' start may not run beside the sound's (nor beside the clips'
    // loading, which reads hints).
    open_controllers();
    // An SDL thread, so what SDL keeps per thread goes with it.
    sound_thread_ = SDL_CreateThread(
        [](void* self) {
          auto* v = static_cast<SdlVideo*>(self);
          v->opened_sound_ = SdlSound::open();
          v->sound_ready_.store(true);
          return 0;
        },
        "sound open", this);
    if (!sound_thread_) {
      opened_sound_ = SdlSound::open();
      sound_ready_.store(true);
    }
    report_.line("first present");
    if (env_on("QUIT_AT_FIRST_PRESENT")) platform().quit();
  }
  // The first frame presented with every picture it lists drawn from its art.
  void first_art() {
    shown_art_ = true;
    report_.line("first art");
    if (env_on("QUIT_AT_FIRST_ART")) platform().quit();
  }
  static bool env_on(const char* name) {
    const char* v = SDL_getenv((app_env_prefix() + name).c_str());
    return v && *v == '1';
  }

  // Lines for the window bench (bench/window_bench.cpp) on standard output, with
  // <APP>_FRAME_REPORT=1 (or either QUIT_AT variable): "first present", "first art", and once
  // a second "frames N presented P longest MS" (whole frames after the first, see render()),
  // and a "long frame" line for each whole frame over a display frame's time (at 60 Hz 16.7 ms)
  // with where its time went and what it drew.
  struct Report {
    bool on = env_on("FRAME_REPORT") || env_on("QUIT_AT_FIRST_PRESENT") || env_on("QUIT_AT_FIRST_ART");
    int frames = 0, presented = 0;
    double longest = 0, since = -1;
    void line(const char* text) const {
      if (!on) return;
      std::printf("%s\n", text);
      std::fflush(stdout);
    }
    // True when it printed the second's line. The frames up to the first present are the
    // start's (its figure is the time to "first present"), not counted in `longest`.
    bool frame(double seconds_taken, bool shown, bool counts, double now) {
      if (since < 0) since = now;
      ++frames, presented += shown;
      if (counts) longest = std::max(longest, seconds_taken);
      if (now - since < 1.0) return false;
      std::printf("frames %d presented %d longest %.1f ms\n", frames, presented, longest * 1000.0);
      std::fflush(stdout);
      frames = presented = 0, longest = 0, since = now;
      return true;
    }
    // A drawing of the frame (first: its first; a frame is drawn again when a raster it waited
    // for comes): what the frame's drawings did together.
    void drew(const Renderer::Stats& st, bool first) {
      if (first) {
        stats = st, drawings = 1;
        return;
      }
      ++drawings;
      stats.prefetch_ms += st.prefetch_ms, stats.list_ms += st.list_ms,
          stats.labels_ms += st.labels_ms, stats.change_ms += st.change_ms;
      stats.still_ms += st.still_ms, stats.regions_ms += st.regions_ms, stats.end_ms += st.end_ms;
      stats.drawn_pixels += st.drawn_pixels, stats.work += st.work, stats.drawn += st.drawn;
      stats.label_renders += st.label_renders, stats.bands = std::max(stats.bands, st.bands);
      stats.bands_again += st.bands_again, stats.quads = st.quads;
      stats.drawn_regions.insert(stats.drawn_regions.end(), st.drawn_regions.begin(),
                                 st.drawn_regions.end());
      if (st.redrawn.w > 0 && stats.redrawn.w > 0)
        SDL_UnionRect(&stats.redrawn, &st.redrawn, &stats.redrawn);
      else if (st.redrawn.w > 0) stats.redrawn = st.redrawn;
    }
    void long_frame(double steps, double draw, double present, int rate) {
      const Renderer::Stats& st = stats;
      // What the main thread did meanwhile: ran, or waited for a core while it could run (a
      // busy machine); the rest of the frame it slept or waited for another thread.
      const auto [ran, ready] = thread_times();
      const double ran_ms = (ran - ran_before) / 1e6, ready_ms = (ready - ready_before) / 1e6;
      ran_before = ran, ready_before = ready;
      const double total = steps + draw + present;
      if (total < 1.0 / std::max(rate, 1)) return;
      const SDL_Rect& r = st.redrawn;
      std::printf(
          "long frame %.1f ms in %s: steps %.1f draw %.1f in %d drawings (prefetch %.1f list %.1f labels %.1f "
          "changes %.1f still %.1f regions %.1f end %.1f) present %.1f; redrawn %dx%d, %ld pixels "
          "(work %ld) in %zu regions in %d bands (%d again), %d of %d quads, %d labels made; main "
          "thread ran %.1f, waited for a core %.1f\n",
          total * 1000.0, active_scene().c_str(), steps * 1000.0, draw * 1000.0, drawings,
          st.prefetch_ms, st.list_ms, st.labels_ms, st.change_ms, st.still_ms, st.regions_ms,
          st.end_ms, present * 1000.0, r.w, r.h, st.drawn_pixels, st.work, st.drawn_regions.size(),
          std::max(st.bands, 1), st.bands_again, st.drawn, st.quads, st.label_renders, ran_ms, ready_ms);
      std::fflush(stdout);
    }
    // The drawing thread's time on a core and time ready to run but waiting for one, in ns
    // (zeros where the system does not say). Read every frame: the file is opened once and
    // read again from its start, which costs a fraction of opening it by its path each time.
    std::pair<double, double> thread_times() {
      double ran = 0, ready = 0;
#ifdef __linux__
      if (schedstat_ == -2)
        schedstat_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
      char text[96];
      const ssize_t n = schedstat_ >= 0 ? ::pread(schedstat_, text, sizeof text - 1, 0) : -1;
      if (n > 0) {
        text[n] = 0;
        char* end = nullptr;
        ran = std::strtod(text, &end);
        ready = std::strtod(end, nullptr);
      }
#endif
      return {ran, ready};
    }
    Report() = default;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    ~Report() {
#ifdef __linux__
      if (schedstat_ >= 0) ::close(schedstat_);
#endif
    }
    Renderer::Stats stats;  // of this frame's drawings (drew())
    int drawings = 0;
    double ran_before = 0, ready_before = 0;
    int schedstat_ = -2;  // -2: not opened yet, -1: not there
  };

  // Once a second with the frame report: the pixel memory the drawing holds (rasters, label
  // ink, kept still layers and scaled copies), the font faces open, and the heap: in use,
  // free but kept, and mapped on its own (the large blocks), in MB.
  void report_memory() {
    constexpr double kMB = 1048576.0;
    const ttf::FaceMemory fonts = ttf::face_memory();
    double used = 0, kept_free = 0, mapped = 0;
#ifdef __GLIBC__
    const struct mallinfo2 heap = mallinfo2();
    used = static_cast<double>(heap.uordblks), kept_free = static_cast<double>(heap.fordblks);
    mapped = static_cast<double>(heap.hblkhd);
#endif
    std::printf(
        "memory rasters %.1f labels %.1f kept %.1f fonts %.1f MB in %d faces; heap %.1f used %.1f "
        "free %.1f mapped\n",
        static_cast<double>(renderer_->sprites().raster_bytes()) / kMB,
        static_cast<double>(renderer_->label_bytes()) / kMB,
        static_cast<double>(renderer_->kept_bytes()) / kMB, static_cast<double>(fonts.bytes) / kMB,
        fonts.faces, used / kMB, kept_free / kMB, mapped / kMB);
    std::fflush(stdout);
  }

  // The display the window is on, as the platform layer reports it (command-line values win).
  void report_display() {
    int d = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (d < 0) d = 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(d, &mode) == 0 && mode.w > 0 && mode.h > 0)
      platform().set_screen(mode.w, mode.h);
    // Frames follow the display's refresh (60 a second when it does not say).
    display_rate_ = SDL_GetDesktopDisplayMode(d, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate
                                                                                      : 60;
    float ddpi = 0;
    if (SDL_GetDisplayDPI(d, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) platform().set_dpi(ddpi);
  }

  // The size the renderer draws at: pixels, which a high-DPI window has more of than window
  // units (the window's size where the renderer does not say).
  std::pair<int, int> drawable_size() const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdl_renderer_, &w, &h) != 0 || w <= 0 || h <= 0)
      SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
  }

  // The canvas follows the drawable size.
  void update_geometry() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    laid_size_ = drawable_size();
    const auto [dw, dh] = laid_size_;
    if (dw > 0 && dh > 0) ui::set_screen_size(static_cast<float>(dw), static_cast<float>(dh));
    devices_.set_geometry(ww, wh, dw, dh);
    if (renderer_) renderer_->invalidate();  // a new window surface holds nothing yet
  }

  // Fullscreen is the window manager's to grant: without one that does, the window keeps its
  // windowed size on the X server while SDL draws for the whole display, and the picture is
  // cut. The window then covers the display itself, borderless, and has the size it is drawn
  // for.
  void cover_display_if_refused() {
    int sw = 0, sh = 0, rw = 0, rh = 0;
    SDL_GetWindowSize(window_, &sw, &sh);
    if (!x11::real_size(window_, rw, rh) || (rw == sw && rh == sh)) return;
    SDL_Rect b{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &b) != 0) return;
    log("video: fullscreen not granted (" + std::to_string(rw) + "x" + std::to_string(rh) +
        "); the window covers the display");
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, b.x, b.y);
    SDL_SetWindowSize(window_, b.w, b.h);
  }

  // Waits for the frame rate the app asks for (see FramePacer). A frame that left a picture out
  // for want of its raster is drawn again as soon as a raster comes meanwhile, and presented at
  // once when that drew anything: a scene's pictures show as they are made, not a display frame
  // later. The window's first frame waits a little for its art (FramePacer::wait), so that it
  // shows with it. Returns the seconds spent drawing again.
  double pace() {
    pacer_.set_rates(platform().target_frame_rate(), display_rate_);
    double drawing = 0;
    for (;;) {
      const bool missing = renderer_->stats().pending > 0;
      const double wait = pacer_.wait(seconds(), missing);
      if (wait <= 0) return drawing;
      if (!missing) {
        SDL_Delay(static_cast<Uint32>(wait * 1000.0));
        return drawing;
      }
      if (!renderer_->sprites().wait_for_raster(wait)) return drawing;
      // Only a raster taken in to draw is drawn again for (not one made for the disk alone).
      if (!renderer_->sprites().begin_frame()) continue;
      pacer_.keep(renderer_->stats());
      const double began = seconds();
      renderer_->draw_frame();
      drawing += seconds() - began;
      if (report_.on) report_.drew(renderer_->stats(), false);
      if (pacer_.presented() && !renderer_->stats().regions.empty()) return drawing;
    }
  }

  void close() {
    set_asset_stepper(nullptr);
    end_sound_thread();  // an open still under way ends; its device goes
    opened_sound_.reset();
    if (sound_) audio::set_backend(nullptr);  // back to the null backend before the device goes
    sound_ = false;
    devices_.release();
    renderer_.reset();
    if (sdl_renderer_) SDL_DestroyRenderer(sdl_renderer_);
    sdl_renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    if (window_) x11::settle_display();  // a window destroyed under the app answers with errors
    window_ = nullptr;
    if (prepared_) IMG_Quit();
    prepared_ = false;
    if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controllers_ = false;
    if (sdl_up_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdl_up_ = false;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_renderer_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  Devices devices_;
  std::pair<int, int> laid_size_{0, 0};  // the drawable size the canvas was laid out for
  bool prepared_ = false;  // prepare() ran: the sprite store's workers are up, SDL_image too
  bool sdl_up_ = false;
  bool controllers_ = false;  // the game controller subsystem was started (open_controllers())
  bool sound_ = false;
  SDL_Thread* sound_thread_ = nullptr;
  std::unique_ptr<SdlSound> opened_sound_;  // set by the sound thread, then sound_ready_
  std::atomic<bool> sound_ready_{false};
  bool vsync_ = false;
  bool software_ = false;
  bool screenshot_run_ = false;
  FramePacer pacer_;
  bool shown_art_ = false;
  Report report_;
  Uint64 start_ = 0;
  int display_rate_ = 60;
};

}  // namespace

std::unique_ptr<VideoBackend> make_video() { return std::make_unique<SdlVideo>(); }

}  // namespace engine::sdl
