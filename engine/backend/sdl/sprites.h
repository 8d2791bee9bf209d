#pragma once
// Sprites for one SDL_Renderer: names are file stems found anywhere under the art folder
// (data/art/ by default), PNG or SVG. A PNG is loaded once at its own size. An SVG is
// rasterised at the pixel size it is drawn at, in both dimensions, so drawing it is a 1:1
// copy; it is rasterised again when drawn more than a few percent larger or smaller, the
// raster it replaces is released, and so is a raster that nothing drew for half a second (or
// in the last frame, while the rasters held take more than two full screens).
// Art that is one plain colour over its whole box is drawn as a fill and never rasterised.
//
// With background rasterising on, rasters are made on worker threads: a size not yet made is
// drawn meanwhile from the nearest raster the art has, or not at all while it has none, and
// prefetch() asks for art ahead of the frame that shows it; the workers open every SVG's entry
// (its aspect, whether it is one plain colour) while they have nothing else to do. With a cache folder, rasters are
// kept on disk between runs (see raster_cache.h).
//
// On a software renderer a raster stays the surface it was made in, read in place by the
// renderer's own copies; an SDL texture is made of it only when SDL has to draw it (texture()).
// Elsewhere each raster is a texture.
#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/backend/sdl/raster_cache.h"

namespace engine::sdl {

// A number never handed out before: textures carry one, so a texture made again (even at a
// recycled address) reads as changed.
unsigned new_texture_serial();

class SpriteStore {
 public:
  // art_dir empty: <data_root>/data/art. cache_dir empty: no rasters kept on disk. The
  // renderer may be null until attach(): the workers make rasters meanwhile (prefetch()), and
  // frames take them in once it is there.
  explicit SpriteStore(SDL_Renderer* renderer, std::filesystem::path art_dir = {},
                       std::filesystem::path cache_dir = {});
  ~SpriteStore();
  // The renderer the rasters are drawn with, given before the first frame.
  void attach(SDL_Renderer* renderer);
  SpriteStore(const SpriteStore&) = delete;
  SpriteStore& operator=(const SpriteStore&) = delete;
  // Bytes the disk cache of rasters may take (see raster_cache.h).
  void set_cache_bound(uint64_t bytes) { cache_.set_bound(bytes); }

  struct Sprite {
    SDL_Surface* pixels = nullptr;   // software renderer: the ARGB8888 pixels of `part`
    SDL_Texture* texture = nullptr;  // the texture of `part` (software renderer: once asked for)
    int w = 0, h = 0;                // raster pixels
    // Where the pixels sit in the w x h raster: the raster less its fully clear border (and
    // a clear pixel of margin, for filtered edges), or the whole raster. Empty: every pixel
    // is clear.
    SDL_Rect part{0, 0, 0, 0};
    // A nine-slice raster (see Slices): w x h holds its border and a few of its middle's pixels, drawn as
    // nine pieces over slices.w x slices.h.
    Slices slices;
    float aspect = 1;  // natural width / height of the art
    // The art's nine-slice border, as fractions of its width and height (svg_slice_border());
    // all zero: none.
    std::array<float, 4> border{};
    // The largest raster the art is made at (svg_max_scale() times its own size); 0: as large
    // as it is drawn.
    float most_w = 0, most_h = 0;
    unsigned serial = 0;  // new for every texture made, so a redrawn raster reads as changed
    bool flat = false;    // one colour over the whole box: drawn as a fill of `color`
    bool opaque = false;  // every pixel fully opaque: copied without blending
    // Its pixels hold only `part` of the picture (the part an image showed): what lies outside
    // it is left out, not clear.
    bool partial = false;
    SDL_Color color{255, 255, 255, 255};
    bool pending() const { return !texture && !pixels && !flat; }
    bool trimmed() const { return part.x != 0 || part.y != 0 || part.w != w || part.h != h; }
    // The size it is drawn at 1:1.
    int drawn_w() const { return slices.on() ? slices.w : w; }
    int drawn_h() const { return slices.on() ? slices.h : h; }
  };
  // The sprite's texture, made now from its pixels if it has none yet; null on failure.
  SDL_Texture* texture(const Sprite& sprite);

  // How closely a raster must match the drawn size: exactly (upright copies), or to within a
  // size step (rotated and particle quads, which are filtered anyway). `sliced` is exact, for
  // a drawer of nine-slice rasters: art with a border then has one (Sprite::slices).
  enum class Fit { exact, step, sliced };

