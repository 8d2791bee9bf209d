#pragma once
// The frame's list of draw commands, the seam between the scene walk (scene_list.h) and the
// parts that track and draw it: quads in pixels, each drawn from a texture, a sprite's pixels,
// a label's coverage or a plain colour, tinted, inside an optional clip. Nothing here or below
// it knows a component kind; a quad is known from frame to frame by what it stands for.
#include <SDL2/SDL.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/backend/sdl/sprites.h"
#include "engine/core/types.h"
#include "engine/object/object.h"

namespace engine::sdl {

constexpr double kPi = 3.14159265358979323846;

// What a quad is drawn from: a texture, a sprite (its pixels or its texture), or neither
// (a plain fill); serial tells a texture or raster made again apart; opaque: every texel
// is opaque (an opaque tint then copies without blending).
struct Source {
  SDL_Texture* tex = nullptr;
  const SpriteStore::Sprite* sprite = nullptr;
  unsigned serial = 0;
  bool opaque = false;
  bool textured() const { return tex || sprite; }
};

// What a quad stands for, the same from frame to frame: the thing that drew it and which of
// its quads it is (a label's inline sprite, a particle, a cell of a wipe).
struct QuadId {
  const void* of = nullptr;
  size_t part = 0;
  bool operator==(const QuadId& o) const { return of == o.of && part == o.part; }
};

// A label's drawn ink at one pixel scale: its texture, or (a one-colour label on a software
// renderer) `color` with this coverage as its alpha (tex_w x tex_h), drawn straight into the
// target; `texture` is then made from it only when a quad cannot be drawn that way.
struct LabelPixels {
  LifeWatch owner;
  unsigned version = 0;
  float pixel_scale = 0;
  SDL_Texture* texture = nullptr;
  unsigned serial = 0;
  int tex_w = 0, tex_h = 0;  // texture pixels
  std::vector<Uint8> coverage;
  SDL_Color color{};
  float x0 = 0, y0 = 0, w = 0, h = 0;  // placement in the rect's top-left, y-down space
  long used = 0;
};

// One quad of the frame, in pixels.
struct Quad {
  QuadId id;
  SDL_FPoint p[4];  // bottom-left, top-left, top-right, bottom-right
  float uv[4];
  Source from;
  SDL_Color color;
  int clip;         // index into the list's clips, -1 = none
  SDL_Rect bounds;  // pixels it can touch, clip included
  // An upright quad's pixels: the whole pixels it is filled or copied to (see place()), so
  // a move of less than a pixel that lands it on the same ones changes nothing drawn.
  SDL_Rect at;
  SDL_Rect src;  // an upright copy's source pixels for `at` (see copy_rects())
  bool upright;  // axis-aligned, not mirrored: fill or copy
  bool shaded;   // corner colours differ (corner[]), drawn as geometry
  bool opaque;   // source and tint fully opaque: copied without blending
  SDL_Color corner[4];
  LabelPixels* label;  // a label kept as coverage (from.tex is then null until it is needed)
  int still;           // frames in a row it has been drawn the same, this one included
};

// A frame's list: its quads in drawing order and the clip rectangles they refer to (each
// already inside the ones around it).
struct DrawList {
  std::vector<Quad> quads;
  std::vector<SDL_Rect> clips;
  const SDL_Rect& clip(int i) const { return clips[static_cast<size_t>(i)]; }
};

// Where a frame's drawing went, and what it drew.
struct FrameStats {
  int images = 0;                       // quads listed for images (placeholders included)
  int labels = 0;                       // labels listed
  int label_renders = 0;                // labels whose texture had to be made this frame
  int runs_shrunk = 0;                  // text runs of those drawn a size smaller than laid out
  int placeholders = 0;                 // images listed as the missing-sprite box
  int pending = 0;                      // sprites left out while their raster is being made
  int quads = 0;                        // quads in the frame's list
  int drawn = 0;                        // quads actually drawn (fewer when only a region changed)
  int direct = 0;                       // of those, drawn straight into the target's pixels
  int bands = 0;                        // bands drawn at once on several threads (0: drawn on one)
  int bands_again = 0;                  // of those, drawn again alone (a quad only SDL could draw)
  long work = 0;                        // the redraw's work as weighed for bands (see Compositor)
  SDL_Rect redrawn{};                   // bounds of the pixels drawn again (empty: nothing changed)
  std::vector<SDL_Rect> drawn_regions;  // the rectangles drawn again (they may overlap)
  long drawn_pixels = 0;                // their areas summed
  std::vector<SDL_Rect> regions;        // those joined into a few that do not overlap, to present
  int cached = 0;  // regions that laid the kept still layers over instead of drawing them
  // Where the frame's drawing went, in ms: asking for a newly loaded scene's art, listing the
  // tree (its sprites looked up), making labels, finding the changed regions, choosing and
  // composing still layers, drawing the regions, and the sprite store's end of frame.
  double prefetch_ms = 0, list_ms = 0, labels_ms = 0, change_ms = 0, still_ms = 0, regions_ms = 0,
         end_ms = 0;
};

// Laps of a frame's drawing: each lap adds the milliseconds since the last one (or since it
// was made) to a figure of FrameStats.
class Laps {
 public:
  Laps() : mark_(SDL_GetPerformanceCounter()) {}
  void lap(double& into) {
    const Uint64 now = SDL_GetPerformanceCounter();
    into += static_cast<double>(now - mark_) * 1000.0 /
            static_cast<double>(SDL_GetPerformanceFrequency());
    mark_ = now;
  }

 private:
  Uint64 mark_;
};

// v rounded half away from zero, as lround rounds it, without a call for it (every quad's
// corners are rounded to whole pixels each frame).
int round_px(float v);
// A colour of 0..1 channels in bytes, each rounded half up.
SDL_Color sdl_color(Color c);

// Whether a box with these screen corners (bottom-left, top-left, top-right) stands upright:
// edges along the axes, neither turned nor mirrored.
template <class P>
bool upright_box(const P& bl, const P& tl, const P& tr) {
  return tl.y == tr.y && tl.x == bl.x && tr.x > tl.x && bl.y > tl.y;
}

// Sets an upright quad's pixels (at), a copy's source pixels (src) and its bounds to them
// (clip included); at is empty when it draws nothing.
void place(Quad& q, const std::vector<SDL_Rect>& clips);
// A quad drawn from a trimmed raster cut to the part its texture holds (corners and uv);
// false when none of that part shows.
bool to_visible_part(Quad& q);
// The quad's source rectangle in its pixels (uv on whole pixels); false when empty.
bool source_rect(const Quad& q, SDL_Rect& src);
// Source and destination pixels of an upright copy (of the quad's texture or coverage
// label); false when either is empty.
bool copy_rects(const Quad& q, SDL_Rect& src, SDL_Rect& at);
// Whether the quad's corners make a parallelogram of some size.
bool parallelogram(const Quad& q);
// Whether the quad hides whatever lies beneath its whole rect: upright, opaque, unclipped.
inline bool hides_its_rect(const Quad& q) { return q.upright && q.opaque && q.clip < 0; }
// Whether the quad is an opaque fill or copy over the whole region.
bool covers(const Quad& q, const SDL_Rect& region);
// An opaque plain fill of its whole rect, unclipped.
inline bool plain_fill(const Quad& q) {
  return q.upright && !q.from.textured() && !q.label && !q.shaded && q.color.a == 255 && q.clip < 0;
}

}  // namespace engine::sdl
