#pragma once
// Draws the scene tree with any SDL_Renderer (a window's, or a software renderer on a
// surface for tests and benchmarks), in steps with a plain list between them: the scene walk
// lists the frame's quads (scene_list.h, draw_list.h), the list is compared with the last
// one for the regions that changed, and those are drawn.
//
// Upright quads go through the renderer's rectangle fill and copy (fast in software), others
// through SDL_RenderGeometry.
// On a target that keeps its pixels between frames (the software renderer), only the regions
// where this frame's list differs from the last one are drawn again: small rectangles, joined
// where one costs less to draw than two (so many small movers draw only their own places),
// then presented as a few that do not overlap; an unchanged frame draws nothing. On
// any other target a frame is drawn whole, or not at all when nothing changed (stats().regions
// is then empty: there is nothing new to present).
// Upright sprite copies land on whole pixels, so a raster made at the drawn size is copied
// 1:1. A large redraw into a target whose pixels it writes itself is drawn in horizontal bands
// on several threads at once, with the pixels one thread would draw.
// Still layers: on a target drawn straight into, the longest run of quads that have stayed
// the same for a while above the lowest moving ones (a dim, a panel and its pictures over
// drifting particles) is kept composed in a surface of its own, made tile by tile as regions
// need it; a region beneath a mover then lays that run over in one step instead of drawing
// each of its quads. Any change to the run (a quad of it changing, coming, going or moving in
// the order) lets the kept pixels go.
#include <SDL2/SDL.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/change_tracker.h"
#include "engine/backend/sdl/draw_list.h"
#include "engine/backend/sdl/labels.h"
#include "engine/backend/sdl/scene_list.h"
#include "engine/backend/sdl/sprites.h"
#include "engine/backend/sdl/work_team.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/layout.h"

namespace engine::sdl {

class Renderer {
 public:
  // art_dir empty: <data_root>/data/art; cache_dir empty: no rasters kept on disk. The
  // SDL_Renderer stays the caller's. It may be null until attach(): art is asked for
  // (prefetch_tree) and rasterised meanwhile, while the window is still being opened.
  explicit Renderer(SDL_Renderer* renderer, std::filesystem::path art_dir = {},
                    std::filesystem::path cache_dir = {});
  ~Renderer();
  // The SDL_Renderer to draw with, given before the first frame.
  void attach(SDL_Renderer* renderer);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // A whole frame of the loaded scene: the canvas is matched to the output size, then the
  // tree and the screen-wide overlays are drawn over black. Does not present. With background
  // rasterising, the first frame of a newly loaded scene asks for all its art (prefetch_tree).
  void draw_frame();
  // A frame of the children of root (root itself is the scene's holder and has no rect),
  // over black, on the current canvas.
  void draw_tree(const Object& root);
  // Asks the sprite store for the art of every image under root, active or not, at the size
  // the current layout draws it (held in memory for active ones, on disk for the others).
  void prefetch_tree(const Object& root);

  // Whether the target keeps its pixels from one frame to the next, so unchanged regions
  // need no drawing. On by default for software renderers.
  void set_retained(bool on) { retained_ = on, full_ = true; }
  bool retained() const { return retained_; }
  // The next frame is drawn whole (the target's pixels were lost or replaced).
  void invalidate() { full_ = true; }
  // The surface a software renderer made with SDL_CreateSoftwareRenderer draws into (a
  // window's is found without it). Translucent fills and 1:1 copies with a tint or alpha are
  // then drawn straight into its pixels (see blend.h), much faster than SDL blends them.
  void set_target(SDL_Surface* surface) { target_ = surface; }
  // How long a frame spends making labels before it leaves those wholly hidden under opaque
  // covers (a closed wipe, a panel on top) for later frames, in seconds; below zero every
  // label is made in the frame it changed in. A label that shows is always made at once.
  void set_hidden_label_budget(double seconds) { label_budget_ = seconds; }
  // How many threads beside the drawing one draw the bands of a large redraw (none unless set:
  // every quad is then drawn on the drawing thread).
  void set_band_helpers(int helpers);

  using Stats = FrameStats;
  const Stats& stats() const { return stats_; }  // of the last frame
  SpriteStore& sprites() { return sprites_; }
  // Pixel memory of the label textures held, in bytes.
  size_t label_bytes() const { return labels_.bytes(); }
  // Forgets every texture (the renderer lost them); sprites and labels are made again.
  void drop_textures();
  SDL_Renderer* sdl() const { return r_; }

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