  // The sprite for drawing at want_w x want_h pixels, or null when the name has no file or the
  // file cannot be read (logged once per name). `uv` (u0, v0, u1, v1): the part of the art
  // drawn, when only a part of it is (a cover image's crop); a raster of that part serves.
  const Sprite* get(const std::string& name, float want_w, float want_h, Fit fit = Fit::exact,
                    const float* uv = nullptr);
  // Natural width / height of the art (1 when unknown).
  float aspect(const std::string& name);
  // Asks for the art at that drawn size ahead of its first frame: held in memory when `keep`,
  // else only made into the disk cache. Does nothing without background rasterising, nor for
  // PNG art (loaded whole when first drawn, or here once a renderer is attached). What one
  // prefetch asks for the disk only (from new_prefetch() on) takes at most a quarter of the
  // cache's bound; past it, art is made when it is first drawn. More would be evicted by the
  // rest of the same prefetch, made again at every visit and never read back.
  void prefetch(const std::string& name, float want_w, float want_h, bool keep,
                Fit fit = Fit::exact, const float* uv = nullptr);
  void new_prefetch() { disk_prefetched_ = 0; }
  // Whether a file of that stem exists under the art folder.
  bool known(const std::string& name);
  // Names that were asked for and could not be drawn, in the order first asked.
  const std::vector<std::string>& missing() const { return missing_order_; }
  // Drops every texture and rebuilds the name index on next use (art changed on disk).
  void reload();
  // Takes in the rasters the workers finished; true when any arrived (call before a frame).
  // Without a renderer they wait.
  bool begin_frame();
  // Releases rasters nothing drew for a while, and at once those of art this frame drew from
  // another raster (after the frame is drawn); or every raster this frame did not draw (the
  // first frame of a new scene: the last scene's art goes).
  void end_frame(bool release_all_unused = false);
  // Waits until every raster asked for is made and taken in (a screenshot wants the whole
  // picture); returns at once without a renderer.
  void finish();
  // Rasters made on worker threads from now on (on by default in the window).
  void set_background(bool on);
  bool background() const { return !workers_.empty(); }
  // Rasters taken in from now on are cut to their visible part, and those of a crop made of
  // the columns it shows alone (on by default); off keeps them whole. Drawing looks the same
  // either way.
  void set_trim(bool on) { trim_ = on; }
  // Pixel memory of the rasters held (their surfaces and textures), in bytes.
  size_t raster_bytes() const;
  // How many art files the workers have opened ahead so far (set_background(true)).
  size_t opened_ahead() const;
  // Rasters the workers finished that no frame has taken in yet.
  size_t rasters_waiting() const;
  // Waits up to `seconds` for a worker to finish a raster; true when one is waiting to be
  // taken in (at once when one already is).
  bool wait_for_raster(double seconds);
  // SVG rasterisations done (not read back from the cache), on any thread.
  long svg_rasterisations() const;

