// bare_window: the window bench's floor, the least a window costs that shows what the program
// shows the way the program shows it: an SDL2 window of the size asked for, with SDL's software
// renderer drawing into the window's own surface (SDL_RENDER_DRIVER=software,
// SDL_FRAMEBUFFER_ACCELERATION=0: no OpenGL is loaded, as the program loads none on a display
// whose OpenGL would draw in software). It links SDL2 alone.
//
//   bare_window idle|present WIDTH HEIGHT
//
// "present": the whole surface cleared and presented every frame, 60 a second; "idle":
// presented once, then only events are read, 60 times a second. Prints "first present" once
// the first frame is on the window, as the program does with its frame report on.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "idle") != 0 && std::strcmp(argv[1], "present") != 0)) {
    std::fprintf(stderr, "usage: bare_window idle|present WIDTH HEIGHT\n");
    return 2;
  }
  const bool present = std::strcmp(argv[1], "present") == 0;
  const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  if (w <= 0 || h <= 0) return 2;
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  // The program's window flags.
  SDL_Window* win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
  if (!r) return 1;
  bool first = true, open = true;
  while (open) {
    const Uint64 t0 = SDL_GetTicks64();
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) open = false;
    if (first || present) {
      SDL_SetRenderDrawColor(r, 0, 0, static_cast<Uint8>(t0 / 16), 255);
      SDL_RenderClear(r);
      SDL_RenderPresent(r);
    }
    if (first) {
      std::printf("first present\n");
      std::fflush(stdout);
      first = false;
    }
    const Uint64 spent = SDL_GetTicks64() - t0;
    if (spent < 16) SDL_Delay(static_cast<Uint32>(16 - spent));
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
