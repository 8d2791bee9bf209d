#pragma once
// What SDL does not tell of a window on an X server: the size the server gave it, and the
// errors of the display connection. Reached through the X library SDL itself has loaded; with
// any other video driver every call does nothing.
#include <SDL2/SDL.h>

namespace engine::sdl::x11 {

// The window's size on the X server; false when it is not an X11 window.
bool real_size(SDL_Window* window, int& width, int& height);

// Watches the window's display: an error about the window (it was destroyed under the app)
// sets window_lost(), so the loop ends and the run leaves by its way out; a lost connection to
// the display takes the way out (engine/app) before the process ends, as it must end there.
// Other errors go to the handler that was there before.
void watch_display(SDL_Window* window);
bool window_lost();
// Whether the window's X server offers direct rendering (DRI3 or DRI2), the way OpenGL reaches
// a graphics device; without it OpenGL can only draw in software. True where it cannot be told
// (not an X11 window).
bool direct_rendering(SDL_Window* window);
// Takes in the replies and errors of the requests sent so far, while the handlers above still
// hear them (before SDL puts the X library's own back, which ends the process on an error).
void settle_display();

}  // namespace engine::sdl::x11
