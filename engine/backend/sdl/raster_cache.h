#pragma once
// Rasters of SVG art and the folder that keeps them between runs.
//
// An SVG is rasterised at exactly the pixel size it is drawn at, stretched to it when the
// drawn box has another shape than the art. The cache folder holds one file per raster,
// named by the hash of the SVG file's bytes and the pixel size; a file that does not read
// back whole (short, wrong header, wrong checksum) counts as absent and is written again.
//
// The folder is bounded: sizes of one art near each other share a file (a raster stored
// replaces those of its art within kShareRatio of its size, so resizing a window does not
// multiply them), and past the bound the rasters used least recently go, when the folder is
// first looked at and whenever a store takes it past the bound. A raster's use is its file's
// modification time, set again each time it is read.
#include <SDL2/SDL.h>

#include <chrono>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace engine::sdl {

// FNV-1a, 64 bits.
uint64_t content_hash(const std::string& bytes);

// The size an SVG gives itself (width and height, else its view box); false when it gives
// none.
bool svg_natural_size(const std::string& svg, float& w, float& h);

// Whether a surface of that format is a raster as this file makes and keeps them: 32 bits with
// the alpha in the top byte, ARGB8888 or ABGR8888 (as the SVG rasteriser writes its pixels;
// make_texture() swaps the channels as it fills the texture, so no second copy is made).
bool raster_format(Uint32 format);

// The SVG drawn into a new w x h raster_format() surface, its picture stretched to fill it;
// null when it cannot be parsed. Safe to call from any thread. A large raster is drawn in
// `bands` of rows (0: as many as its size makes worth it) on several threads at once, which
// meet as the whole picture drawn at once would.
SDL_Surface* rasterise_svg(const std::string& svg, int w, int h, int bands = 0);
// The same of the part `part` (pixels) of the picture stretched to full_w x full_h, into a new
// part.w x part.h surface; null also when the SVG's view box cannot be read.
SDL_Surface* rasterise_svg_part(const std::string& svg, int full_w, int full_h,
                                const SDL_Rect& part, int bands = 0);
// The key a raster of that part of the art whose bytes hash to `hash`, drawn at w x h, is kept
// under on disk.
uint64_t part_key(uint64_t hash, int w, int h, const SDL_Rect& part);

// A nine-slice raster of a picture drawn at w x h pixels: its border (l, t, r, b pixels wide)
// as the whole picture has it, and of its middle along each axis only mid_w columns and mid_h
// rows, evenly spaced over it, which are drawn stretched back over it. Art that may be drawn so says where its
// border lies (see svg_slice_border()): inside it, its picture is the same or changes evenly
// along each axis. `opaque` has bit 3 * row + column set for each of the nine pieces whose
// pixels are all opaque.
struct Slices {
  int w = 0, h = 0;  // the drawn size the raster stands for; 0: not sliced
  int l = 0, t = 0, r = 0, b = 0;
  int mid_w = 0, mid_h = 0;
  unsigned opaque = 0;
  bool on() const { return w > 0; }
  int raster_w() const { return l + mid_w + r; }
  int raster_h() const { return t + mid_h + b; }
  bool operator==(const Slices& o) const {
    return w == o.w && h == o.h && l == o.l && t == o.t && r == o.r && b == o.b &&
           mid_w == o.mid_w && mid_h == o.mid_h;
  }
};

// The border an SVG gives itself for nine-slice drawing, in its root tag's data-slice
// attribute ("left top right bottom", in view box units), as fractions of its width and height
// (left, top, right, bottom); false when it gives none or one wider or taller than the art.
bool svg_slice_border(const std::string& svg, float border[4]);

// How many times its own size an SVG is rasterised at most (its root tag's data-max-scale;
// 0 when it gives none): soft art such as a backdrop, drawn larger, is enlarged from a raster
// of that size.
float svg_max_scale(const std::string& svg);

// The nine slices of art with that border drawn at w x h pixels; not on() when cutting its
// middle would save little (a middle of a few pixels along both axes).
Slices slices_for(const float border[4], int w, int h);

// The nine-slice raster of the SVG (s.raster_w() x s.raster_h(), raster_format()): the
// columns and rows it keeps of the picture drawn at s.w x s.h; null when it cannot be parsed.
// Any thread.
SDL_Surface* rasterise_slices(const std::string& svg, const Slices& s);

// The key a nine-slice raster of the art whose bytes hash to `hash` is kept under on disk.
uint64_t slices_key(uint64_t hash, const Slices& s);

// How many worker threads rasterise art beside the frame (SpriteStore): one to three.
int rasteriser_workers();

// $XDG_CACHE_HOME/<app>, else $HOME/.cache/<app> (app_name()); empty when neither is set.
std::filesystem::path default_raster_cache_dir();

class RasterCache {
 public:
  static constexpr uint64_t kDefaultBound = 64ull << 20;
  static constexpr float kShareRatio = 1.1f;
  // A temporary file of a store() untouched this long is left over from a killed write.
  static constexpr std::chrono::minutes kStaleWrite{1};

  explicit RasterCache(std::filesystem::path dir = {}, uint64_t bound = kDefaultBound)
      : dir_(std::move(dir)), bound_(bound) {}
  bool enabled() const { return !dir_.empty(); }
  const std::filesystem::path& dir() const { return dir_; }
  // Bytes the folder's rasters may take; lowering it evicts at once.
  void set_bound(uint64_t bytes);
  uint64_t bound() const { return bound_; }
  // Bytes the kept rasters take (the folder as listed, and what was stored since).
  uint64_t kept_bytes() const;

  // The kept raster (in the format it was stored in), or null (absent, damaged or the cache
  // is off). Any thread.
  SDL_Surface* load(uint64_t hash, int w, int h) const;
  bool has(uint64_t hash, int w, int h) const;
  // The size of a kept raster of that hash that `serves` the wanted size, w x h itself when
  // kept, else the closest such; false when there is none (or the cache is off). Any thread.
  bool find(uint64_t hash, int& w, int& h, const std::function<bool(int, int)>& serves) const;
  // Writes the raster, a raster_format() surface (a new file renamed over the old one). Any
  // thread.
  void store(uint64_t hash, SDL_Surface* surface) const;
  std::filesystem::path file_of(uint64_t hash, int w, int h) const;

 private:
  struct Key {
    uint64_t hash;
    int w, h;
    auto operator<=>(const Key&) const = default;
  };
  struct Kept {
    uint64_t bytes = 0;
    std::filesystem::file_time_type used{};
  };
  // Reads the folder's names, sizes and times once (mu_ held), removing the temporary files of
  // killed writes, then evicts past the bound.
  void list() const;
  // Removes the least recently used rasters, never `keep`, until the kept bytes fit the bound
  // (mu_ held).
  void evict(const Key* keep) const;
  void forget(std::map<Key, Kept>::iterator it) const;

  std::filesystem::path dir_;
  uint64_t bound_;
  // The rasters kept: the folder's, read on first use, and those stored since.
  mutable std::mutex mu_;
  mutable bool listed_ = false;
  mutable std::map<Key, Kept> kept_;
  mutable uint64_t kept_bytes_ = 0;
};

}  // namespace engine::sdl
