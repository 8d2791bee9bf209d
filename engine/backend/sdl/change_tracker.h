#pragma once
// Change tracking: this frame's list of quads held against the last one gives the regions
// whose pixels differ. Quads are matched by what they stand for, so one that comes or goes (a
// particle, a popup) leaves the others compared with themselves; a quad whose place in the
// order changed counts as changed. A change beneath an opaque quad that stands the same in
// both frames over its whole place shows nowhere and is left out. The regions are small
// rectangles, joined where drawing one costs less than drawing two (rects.h).
#include <SDL2/SDL.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/backend/sdl/draw_list.h"

namespace engine::sdl {

// A quad counts as still once it has been drawn the same this many frames in a row (its
// `still` count stops there).
constexpr int kStillFrames = 16;

class ChangeTracker {
 public:
  // The regions of an out_w x out_h target where the list differs from the last one kept;
  // sets each quad's `still` count. Empty: nothing changed.
  std::vector<SDL_Rect> changed_regions(DrawList& list, int out_w, int out_h);
  // Each quad of the list last given to changed_regions() by its index in the last one kept
  // (kNewQuad: it came this frame).
  static constexpr size_t kNewQuad = static_cast<size_t>(-1);
  const std::vector<size_t>& then() const { return then_; }
  // A changed region that shows one opaque fill of a colour now (over all of it, nothing above
  // it: a closed wipe while the scene under it changes) is drawn only where the last frame did
  // not show that fill: elsewhere its pixels are the same.
  void drop_unchanged_fills(const DrawList& list, std::vector<SDL_Rect>& regions) const;
  // The list becomes the last one, to compare the next with; `list` gets the old one's
  // storage back.
  void keep(DrawList& list) { std::swap(last_, list); }

 private:
  // The parts of the region where the last frame may not have shown the opaque fill c (out);
  // false when they are too many to follow.
  bool filled_before(const SDL_Rect& region, SDL_Color c, std::vector<SDL_Rect>& out) const;

  DrawList last_;
  // changed_regions(): the last frame's quads by what they stand for, and which of them this
  // frame matched (kept from frame to frame, so a frame allocates nothing for them).
  std::vector<std::pair<QuadId, size_t>> last_index_;
  std::vector<bool> matched_;
  struct Change {
    SDL_Rect at, was_at;  // its bounds now and in the last frame
    size_t now, was;      // its index now and in the last frame (kNewQuad: none)
  };
  std::vector<Change> changes_;
  std::vector<size_t> then_, still_covers_;
};

}  // namespace engine::sdl