 private:
  struct Raster {
    Sprite sprite;
    SDL_Surface* surface = nullptr;  // the memory sprite.pixels shows (software renderer)
    long used = 0;
    bool preview = false;  // a stand-in of at most half the size, until the raster asked for comes
  };
  // The pixel memory a raster holds: its surface, and the texture made of it.
  static size_t held(const Raster& r);
  void free_raster(Raster& r);
  struct Entry {
    bool svg = false;
    bool failed = false;
    std::string path;
    // The hash of the SVG file's bytes once a raster of it was made or read back (the key of
    // its rasters on disk); the file itself is read again for each raster, not kept.
    uint64_t hash = 0;
    bool hashed = false;
    Sprite base;  // aspect; flat colour for plain art
    std::vector<std::unique_ptr<Raster>> rasters;
    bool holding = false;  // listed in holding_ (an SVG's rasters may be released)
    // Sizes queued for the workers, and whether as nine-slice rasters.
    struct Asked {
      int w, h;
      bool sliced;
      SDL_Rect part;  // empty: the whole picture
      bool operator==(const Asked& o) const {
        return w == o.w && h == o.h && sliced == o.sliced && SDL_RectEquals(&part, &o.part);
      }
    };
    std::vector<Asked> asked;
    // Sizes drawn from a raster a few percent off: since when, and the last frame drawn.
    struct Want {
      int w, h;
      long since, seen;
    };
    std::vector<Want> wants;
  };
  // How a raster is asked for and made. `keep`: taken in to draw (else only made for the
  // disk cache); `trim`: its empty border cut off; `exact`: a kept raster serves only within a
  // pixel of the size, not a few percent off.
  // `preview`: a large raster of art with nothing to draw meanwhile, not kept on disk, has a
  // raster of half its size (or smaller, for a very large one) made and taken in first (it takes
  // a quarter of the time or less).
  // `slices`: on() for a nine-slice raster of the art's border (neither trimmed nor exact);
  // `part`, when not empty, the part of the w x h picture made (neither trimmed nor exact).
  struct Making {
    bool keep = true, trim = true, exact = false, preview = false;
    Slices slices;
    SDL_Rect part{0, 0, 0, 0};
  };
  struct Job {
    std::string name, path;
    int w = 0, h = 0;
    Making making;
  };
  // A raster made ready to draw, on any thread: its pixels in ARGB8888 order, seen through
  // `pixels` (an ARGB8888 surface: the raster itself, a view of it, or a copy of its visible
  // part when that is much smaller), the part of the w x h raster they hold, and whether
  // every one is opaque.
  struct Ready {
    SDL_Surface* owner = nullptr;  // null: none
    SDL_Surface* pixels = nullptr;
    int w = 0, h = 0;
    SDL_Rect part{0, 0, 0, 0};
    bool opaque = false;
    Slices slices;  // a nine-slice raster's (the opaque pieces found)
    bool partial = false;
    void release();
  };
  // `slices` on(): the surface is that nine-slice raster, kept whole. Else `part` not empty:
  // the surface is that part of a full_w x full_h picture, kept whole.
  static Ready prepare(SDL_Surface* surface, bool trim, const Slices& slices = {}, int full_w = 0,
                       int full_h = 0, const SDL_Rect& part = {0, 0, 0, 0});
  // A surface made or read back as `making` asked for it, ready to draw.
  static Ready prepare(SDL_Surface* surface, bool trim, int w, int h, const Making& making) {
    return prepare(surface, trim, making.slices, w, h, making.part);
  }
  // A raster made from an SVG file, or read back from the disk cache.
  struct Made {
    Ready raster;  // none when not kept or on failure
    uint64_t hash = 0;
    bool ok = true;        // false: the file could not be read or rasterised
    bool preview = false;  // the stand-in of a raster still being made
  };
  struct Done {
    std::string name;
    Made made;
    int w = 0, h = 0;
    size_t bytes = 0;  // counted in flight for it
  };
  // The pixel memory a raster asked for takes.
  static size_t making_bytes(int w, int h, const Making& making);
  // The part of a w x h raster of the entry's art to make for drawing that uv part of it: empty
  // (the whole) unless that saves a good share of its pixels.
  SDL_Rect part_of(const Entry& e, int w, int h, Fit fit, const float* uv) const;
  // The nine slices of the art at w x h (not on() for art without a border).
  static Slices slices_of(const Entry& e, int w, int h);

  void build_index();
  // The file the art folder holds for an art name (the folder is indexed on the first ask).
  const std::string* indexed_path(const std::string& name);
  Entry* entry(const std::string& name);
  bool open_entry(Entry& e);
  // An SVG's aspect and, for plain art, its colour (any thread); false when it cannot be read.
  // Its nine-slice border too, when it gives one.
  static bool open_svg(const std::string& path, Sprite& base);
  // The raster size for that drawn size: whole pixels, a size step up for Fit::step, and no
  // larger than the art's most (its shape kept).
  void target_size(const Entry& e, float want_w, float want_h, Fit fit, int& w, int& h) const;
  // A raster that serves w x h: within a pixel of the part drawn (one_to_one: the copy is
  // 1:1), or within a few percent (drawn scaled).
  // A sliced fit takes only nine-slice rasters, the others only whole ones; a raster of a part
  // serves only a `part` it holds (holds_part(); none: the whole).
  Raster* fitting(Entry& e, int w, int h, Fit fit, bool one_to_one = false,
                  const SDL_Rect& part = {0, 0, 0, 0});
  static bool holds_part(const Sprite& s, int sw, int sh, const SDL_Rect& part, int w, int h);
  // Whether the art has been drawn at exactly w x h for a few frames running.
  bool settled(Entry& e, int w, int h);
  // The raster nearest that size, of those a fit may draw (a nine-slice one only for a sliced
  // fit).
  Raster* nearest(Entry& e, int w, int h, Fit fit);
  Raster* adopt(Entry& e, SDL_Surface* surface);
  // A surface made or read back as `making` asked for it at w x h.
  Raster* adopt(Entry& e, SDL_Surface* surface, int w, int h, const Making& making);
  Raster* adopt(Entry& e, Ready ready);
  bool asked_near(const Entry& e, int w, int h, bool sliced, const SDL_Rect& part = {0, 0, 0, 0}) const;
  // exact: a raster kept on disk serves only within a pixel (else within a few percent).
  // Queues a raster for the workers (the store's own trim setting applies).
  void ask(const std::string& name, Entry& e, int w, int h, Making making);
  Made make_raster(const std::string& path, int w, int h, Making making, const std::string& name = {});
  // Makes the stand-in of a raster (Making::preview) and hands it to the frames (a worker).
  void hand_preview(const std::string& name, const std::string& text, uint64_t hash, int w, int h,
                    bool trim);
  bool kept_size(uint64_t hash, int& w, int& h, bool exact) const;
  SDL_Surface* load_kept(uint64_t hash, int w, int h, bool exact) const;
  void work();
  void stop_workers();
  // Frees a raster's surfaces: on the releaser while the workers run, else at once.
  void let_go(Ready raster);
  void release_loop();
  void note_missing(const std::string& name, const std::string& why);

