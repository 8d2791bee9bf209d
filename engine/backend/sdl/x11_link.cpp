/*
 * Asks the X server about an SDL window, through functions looked up in libX11 and the display and
 * window handles SDL reports. watch_display() keeps those handles in globals and installs two
 * error handlers: one sets the flag window_lost() reads, the other ends the process.
 * settle_display() syncs on the kept display, so it does something only after watch_display().
 * Without SDL's X11 driver the same functions are stubs with fixed answers.
 */
#include "engine/backend/sdl/x11_link.h"

#include <SDL2/SDL_syswm.h>

#include <cstdlib>

#include "engine/app/app.h"
#include "engine/log/log.h"

namespace engine::sdl::x11 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);

// The X library's calls this file makes, looked up in the copy SDL loaded.
struct Xlib {
  Status (*get_window_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
  ErrorHandler (*set_error_handler)(ErrorHandler) = nullptr;
  IoErrorHandler (*set_io_error_handler)(IoErrorHandler) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  Bool (*query_extension)(Display*, const char*, int*, int*, int*) = nullptr;
  // query_extension is left out: only direct_rendering() needs it, and tests it there.
  bool ok() const {
    return get_window_attributes && set_error_handler && set_io_error_handler && sync;
  }
};

// Looked up on the first call and kept. The library is not unloaded here, so the pointers stay
// good; if it does not load, they are all null and ok() is false.
const Xlib& xlib() {
  static const Xlib x = [] {
    Xlib l;
    void* so = SDL_LoadObject("libX11.so.6");
    if (!so) return l;
    l.get_window_attributes = reinterpret_cast<decltype(l.get_window_attributes)>(
        SDL_LoadFunction(so, "XGetWindowAttributes"));
    l.set_error_handler = reinterpret_cast<decltype(l.set_error_handler)>(
        SDL_LoadFunction(so, "XSetErrorHandler"));
    l.set_io_error_handler = reinterpret_cast<decltype(l.set_io_error_handler)>(
        SDL_LoadFunction(so, "XSetIOErrorHandler"));
    l.sync = reinterpret_cast<decltype(l.sync)>(SDL_LoadFunction(so, "XSync"));
    l.query_extension = reinterpret_cast<decltype(l.query_extension)>(
        SDL_LoadFunction(so, "XQueryExtension"));
    return l;
  }();
  return x;
}

bool x11_window(SDL_Window* window, Display*& display, Window& w) {
  if (!window) return false;
  SDL_SysWMinfo info;
  // SDL reads the version to learn which struct layout the caller was built with, so it must be
  // set before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  w = info.info.x11.window;
  return display != nullptr && w != 0;
}

Display* g_display = nullptr;
Window g_window = 0;
bool g_lost = false;
ErrorHandler g_previous = nullptr;

extern "C" int on_error(Display* d, XErrorEvent* e) {
  if (g_window != 0 && e->resourceid == g_window) {
    if (!g_lost) log("video: the window was destroyed under the app");
    g_lost = true;
    return 0;
  }
  return g_previous ? g_previous(d, e) : 0;
}

extern "C" int on_io_error(Display*) {
  // The X library ends the process when this returns; the state is saved first.
  log("video: the connection to the display was lost");
  take_way_out();
  std::_Exit(1);
}

}  // namespace

bool real_size(SDL_Window* window, int& width, int& height) {
  Display* d = nullptr;
  Window w = 0;
  if (!xlib().ok() || !x11_window(window, d, w)) return false;
  XWindowAttributes a{};
  // The caller's width and height are written only after both are known to be positive.
  if (!xlib().get_window_attributes(d, w, &a) || a.width <= 0 || a.height <= 0) return false;
  width = a.width, height = a.height;
  return true;
}

void watch_display(SDL_Window* window) {
  Display* d = nullptr;
  Window w = 0;
  if (!xlib().ok() || !x11_window(window, d, w)) return;
  g_display = d;
  g_window = w;
  g_lost = false;
  ErrorHandler before = xlib().set_error_handler(on_error);
  // On a repeated call the handler in place is already on_error; kept as the previous one, it
  // would call itself without end.
  if (before != on_error) g_previous = before;
  xlib().set_io_error_handler(on_io_error);
}

bool window_lost() { return g_lost; }

bool direct_rendering(SDL_Window* window) {
  Display* d = nullptr;
  Window w = 0;
  if (!xlib().query_extension || !x11_window(window, d, w)) return true;
  int opcode = 0, event = 0, error = 0;
  return xlib().query_extension(d, "DRI3", &opcode, &event, &error) ||
         xlib().query_extension(d, "DRI2", &opcode, &event, &error);
}

void settle_display() {
  // False leaves the queued events for SDL to read; True would discard them.
  if (g_display && xlib().ok()) xlib().sync(g_display, False);
  // g_window stays set, so on_error() still recognises a late error about the window.
  g_display = nullptr;
}

#else

bool real_size(SDL_Window*, int&, int&) { return false; }
void watch_display(SDL_Window*) {}
bool window_lost() { return false; }
bool direct_rendering(SDL_Window*) { return true; }
void settle_display() {}

#endif

}  // namespace engine::sdl::x11
