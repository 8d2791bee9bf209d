#include "engine/backend/sdl/still_layers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__unix__)
#include <sys/mman.h>
#endif

#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/change_tracker.h"
#include "engine/backend/sdl/rects.h"

namespace engine::sdl {

namespace {
// The kept pixels are composed in tiles of this size, a frame drawing at most this many of the
// run's quads into tiles (a few milliseconds; a region whose tiles are not all there yet is
// drawn as usual, so a run that forms over a busy screen is composed over several frames, none
// of them long).
constexpr int kStillTile = 32;
constexpr int kStillWorkPerFrame = 512;
// A tile's pixels of the run: not composed yet, composed and all clear, composed with ink.
constexpr unsigned char kTileMissing = 0, kTileClear = 1, kTileInked = 2;
}  // namespace

namespace {
// The still layers' pixels are kept tile by tile, each tile's rows one after another in a page
// of its own, mapped by the system as it is first composed and handed back when the run
// changes: only the tiles where moving things meet the run take memory (a tile alone in its
// rows of a whole-screen surface would map a page in each of them).
constexpr int kStillTileBytes = kStillTile * kStillTile * 4;

Uint8* map_tiles(size_t bytes) {
#if defined(__unix__)
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  return static_cast<Uint8*>(p);
#else
  return static_cast<Uint8*>(std::calloc(bytes, 1));
#endif
}

void unmap_tiles(Uint8* p, size_t bytes) {
#if defined(__unix__)
  munmap(p, bytes);
#else
  (void)bytes;
  std::free(p);
#endif
}
}  // namespace

Uint8* StillLayers::tile_pixels(int tx, int ty) const {
  return px_ + (static_cast<size_t>(ty) * static_cast<size_t>(tiles_x_) + static_cast<size_t>(tx)) *
                   kStillTileBytes;
}

bool StillLayers::lay_over(SDL_Surface* target, const SDL_Rect& part) const {
  const int tx0 = part.x / kStillTile, tx1 = (part.x + part.w - 1) / kStillTile;
  const int ty0 = part.y / kStillTile, ty1 = (part.y + part.h - 1) / kStillTile;
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) {
      if (tiles_[static_cast<size_t>(ty * tiles_x_ + tx)] != kTileInked) continue;
      const SDL_Rect tile{tx * kStillTile, ty * kStillTile, kStillTile, kStillTile};
      SDL_Rect at;
      if (!SDL_IntersectRect(&tile, &part, &at)) continue;
      const Pixels px{tile_pixels(tx, ty), kStillTile * 4, kStillTile, kStillTile};
      if (!blend_premultiplied(target, at, px, {at.x - tile.x, at.y - tile.y, at.w, at.h}, {at.x, at.y}))
        return false;
    }
  return true;
}

void StillLayers::drop() {
  forget();
  if (surface_) SDL_FreeSurface(surface_);
  if (px_) unmap_tiles(px_, tiles_.size() * kStillTileBytes);
  surface_ = nullptr;
  px_ = nullptr;
  tiles_.clear();
}

void StillLayers::forget() {
#if defined(__unix__)
  if (surface_ && std::any_of(tiles_.begin(), tiles_.end(), [](unsigned char t) { return t; }))
    madvise(px_, tiles_.size() * kStillTileBytes, MADV_DONTNEED);
#endif
  std::fill(tiles_.begin(), tiles_.end(), 0);
  ids_.clear();
  broken_ = false;
}

bool StillLayers::run_at(const std::vector<Quad>& quads, size_t first) const {
  if (ids_.empty() || first + ids_.size() > quads.size()) return false;
  for (size_t i = 0; i < ids_.size(); ++i)
    if (!(quads[first + i].id == ids_[i]) || quads[first + i].still < kStillFrames) return false;
  return true;
}