  // Sets a turned copy's `inside`.
  void turned_cover(Quad& q);
  // The frame's drawn regions (stats_.drawn_regions) on one thread or in bands on several.
  void draw_regions(int out_w, bool whole);
  // The work of drawing each row of the frame's drawn regions (as the change from the row
  // above), from the pixels of the quads drawn there and what each of their pixels costs.
  std::vector<long> row_work(int out_h) const;
  void execute(const SDL_Rect& region, bool whole, Pass& pass);
  // This frame's run of still layers (see the top of this file); its kept pixels go when it
  // is not the one they were composed for.
  void choose_still_run(int out_w, int out_h);
  // Whether the still layers' pixels are there for the whole region; a pass on the drawing
  // thread composes the tiles it lacks while this frame's share lasts.
  // clear: every tile of the run in the region holds only clear pixels (nothing to lay over).
  bool still_ready(const SDL_Rect& region, const Pass& pass, bool& clear);
  // The tile's pixels of the run, how many of its quads that drew and whether any pixel holds
  // some of them; false when one cannot be drawn there.
  bool compose_still(const SDL_Rect& tile, int& quads, bool& inked);
  // The kept pixels go (forget: the surface stays for the next run; drop: it goes too).
  void forget_still();
  Uint8* still_tile(int tx, int ty) const;
  // Lays the kept pixels of the run over the target inside part (of the run's bounds), tile by
  // tile; false as blend_premultiplied.
  bool lay_still_over(const SDL_Rect& part);
  void drop_still();
  // Whether the kept run's quads stand, all still, from list_.quads[first] on.
  bool still_run_at(size_t first) const;
  void draw(const Quad& q, Pass& pass);
  // A label kept as coverage: blended from it where it can be, else from its ARGB texture.
  void draw_label(const Quad& q, Pass& pass);
  // Whether the pass may draw through SDL (false, and the pass failed, beside others).
  static bool through_sdl(Pass& pass);
  // The rectangle set to an opaque colour as SDL's own fill sets it.
  void fill_opaque(const SDL_Rect& r, SDL_Color c, Pass& pass);
  // The quad's source as pixels our copies read (none when it has only a GPU texture), and as
  // an SDL texture, made now for a sprite that has only pixels (null on failure).
  static Pixels pixels(const Quad& q);
  SDL_Texture* texture(const Quad& q);
  // Whether this frame draws straight into the target's pixels (SDL's queue flushed first).
  bool direct(const Pass& pass);
  bool draw_turned(const Quad& q, Pass& pass);
  // An upright copy drawn at another size than its pixels': a small one (a particle) from
  // those pixels filtered to that size once and kept while it is drawn so, with the same
  // pixels as filtering it each time.
  bool draw_scaled(const Quad& q, const Pixels& px, const SDL_Rect& src, const SDL_Rect& at, Pass& pass);
  void drop_stale_scaled();

  SDL_Renderer* r_;
  SpriteStore sprites_;
  Stats stats_;
  long frame_ = 0;
  const Object* scene_first_ = nullptr;  // first top-level object of the scene last prefetched
  LifeWatch scene_life_;
  bool new_scene_ = false;  // this frame is the first of a newly loaded scene
  bool retained_ = false;
  bool full_ = true;
  int last_w_ = 0, last_h_ = 0;
  Labels labels_;
  SceneList scene_;
  double label_budget_ = 0.004;
  DrawList list_;  // this frame's
  ChangeTracker tracker_;
  std::vector<SDL_Rect> bounds_;  // this frame's quads' bounds, side by side for the regions' walks
  std::vector<size_t> cover_candidates_;  // those of its quads that may cover a region (covers())
  // This frame's quads by the cells of a grid over the target their bounds meet, each cell's
  // in order (cell c's are cell_quads_[cell_first_[c] .. cell_first_[c + 1])): a region drawn
  // again walks the quads of its cells, not all of them. Empty when a frame is drawn whole.
  int cells_x_ = 0, cells_y_ = 0;
  std::vector<unsigned> cell_first_, cell_quads_, cell_fill_;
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
  bool software_ = false;
  SDL_Surface* target_ = nullptr;      // set_target()
  SDL_Surface* target_now_ = nullptr;  // this frame's, when it can be drawn into
  int band_helpers_ = 0;
  std::unique_ptr<WorkTeam> team_;  // made at the first frame drawn in bands
  // The still layers: quads [first, end) of this frame, known by ids; their pixels composed
  // over clear in still_ (premultiplied), valid in the tiles marked so.
  struct StillRun {
    size_t first = 0, end = 0;
    bool on = false;      // a run is drawn from its kept pixels this frame
    bool broken = false;  // a quad of this run cannot be composed: drawn as usual
    SDL_Rect bounds{};    // the pixels its quads can touch
    std::vector<QuadId> ids;
    int work_left = 0;  // quads this frame may still draw into tiles
  } run_;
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
  // The kept scaled copies each quad of the frame drew last (by its index; the last two, as a
  // quad moving by parts of a pixel covers one more or one less now and then), passed on to
  // the quad that stands for the same in the next frame: while it keeps its size (a particle
  // moving) they are found by their keys without looking them up. Valid while no kept copy
  // went since they were noted (scaled_gone_ counts the times copies go).
  struct ScaledSeen {
    std::array<ScaledKey, 2> key{};
    std::array<Scaled*, 2> kept{};
    unsigned long gone = 0;
  };
  std::vector<ScaledSeen> scaled_seen_, scaled_seen_last_;
  unsigned long scaled_gone_ = 0;
  // The kept copy of that key for the quad (noted for it unless note is false); null if none.
  Scaled* find_scaled(const Quad& q, const ScaledKey& key, bool note);
  // The opaque insets (opaque_inset()) of the sprites drawn turned, by their pixels.
  struct Inset {
    unsigned serial = 0;
    SDL_Rect src{};
    int inset = -1;
    long used = 0;
  };
  std::unordered_map<const void*, Inset> insets_;
  // The kept pixels: a page for each tile (still_tile()), and a surface over them that the
  // quads are drawn into, pointed at one tile at a time.
  Uint8* still_px_ = nullptr;
  SDL_Surface* still_ = nullptr;
  std::vector<unsigned char> still_tiles_;  // each tile's state (kTileMissing, ...)
  int tiles_x_ = 0;
};

}  // namespace engine::sdl
