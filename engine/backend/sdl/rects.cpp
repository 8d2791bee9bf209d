#include "engine/backend/sdl/rects.h"

#include <algorithm>
#include <utility>

namespace engine::sdl {

namespace {
// Adds r to a set of at most `most` rectangles: joined with one where joins(it, r) holds,
// again as it grows, and, when the set is full, with the one whose join adds the fewest pixels.
// joins(a, r) never holds for two rectangles further apart across x than reach(r).
template <class Joins, class Reach>
void add_rect(RectSet& set, SDL_Rect r, size_t most, Reach reach_of, Joins joins) {
  if (r.w <= 0 || r.h <= 0) return;
  auto& v = set.rects;
  auto left_of = [](const SDL_Rect& a, int x) { return a.x < x; };
  for (bool joined = true; joined;) {
    joined = false;
    const int reach = reach_of(r);
    for (auto it = std::lower_bound(v.begin(), v.end(), r.x - reach - set.widest, left_of);
         it != v.end() && it->x <= r.x + r.w + reach; ++it) {
      if (it->x + it->w + reach < r.x || !joins(*it, r)) continue;
      r = join(*it, r);
      v.erase(it);
      joined = true;
      break;
    }
  }
  if (v.size() >= most) {
    auto best = v.begin();
    long best_cost = -1;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const long cost = area(join(*it, r)) - area(*it);
      if (best_cost < 0 || cost < best_cost) best = it, best_cost = cost;
    }
    r = join(*best, r);
    v.erase(best);
    add_rect(set, r, most, reach_of, joins);  // the join may now meet others
    return;
  }
  v.insert(std::lower_bound(v.begin(), v.end(), r.x, left_of), r);
  set.widest = std::max(set.widest, r.w);
}
}  // namespace

void add_region(RectSet& set, SDL_Rect r) {
  add_rect(
      set, r, kMaxRegions, [](const SDL_Rect&) { return 0; }, overlap);
}

// Two rectangles a gap g apart across x join into one of at least (both widths + g) x the
// taller one's height, g times that height larger than both: they join only when g x r.h is at
// most kRegionCost.
void add_drawn(RectSet& set, SDL_Rect r) {
  add_rect(
      set, r, kMaxDrawRegions,
      [](const SDL_Rect& a) { return static_cast<int>(kRegionCost / std::max(a.h, 1)); },
      [](const SDL_Rect& a, const SDL_Rect& b) {
        return area(join(a, b)) <= area(a) + area(b) + kRegionCost;
      });
}

}  // namespace engine::sdl
