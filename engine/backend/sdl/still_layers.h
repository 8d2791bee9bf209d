#pragma once
// Still layers of the software compositor: on a target drawn straight into, the longest run
// of quads that have stayed the same for a while above the lowest moving ones (a dim, a panel
// and its pictures over drifting particles) is kept composed in pixels of its own, made tile
// by tile as regions need it; a region beneath a mover then lays that run over in one step
// instead of drawing each of its quads. Any change to the run (a quad of it changing, coming,
// going or moving in the order) lets the kept pixels go.
#include <SDL2/SDL.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/backend/sdl/draw_list.h"

namespace engine::sdl {

class StillLayers {
 public:
  StillLayers() = default;
  ~StillLayers() { drop(); }
  StillLayers(const StillLayers&) = delete;
  StillLayers& operator=(const StillLayers&) = delete;

  // This frame's run: quads [first, end) of its list, drawn from the kept pixels while `on`,
  // within bounds on the target.
  struct Run {
    size_t first = 0, end = 0;
    bool on = false;
    SDL_Rect bounds{};
  };
  const Run& run() const { return run_; }
  // This frame's run of the list (bounds: its quads' bounds) on an out_w x out_h target; the
  // kept pixels go when it is not the one they were composed for.
  void choose(const std::vector<Quad>& quads, const std::vector<SDL_Rect>& bounds, int out_w, int out_h);
  // No run this frame (the pixels stay for the next).
  void off() { run_.on = false; }
  // The kept pixels go (forget: the memory stays for the next run; drop: it goes too).
  void forget();
  void drop();

  // Draws the run's quads that meet `tile` into `into`, inside the tile, counting them; false
  // when one of them cannot be drawn there.
  using Compose = std::function<bool(SDL_Surface* into, const SDL_Rect& tile, int& quads)>;
  // Whether the pixels are there for the whole region; unless `beside` (a band on a helper
  // thread, which only reads them) the tiles it lacks are composed while this frame's share
  // lasts. clear: every tile of the run in the region holds only clear pixels.
  bool ready(const SDL_Rect& region, bool beside, bool& clear, const Compose& compose);
  // Lays the kept pixels over the target inside part (of the run's bounds), tile by tile;
  // false as blend_premultiplied.
  bool lay_over(SDL_Surface* target, const SDL_Rect& part) const;
  // Pixel memory of the tiles composed, in bytes.
  size_t bytes() const;

 private:
  // The tile's pixels of the run, how many of its quads that drew and whether any pixel holds
  // some of them; false when one cannot be drawn there.
  bool compose_tile(const SDL_Rect& tile, int& quads, bool& inked, const Compose& compose);
  Uint8* tile_pixels(int tx, int ty) const;
  // Whether the kept run's quads stand, all still, from quads[first] on.
  bool run_at(const std::vector<Quad>& quads, size_t first) const;

  Run run_;
  bool broken_ = false;      // a quad of the run cannot be composed: drawn as usual
  std::vector<QuadId> ids_;  // the run's quads
  int work_left_ = 0;        // quads this frame may still draw into tiles
  // The kept pixels: a page for each tile (tile_pixels()), and a surface over them that the
  // quads are drawn into, pointed at one tile at a time; each tile's state.
  Uint8* px_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  std::vector<unsigned char> tiles_;
  int tiles_x_ = 0;
};

}  // namespace engine::sdl
