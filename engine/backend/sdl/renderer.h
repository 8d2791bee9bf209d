#pragma once
// Draws the scene tree with any SDL_Renderer (a window's, or a software renderer on a
// surface for tests and benchmarks), one concept a part, a plain list of quads between them:
//   list     the scene walk lists the frame's quads (scene_list.h, labels.h, draw_list.h);
//   track    the list held against the last one gives the changed regions (change_tracker.h);
//   draw     on a software renderer whose pixels can be written, the software compositor draws
//            those regions straight into them (compositor.h); anything else goes through
//            SDL's own calls (accelerated.h). Both give the same pixels for the same list;
//   present  is the window's (frame_pacer.h): only the regions drawn again, as a few
//            rectangles that do not overlap (stats().regions), nothing when nothing changed.
// On a target that keeps its pixels between frames (the software renderer), only the regions
// where this frame's list differs from the last one are drawn again; on any other target a
// frame is drawn whole, or not at all when nothing changed (stats().regions is then empty).
#include <SDL2/SDL.h>

#include <cstddef>
#include <filesystem>
#include <vector>

#include "engine/backend/sdl/accelerated.h"
#include "engine/backend/sdl/change_tracker.h"
#include "engine/backend/sdl/compositor.h"
#include "engine/backend/sdl/draw_list.h"
#include "engine/backend/sdl/labels.h"
#include "engine/backend/sdl/scene_list.h"
#include "engine/backend/sdl/sprites.h"
#include "engine/object/object.h"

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
  // How many threads beside the drawing one draw the bands of a large redraw (none unless set:
  // every quad is then drawn on the drawing thread).
  void set_band_helpers(int helpers);

  using Stats = FrameStats;
  const Stats& stats() const { return stats_; }  // of the last frame
  SpriteStore& sprites() { return sprites_; }
  // Pixel memory of the label textures held, in bytes.
  size_t label_bytes() const { return labels_.bytes(); }
  // Pixel memory of the still layers' tiles composed and of the scaled copies kept, in bytes.
  size_t kept_bytes() const { return compositor_.kept_bytes(); }
  // Forgets every texture (the renderer lost them); sprites and labels are made again.
  void drop_textures();
  SDL_Renderer* sdl() const { return r_; }

 private:
  SDL_Renderer* r_;
  SpriteStore sprites_;
  Labels labels_;
  SceneList scene_;
  ChangeTracker tracker_;
  AcceleratedDrawer accelerated_;
  Compositor compositor_;
  Stats stats_;
  long frame_ = 0;
  const Object* scene_first_ = nullptr;  // first top-level object of the scene last prefetched
  LifeWatch scene_life_;
  bool new_scene_ = false;  // this frame is the first of a newly loaded scene
  double prefetch_ms_ = 0;  // its art asked for (draw_frame()), for its stats
  bool retained_ = false;
  bool full_ = true;
  int last_w_ = 0, last_h_ = 0;
  DrawList list_;  // this frame's
  bool software_ = false;
  SDL_Surface* target_ = nullptr;  // set_target()
};

}  // namespace engine::sdl