void StillLayers::choose(const std::vector<Quad>& quads, const std::vector<SDL_Rect>& bounds,
                         int out_w, int out_h) {
  // The longest run of still quads above the first that is not: below it nothing moves, so the
  // quads there are drawn as they are; a run of one saves nothing. The run kept from the
  // frames before stays while its quads are all there, in order and still, unless it has grown
  // into a longer still run holding it (the rest of a card that came to rest after part of it):
  // another longer run that has formed meanwhile does not replace it, as a quad that changes now
  // and then beside it would have its pixels composed again each time.
  size_t first = 0, end = 0, at = 0;
  while (at < quads.size() && quads[at].still >= kStillFrames) ++at;
  while (at < quads.size()) {
    while (at < quads.size() && quads[at].still < kStillFrames) ++at;
    const size_t from = at;
    while (at < quads.size() && quads[at].still >= kStillFrames) ++at;
    if (at - from > end - first) first = from, end = at;
  }
  size_t kept = 0;
  while (kept < quads.size() && !ids_.empty() && !(quads[kept].id == ids_.front())) ++kept;
  bool same = run_at(quads, kept);
  if (same && !(first <= kept && kept + ids_.size() <= end && end - first > ids_.size())) {
    first = kept, end = kept + ids_.size();
  } else {
    same = false;
    if (end - first < 2) return;
  }
  if (surface_ && (surface_->w != out_w || surface_->h != out_h)) drop();
  if (!same) {
    forget();
    for (size_t i = first; i < end; ++i) ids_.push_back(quads[i].id);
  }
  if (broken_) return;
  if (!surface_) {
    tiles_x_ = (out_w + kStillTile - 1) / kStillTile;
    const size_t tiles = static_cast<size_t>(tiles_x_) *
                         static_cast<size_t>((out_h + kStillTile - 1) / kStillTile);
    px_ = map_tiles(tiles * kStillTileBytes);
    // What the quads are drawn into, a tile at a time (compose_tile() points it at the tile).
    surface_ = px_ ? SDL_CreateRGBSurfaceWithFormatFrom(px_, out_w, out_h, 32, out_w * 4,
                                                        SDL_PIXELFORMAT_ARGB8888)
                   : nullptr;
    if (!surface_) {
      if (px_) unmap_tiles(px_, tiles * kStillTileBytes);
      px_ = nullptr;
      return;
    }
    tiles_.assign(tiles, 0);
  }
  run_.first = first, run_.end = end, run_.on = true;
  run_.bounds = {0, 0, 0, 0};
  for (size_t i = first; i < end; ++i)
    if (bounds[i].w > 0 && bounds[i].h > 0)
      run_.bounds = run_.bounds.w > 0 ? join(run_.bounds, bounds[i]) : bounds[i];
  const SDL_Rect screen{0, 0, out_w, out_h};
  if (!SDL_IntersectRect(&run_.bounds, &screen, &run_.bounds)) run_.on = false;
  work_left_ = kStillWorkPerFrame;
}

bool StillLayers::ready(const SDL_Rect& region, bool beside, bool& clear, const Compose& compose) {
  SDL_Rect part;
  clear = true;
  if (!SDL_IntersectRect(&region, &run_.bounds, &part)) return true;
  const int tx0 = part.x / kStillTile, tx1 = (part.x + part.w - 1) / kStillTile;
  const int ty0 = part.y / kStillTile, ty1 = (part.y + part.h - 1) / kStillTile;
  int missing = 0;
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) {
      const unsigned char t = tiles_[static_cast<size_t>(ty * tiles_x_ + tx)];
      missing += t == kTileMissing;
      clear = clear && t == kTileClear;
    }
  // Bands beside others only read the tiles: they are composed on the drawing thread alone.
  if (missing == 0) return true;
  if (beside) return false;
  for (int ty = ty0; ty <= ty1 && run_.on; ++ty)
    for (int tx = tx0; tx <= tx1 && run_.on; ++tx) {
      unsigned char& done = tiles_[static_cast<size_t>(ty * tiles_x_ + tx)];
      if (done != kTileMissing) continue;
      if (work_left_ <= 0) return false;  // the rest in later frames
      int quads = 0;
      bool inked = false;
      if (compose_tile({tx * kStillTile, ty * kStillTile, kStillTile, kStillTile}, quads, inked, compose))
        done = inked ? kTileInked : kTileClear, clear = clear && !inked;
      else run_.on = false, broken_ = true;  // drawn as usual until the run changes
      work_left_ -= std::max(quads, 1);
      --missing;
    }
  return run_.on && missing == 0;
}

bool StillLayers::compose_tile(const SDL_Rect& tile_rect, int& quads, bool& inked, const Compose& compose) {
  const SDL_Rect all{0, 0, surface_->w, surface_->h};
  SDL_Rect tile;
  inked = false;
  if (!SDL_IntersectRect(&tile_rect, &all, &tile)) return true;
  // The target's pixels are the tile's page, its rows kStillTile pixels apart: a point of the
  // tile lands where its row and column in the tile say. The drawing keeps to the tile (its
  // clip), so nothing lands outside the page.
  const int tx = tile.x / kStillTile, ty = tile.y / kStillTile;
  Uint8* page = tile_pixels(tx, ty);
  std::memset(page, 0, kStillTileBytes);
  surface_->pitch = kStillTile * 4;
  surface_->pixels = page - static_cast<ptrdiff_t>(tile_rect.y) * surface_->pitch -
                     static_cast<ptrdiff_t>(tile_rect.x) * 4;
  const bool ok = compose(surface_, tile, quads);
  // Whether any of the tile's pixels holds some of them (a clear tile is not laid over).
  const auto* px = reinterpret_cast<const Uint32*>(page);
  inked = quads > 0 && std::any_of(px, px + kStillTile * kStillTile, [](Uint32 p) { return p != 0; });
  return ok;
}

size_t StillLayers::bytes() const {
  return static_cast<size_t>(std::count_if(tiles_.begin(), tiles_.end(),
                                           [](unsigned char t) { return t != kTileMissing; })) *
         kStillTileBytes;
}

}  // namespace engine::sdl