  SDL_Renderer* renderer_;
  bool software_ = false;  // rasters kept as surfaces
  std::filesystem::path art_dir_;
  RasterCache cache_;
  bool indexed_ = false;
  bool trim_ = true;
  size_t held_bytes_ = 0;         // raster_bytes(), kept as rasters and textures come and go
  uint64_t disk_prefetched_ = 0;  // raster bytes this prefetch asked for the disk only
  long frame_ = 0;
  double read_now_ms_ = 0;  // this frame's reads of kept rasters (see get())
  std::unordered_map<std::string, std::string> index_;  // stem -> path
  std::unordered_map<std::string, Entry> entries_;
  // The SVG entries that hold rasters, which end_frame() looks at (not every entry known).
  std::vector<Entry*> holding_;
  // The entries last looked up by name, by where the name lies (a frame asks the same images'
  // and particle sets' names for their art every frame): an entry is known by comparing the
  // name with its own, without hashing it and looking it up.
  struct Named {
    const std::string* at = nullptr;   // the name asked with
    const std::string* own = nullptr;  // the entry's own name (its key in entries_)
    Entry* entry = nullptr;
  };
  static constexpr size_t kNamedMost = 256;
  std::array<Named, kNamedMost> named_{};
  Named& named_slot(const std::string& name);  // where the entry of that name may be noted
  // The rasters get() last found drawn 1:1 at their sizes, in this frame (frame_), each of
  // which serves the same art at the same size until the frame ends (rasters go only between
  // frames, and new ones come after those found): particles of a few size steps, many
  // pictures. The oldest one found gives way to a new one.
  struct Got {
    long frame = -1;
    const Entry* entry = nullptr;
    int w = 0, h = 0;
    Fit fit = Fit::exact;
    SDL_Rect part{0, 0, 0, 0};
    Raster* raster = nullptr;
  };
  static constexpr size_t kGotMost = 16;
  std::array<Got, kGotMost> got_{};
  size_t got_next_ = 0;
  std::unordered_set<std::string> logged_;
  std::vector<std::string> missing_order_;
  Sprite pending_;

  // Rasters let go while the workers run are freed on a thread of their own: unmapping a large
  // buffer waits for the address space's lock, which rasterisers take as they fault in their
  // bands (at a low priority, on a busy machine for long), and the frame must not wait for it.
  std::thread releaser_;
  std::mutex release_mu_;
  std::condition_variable release_wake_;
  std::vector<Ready> to_release_;
  bool release_stop_ = false;

  // Workers: jobs in, rasters out.
  std::vector<SDL_Thread*> workers_;  // SDL threads: what SDL keeps per thread goes with them
  // SDL shares one SDL_PixelFormat among the surfaces of a format, made with the first and
  // freed with the last. The store holds the two formats its rasters are made in from before
  // its workers start to after they end, so that object is made once, on this thread, and
  // not freed and made again as surfaces come and go on several.
  std::array<SDL_PixelFormat*, 2> formats_{};
  mutable std::mutex mu_;
  std::condition_variable wake_, idle_;
  std::deque<Job> jobs_;
  // SVG files to open ahead (see set_background), and those opened: path -> (ok, base).
  std::vector<std::string> opens_;
  std::unordered_map<std::string, std::pair<bool, Sprite>> opened_;
  size_t opened_ahead_ = 0;  // under mu_
  std::vector<Done> done_;
  int busy_ = 0;
  int busy_kept_ = 0;  // of busy_, the rasters to be drawn (Making::keep)
  // Bytes of the rasters made on the workers and not yet taken in: the small ones, and the
  // large ones (kInFlightBytes and more); flight() is the count a raster of that size is in,
  // room() whether one may start (under mu_).
  size_t in_flight_ = 0, in_flight_large_ = 0;
  size_t& flight(size_t bytes);
  bool room(size_t bytes) const;
  bool stopping_ = false;
  std::atomic<long> rasterisations_{0};
};

}  // namespace engine::sdl
