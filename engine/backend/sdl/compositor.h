#pragma once
// The software compositor: the frame's changed regions drawn from its list straight into the
// target's pixels with our own kernels (blend.h), where SDL's blitter is slow or would go
// through buffers of its own; a quad they cannot draw goes to the accelerated path's SDL calls
// on the same software renderer. A region is drawn from the last opaque quad that covers it
// (black first when none does), walking only the quads of the grid cells it meets. A large
// redraw is drawn in horizontal
// bands on several threads at once, with the pixels one thread would draw; the still layers
// (still_layers.h) lay a run of unchanging quads over movers beneath them in one step.
#include <SDL2/SDL.h>

#include <array>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/accelerated.h"
#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/draw_list.h"
#include "engine/backend/sdl/still_layers.h"
#include "engine/backend/sdl/work_team.h"

namespace engine::sdl {

class Compositor {
 public:
  explicit Compositor(AcceleratedDrawer& sdl) : sdl_(sdl) {}
  void attach(SDL_Renderer* renderer) { r_ = renderer; }
  // How many threads beside the drawing one draw the bands of a large redraw (none unless set:
  // every quad is then drawn on the drawing thread).
  void set_band_helpers(int helpers);

  // What a frame asks of it: the target drawn into (the software renderer's own surface), the
  // regions to draw again, whether they are the whole target and whether it keeps its pixels
  // between frames (then still layers are used). frame numbers the caches' use.
  struct Frame {
    SDL_Surface* target = nullptr;
    const std::vector<SDL_Rect>* regions = nullptr;
    bool whole = false, retained = false;
    long frame = 0;
  };
  // Draws the frame's regions from the list; stats count what was drawn and where the time
  // went (change_ms: the walk's preparation, still_ms, regions_ms).
  void draw(DrawList& list, const Frame& frame, FrameStats& stats);
  // The still layers' pixels go (the target's were lost); drop: their memory too.
  void forget_still() { still_.forget(); }
  void drop_still() { still_.drop(); }
  // Caches unused for a while go (call now and then, between frames).
  void drop_stale(long frame);
  // Pixel memory of the still layers' tiles composed and of the scaled copies kept, in bytes.
  size_t kept_bytes() const;

 private:
  // One walk of drawing: the clip it draws inside, what it drew, and whether it runs beside
  // others (a band on a helper thread). Beside others it draws only straight into the target's
  // pixels and touches nothing of SDL's: a quad it cannot draw so fails the pass, and the band is
  // drawn again on the drawing thread.
  struct Pass {
    SDL_Rect clip{};
    int drawn = 0, direct = 0, cached = 0;
    bool beside = false, failed = false;
    std::vector<unsigned> picks;  // the quads a region meets in several cells (see cells_)
  };

  // The frame's regions on one thread or in bands on several.
  void draw_regions(int out_w, bool whole);
  // The work of drawing each row of the frame's regions (as the change from the row above),
  // from the pixels of the quads drawn there and what each of their pixels costs.
  std::vector<long> row_work(int out_h) const;
  void execute(const SDL_Rect& region, bool whole, Pass& pass);
  // Lists the quads by cell.
  void index_cells(int out_w, int out_h);
  // The quads whose bounds may meet the region, in order ([begin, end), into the cells' lists
  // or the pass's picks); all: every quad may.
  struct Meeting {
    const unsigned* begin = nullptr;
    const unsigned* end = nullptr;
    bool all = true;
  };
  Meeting quads_meeting(const SDL_Rect& region, Pass& pass) const;

  // One quad, straight into the target where our kernels draw it, else through SDL (not
  // beside others).
  void draw(const Quad& q, Pass& pass);
  void draw_label(const Quad& q, Pass& pass);
  // Whether the quad was drawn straight into the target (false: it is SDL's to draw).
  bool draw_direct(const Quad& q, Pass& pass);
  // An upright copy drawn at another size than its pixels': a small one (a particle) from
  // those pixels filtered to that size once and kept while it is drawn so, with the same
  // pixels as filtering it each time.
  bool draw_scaled(const Quad& q, const Pixels& px, const SDL_Rect& src, const SDL_Rect& at, Pass& pass);
  // The rectangle set to an opaque colour as SDL's own fill sets it.
  void fill_opaque(const SDL_Rect& r, SDL_Color c, Pass& pass);
  // Whether the pass may draw through SDL (false, and the pass failed, beside others).
  static bool through_sdl(Pass& pass);
  // Whether this frame draws straight into the target's pixels (SDL's queue flushed first).
  bool direct(const Pass& pass);
  // The quad's source as pixels our copies read (none when it has only a GPU texture).
  static Pixels pixels(const Quad& q);
  // The quads of the still run that meet the tile, drawn into `into` beside others.
  bool compose_tile(SDL_Surface* into, const SDL_Rect& tile, int& quads);

  AcceleratedDrawer& sdl_;
  SDL_Renderer* r_ = nullptr;
  // This frame's, while it is drawn.
  DrawList* list_ = nullptr;
  const std::vector<SDL_Rect>* regions_ = nullptr;
  FrameStats* stats_ = nullptr;
  SDL_Surface* target_ = nullptr;
  bool retained_ = false;
  long frame_ = 0;
  std::vector<SDL_Rect> bounds_;  // this frame's quads' bounds, side by side for the regions' walks
  std::vector<size_t> cover_candidates_;  // those of its quads that may cover a region (covers())
  // This frame's quads by the cells of a grid over the target their bounds meet, each cell's
  // in order (cell c's are cell_quads_[cell_first_[c] .. cell_first_[c + 1])): a region drawn
  // again walks the quads of its cells, not all of them. Empty when a frame is drawn whole.
  int cells_x_ = 0, cells_y_ = 0;
  std::vector<unsigned> cell_first_, cell_quads_, cell_fill_;
  int band_helpers_ = 0;
  std::unique_ptr<WorkTeam> team_;  // made at the first frame drawn in bands
  StillLayers still_;
  struct ScaledKey {
    const void* px;
    unsigned serial;
    SDL_Rect src;
    int w, h;
    bool operator==(const ScaledKey& o) const {
      return px == o.px && serial == o.serial && src.x == o.src.x && src.y == o.src.y &&
             src.w == o.src.w && src.h == o.src.h && w == o.w && h == o.h;
    }
  };
  struct ScaledKeyHash {
    size_t operator()(const ScaledKey& k) const {
      size_t h = std::hash<const void*>()(k.px) ^ (k.serial * 0x9E3779B97F4A7C15ull);
      for (int v : {k.src.x, k.src.y, k.src.w, k.src.h, k.w, k.h})
        h = h * 31 + static_cast<size_t>(v);
      return h;
    }
  };
  struct Scaled {
    std::vector<Uint32> px;
    long used = 0;
  };
  std::unordered_map<ScaledKey, Scaled, ScaledKeyHash> scaled_;
};

}  // namespace engine::sdl
