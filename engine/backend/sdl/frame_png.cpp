#include "engine/backend/sdl/frame_png.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>

#include "engine/backend/sdl/renderer.h"
#include "engine/log/log.h"
#include "engine/ui/layout.h"

namespace engine::sdl {

bool save_frame_png(const std::string& png_path, const std::filesystem::path& cache_dir, int* missing) {
  const auto& canvas = ui::canvas();
  const int w = static_cast<int>(std::lround(canvas.screen_w));
  const int h = static_cast<int>(std::lround(canvas.screen_h));
  SDL_Surface* s = w > 0 && h > 0 ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)
                                  : nullptr;
  SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
  if (!r) {
    log(std::string("shot: no software renderer: ") + SDL_GetError());
    if (s) SDL_FreeSurface(s);
    return false;
  }
  {
    Renderer renderer(r, {}, cache_dir);
    renderer.set_target(s);
    // Twice: the first frame loads the art, and a sprite rasterised again at a larger size
    // part-way through it leaves the quads listed before with the texture it replaced.
    renderer.draw_frame();
    renderer.invalidate();
    renderer.draw_frame();
    SDL_RenderPresent(r);
    if (missing) *missing = renderer.stats().placeholders;
  }
  const bool ok = IMG_SavePNG(s, png_path.c_str()) == 0;
  if (!ok) log("shot: cannot write " + png_path + ": " + IMG_GetError());
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace engine::sdl
