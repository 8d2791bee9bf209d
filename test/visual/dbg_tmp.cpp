/*
 * Boots the test list at 1280 x 720, prints the enabled images under one screen point, and draws
 * the scene to two PNGs, the second after one image's sprite is changed to "solid". The point
 * comes from the first two arguments, or is 440, 69 unless both are given.
 */
#include <cstdio>
#include <functional>
#include <SDL2/SDL_image.h>
#include "engine/backend/sdl/renderer.h"
#include "test/app/tests_scenario.h"
#include "engine/object/world.h"
#include "engine/ui/ui.h"
#include "engine/ui/layout.h"
using namespace tests_scenario;
int main(int argc, char** argv) {
  float X = argc > 2 ? atof(argv[1]) : 440, Y = argc > 2 ? atof(argv[2]) : 69;
  Scene s; engine::ui::set_screen_size(1280,720); s.boot(0, 0);
  std::function<void(engine::Object&, int)> walk = [&](engine::Object& o, int d) {
    // An inactive object hides its whole branch, so its children are not visited either.
    if (!o.active_self()) return;
    if (auto* i = o.get<engine::Image>()) {
      auto c = engine::ui::canvas_corners(o);
      // The upright box around the four corners, so a turned image also matches at points just
      // outside its edges.
      float x0=1e9,y0=1e9,x1=-1e9,y1=-1e9;
      for (auto& p : c) { auto q = engine::ui::canvas_to_screen(p); x0=std::min(x0,q.x);x1=std::max(x1,q.x);y0=std::min(y0,q.y);y1=std::max(y1,q.y);} 
      if (X>=x0&&X<=x1&&Y>=y0&&Y<=y1 && i->enabled) std::printf("%*s%s color %.2f %.2f %.2f %.2f %s\n", d, "", o.name().c_str(), i->color.r,i->color.g,i->color.b,i->color.a,i->sprite.c_str());
    }
    for (auto& c : o.children()) walk(*c, d+1);
  };
  walk(engine::world().root(), 0);
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
  { engine::sdl::Renderer rr(r); rr.draw_frame(); }
  IMG_SavePNG(surf, "/tmp/v/dbg.png");
  if (auto* o = s.h.find_any("img_buttonInfoA4")) o->get<engine::Image>()->sprite = "solid";
  { engine::sdl::Renderer rr(r); rr.draw_frame(); }
  IMG_SavePNG(surf, "/tmp/v/dbg2.png");
}
