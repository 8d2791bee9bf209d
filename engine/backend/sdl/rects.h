#pragma once
// Rectangle sets of the drawing path: the regions a frame draws again, and the few that do
// not overlap which the window presents.
#include <SDL2/SDL.h>

#include <cstddef>
#include <vector>

namespace engine::sdl {

constexpr size_t kMaxRegions = 64;        // the set presented never holds more rectangles
constexpr size_t kMaxDrawRegions = 1024;  // nor the set drawn again
// What drawing one region more costs beside its pixels (its walk over the frame's quads), in
// pixels: two rectangles are drawn as one when their join adds no more than that.
constexpr long kRegionCost = 256;

inline bool same_rect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline long area(const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; }
inline bool overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
inline SDL_Rect join(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
  const int x1 = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
  const int y1 = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
  return {x0, y0, x1 - x0, y1 - y0};
}

// A set of rectangles kept in order of their left edges, and the widest one's width (never
// less), so the ones that reach across x to within some distance of a rectangle are found
// without looking at the rest.
struct RectSet {
  std::vector<SDL_Rect> rects;
  int widest = 0;
};

// The rectangles presented: r joined with every one it overlaps, so the set never overlaps
// itself, and with the one whose join adds the fewest pixels while the set holds kMaxRegions.
void add_region(RectSet& set, SDL_Rect r);
// The rectangles drawn again: joined where drawing the join costs no more than drawing both
// (their overlap counts twice, a region costs kRegionCost), at most kMaxDrawRegions. Drawn
// rectangles may overlap: each is drawn whole from the frame's quads, so the pixels they
// share come out the same from either.
void add_drawn(RectSet& set, SDL_Rect r);

}  // namespace engine::sdl
