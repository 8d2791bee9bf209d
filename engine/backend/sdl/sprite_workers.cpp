// The sprite store's making of rasters: the workers that make them from SVG files or read them
// back from the disk cache, and the thread that frees those let go.
#include <SDL2/SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/sprite_files.h"
#include "engine/backend/sdl/sprites.h"

namespace engine::sdl {

namespace {
// A raster asked for of at least this many pixels, of art with no raster to draw meanwhile, is
// preceded by a stand-in at half its size (a full-screen backdrop made for the first time, in
// the default window of 1280 x 720 or a larger one: it takes longer than the window takes to
// open, and the first frame would show without it).
constexpr long kPreviewPixels = 1280 * 720;
// A stand-in holds at most this many pixels (a 1920 x 1080 backdrop's half size): one of half a
// larger raster's size takes about as long as the window takes to open, and a first frame
// would wait for it.
constexpr long kPreviewMostPixels = 960 * 540;

using sprite_files::kInFlightBytes;
using sprite_files::names_svg;
using sprite_files::near_size;
using sprite_files::on_pixel;
using sprite_files::raster_size;
using sprite_files::read_svg;

// A rasteriser runs a little below the drawing thread (nice 5 on Linux, SDL's low priority
// elsewhere): the frame's threads go first when cores are short, and yet a rasteriser that holds
// what the drawing thread waits for (the store's lock, a condition variable it signals, a heap's
// lock) soon gets a core. At the lowest priority (nice 19) a busy machine left it without one for
// tens of milliseconds at a time, and the drawing thread waiting with it: a frame's listing took
// 40-80 ms, of which the thread ran a few.
constexpr int kRasteriserNice = 5;

void yield_to_frames() {
#if defined(__linux__)
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kRasteriserNice);
#else
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
#endif
}

// Whether every pixel of the surface (or of that part of it) is opaque.
bool all_opaque(SDL_Surface* s, SDL_Rect part = {0, 0, -1, -1}) {
  if (!raster_format(s->format->format)) return false;
  if (part.w < 0) part = {0, 0, s->w, s->h};
  for (int y = part.y; y < part.y + part.h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = part.x; x < part.x + part.w; ++x)
      if ((row[x] >> 24) != 0xFF) return false;
  }
  return true;
}

// A texture is cut to its visible part when that saves at least this share of its pixels, and
// only a large one: small art is often drawn scaled (particles, icons), where a copy of the part
// lands on whole pixels a little differently than a copy of the whole.
constexpr double kTrimSaving = 0.2;
constexpr long kTrimMinPixels = 256 * 256;

// The box of the raster_format() surface's pixels with any alpha, grown by one pixel on each side
// (inside the surface); empty when every pixel is clear.
SDL_Rect visible_part(const SDL_Surface* s) {
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    int first = 0;
    while (first < s->w && (row[first] >> 24) == 0) ++first;
    if (first == s->w) continue;
    int last = s->w - 1;
    while ((row[last] >> 24) == 0) --last;
    x0 = std::min(x0, first), x1 = std::max(x1, last);
    y0 = std::min(y0, y), y1 = y;
  }
  if (x1 < 0) return {0, 0, 0, 0};
  x0 = std::max(0, x0 - 1), y0 = std::max(0, y0 - 1);
  x1 = std::min(s->w - 1, x1 + 1), y1 = std::min(s->h - 1, y1 + 1);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}
}  // namespace


void SpriteStore::let_go(Ready raster) {
  if (!raster.owner && !raster.pixels) return;
  if (!releaser_.joinable()) {
    raster.release();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(release_mu_);
    to_release_.push_back(raster);
  }
  release_wake_.notify_one();
}

void SpriteStore::release_loop() {
  std::unique_lock<std::mutex> lock(release_mu_);
  for (;;) {
    release_wake_.wait(lock, [this] { return release_stop_ || !to_release_.empty(); });
    std::vector<Ready> now;
    now.swap(to_release_);
    lock.unlock();
    for (Ready& r : now) r.release();
    lock.lock();
    if (release_stop_ && to_release_.empty()) return;
  }
}

void SpriteStore::set_background(bool on) {
  if (!on) {
    stop_workers();
    return;
  }
  if (!workers_.empty()) return;
  stopping_ = false;
#ifdef __GLIBC__
  // Rasters are large buffers made on the workers and freed on the main thread; with a fixed
  // threshold they are mapped on their own and go back to the system when freed, instead of
  // staying in the workers' heaps at their peak.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  // Every SVG is opened ahead (its size read, a small one looked at for one plain colour) when
  // the workers have nothing else to do, so a scene's first frame finds its art's entries.
  if (!indexed_) build_index();
  {
    std::lock_guard<std::mutex> lock(mu_);
    opens_.clear();
    for (const auto& [name, path] : index_)
      if (!entries_.count(name) && names_svg(path)) opens_.push_back(path);
  }
  if (!releaser_.joinable()) {
    release_stop_ = false;
    try {
      releaser_ = std::thread([this] { release_loop(); });
    } catch (const std::system_error&) {
      // No thread to be had: rasters are freed where they are let go.
    }
  }
  for (int i = 0, n = rasteriser_workers(); i < n; ++i) {
    SDL_Thread* t = SDL_CreateThread(
        [](void* self) {
          // Art is made on cores the frame does not need: the drawing thread and the bands
          // it draws in go first, so a scene whose art is being made still gets its frames
          // on time. The band helpers a raster starts from here inherit the priority.
          yield_to_frames();
          static_cast<SpriteStore*>(self)->work();
          return 0;
        },
        "rasteriser", this);
    if (t) workers_.push_back(t);
  }
}

void SpriteStore::stop_workers() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
    jobs_.clear();
    opens_.clear();
  }
  wake_.notify_all();
  for (SDL_Thread* t : workers_) SDL_WaitThread(t, nullptr);
  workers_.clear();
  if (releaser_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(release_mu_);
      release_stop_ = true;
    }
    release_wake_.notify_one();
    releaser_.join();  // what it still held is freed
  }
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& d : done_) d.made.raster.release();
  done_.clear();
  busy_ = 0;
  busy_kept_ = 0;
  in_flight_ = in_flight_large_ = 0;
  for (auto& [name, e] : entries_) e.asked.clear();
}

size_t& SpriteStore::flight(size_t bytes) {
  return bytes >= kInFlightBytes ? in_flight_large_ : in_flight_;
}

bool SpriteStore::room(size_t bytes) const {
  if (bytes >= kInFlightBytes) return in_flight_large_ == 0;
  return in_flight_ == 0 || in_flight_ + bytes <= kInFlightBytes;
}

void SpriteStore::work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // What a frame is to show goes first: a raster for the disk alone waits while one to be
    // drawn is being made, rather than take the cores from it.
    wake_.wait(lock, [this] {
      return stopping_ || (jobs_.empty() && !opens_.empty()) ||
             (!jobs_.empty() && (jobs_.front().making.keep || busy_kept_ == 0) &&
              room(making_bytes(jobs_.front().w, jobs_.front().h, jobs_.front().making)));
    });
    if (stopping_) return;
    if (jobs_.empty()) {
      const std::string path = std::move(opens_.back());
      opens_.pop_back();
      lock.unlock();
      std::pair<bool, Sprite> opened;
      opened.first = open_svg(path, opened.second);
      lock.lock();
      opened_.emplace(path, opened);
      ++opened_ahead_;
      continue;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    const bool kept = job.making.keep;
    busy_kept_ += kept;
    const size_t bytes = making_bytes(job.w, job.h, job.making);
    flight(bytes) += bytes;
    lock.unlock();
    Made made = make_raster(job.path, job.w, job.h, job.making, job.name);
    lock.lock();
    --busy_;
    busy_kept_ -= kept;
    if (kept) wake_.notify_all();
    if (!made.raster.owner) {
      flight(bytes) -= bytes;
      wake_.notify_one();
    }
    done_.push_back({std::move(job.name), made, job.w, job.h, bytes});
    idle_.notify_all();
  }
}

long SpriteStore::svg_rasterisations() const { return rasterisations_; }

void SpriteStore::finish() {
  if (workers_.empty() || !renderer_) return;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      // Rasters waiting to be taken in can hold the next ones back (the memory cap).
      idle_.wait(lock, [this] { return busy_ == 0 && (jobs_.empty() || !done_.empty()); });
      if (jobs_.empty() && done_.empty()) return;
    }
    begin_frame();
  }
}

size_t SpriteStore::opened_ahead() const {
  std::lock_guard<std::mutex> lock(mu_);
  return opened_ahead_;
}

size_t SpriteStore::rasters_waiting() const {
  std::lock_guard<std::mutex> lock(mu_);
  return done_.size();
}

bool SpriteStore::wait_for_raster(double seconds) {
  std::unique_lock<std::mutex> lock(mu_);
  if (workers_.empty() || !(seconds > 0)) return !done_.empty();
  return idle_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [this] { return !done_.empty(); });
}

void SpriteStore::Ready::release() {
  if (pixels != owner) SDL_FreeSurface(pixels);
  SDL_FreeSurface(owner);
  owner = pixels = nullptr;
}

SpriteStore::Ready SpriteStore::prepare(SDL_Surface* surf, bool trim, const Slices& slices,
                                        int full_w, int full_h, const SDL_Rect& part) {
  Ready r;
  if (surf && (!raster_format(surf->format->format) || SDL_MUSTLOCK(surf))) {
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surf);
    surf = conv;
  }
  if (!surf) return r;
  const int sw = surf->w, sh = surf->h;
  const bool partial = !slices.on() && !SDL_RectEmpty(&part);
  if ((slices.on() && (sw != slices.raster_w() || sh != slices.raster_h())) ||
      (partial && (sw != part.w || sh != part.h || part.x + part.w > full_w || part.y + part.h > full_h))) {
    SDL_FreeSurface(surf);
    return r;
  }
  const bool abgr = surf->format->format == SDL_PIXELFORMAT_ABGR8888;
  r.w = sw, r.h = sh, r.part = {0, 0, sw, sh};
  if (slices.on() || partial) trim = false;
  if (trim && static_cast<long>(sw) * sh >= kTrimMinPixels) {
    const SDL_Rect seen = visible_part(surf);
    // A fully clear raster keeps one clear pixel: its sprite is ready and draws nothing.
    const SDL_Rect cut = seen.w > 0 ? seen : SDL_Rect{0, 0, 1, 1};
    if (static_cast<double>(cut.w) * cut.h <= (1 - kTrimSaving) * static_cast<double>(sw) * sh) {
      SDL_Surface* part = SDL_CreateRGBSurfaceWithFormat(0, cut.w, cut.h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (part) {
        for (int y = 0; y < cut.h; ++y)
          std::memcpy(static_cast<Uint8*>(part->pixels) + y * part->pitch,
                      static_cast<const Uint8*>(surf->pixels) + (cut.y + y) * surf->pitch + cut.x * 4,
                      static_cast<size_t>(cut.w) * 4);
        if (abgr) swap_red_blue(part);
        SDL_FreeSurface(surf);
        r.owner = r.pixels = part;
        r.part = seen;
      }
    }
  }
  if (!r.owner) {
    // Kept whole, its pixels put in ARGB8888 order where they lie and seen through a surface
    // that says so.
    r.owner = surf;
    if (abgr) swap_red_blue(surf);
    r.pixels = abgr ? SDL_CreateRGBSurfaceWithFormatFrom(surf->pixels, sw, sh, 32, surf->pitch,
                                                         SDL_PIXELFORMAT_ARGB8888)
                    : surf;
    if (!r.pixels) {
      r.release();
      return r;
    }
  }
  r.opaque = r.part.w > 0 && all_opaque(r.pixels);
  if (partial) r.w = full_w, r.h = full_h, r.part = part, r.partial = true;
  if (slices.on()) {
    r.slices = slices;
    r.slices.opaque = 0;
    const int xs[4] = {0, slices.l, slices.l + slices.mid_w, sw},
              ys[4] = {0, slices.t, slices.t + slices.mid_h, sh};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const SDL_Rect piece{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
        if (piece.w > 0 && piece.h > 0 && all_opaque(r.pixels, piece))
          r.slices.opaque |= 1u << (3 * j + i);
      }
  }
  return r;
}

bool SpriteStore::asked_near(const Entry& e, int w, int h, bool sliced, const SDL_Rect& part) const {
  return std::any_of(e.asked.begin(), e.asked.end(), [&](const Entry::Asked& a) {
    return a.sliced == sliced && SDL_RectEquals(&a.part, &part) && near_size(a.w, w) && near_size(a.h, h);
  });
}

void SpriteStore::ask(const std::string& name, Entry& e, int w, int h, Making making) {
  const bool sliced = making.slices.on();
  making.trim = trim_ && !sliced && SDL_RectEmpty(&making.part);
  const bool keep = making.keep;
  const bool preview = keep && e.rasters.empty() &&
                       static_cast<long>(making_bytes(w, h, making)) >= kPreviewPixels * 4;
  making.preview = preview;
  std::lock_guard<std::mutex> lock(mu_);
  // A size within a few percent of one already queued is served by that one.
  if (asked_near(e, w, h, sliced, making.part)) {
    // Already queued: art that is to be shown now goes to the front, kept.
    if (!keep) return;
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
      if (it->name == name && it->making.slices.on() == sliced &&
          SDL_RectEquals(&it->making.part, &making.part) && near_size(it->w, w) && near_size(it->h, h)) {
        Job j = std::move(*it);
        jobs_.erase(it);
        j.making.keep = true;
        j.making.exact = j.making.exact || making.exact;
        j.making.preview = j.making.preview || preview;
        jobs_.push_front(std::move(j));
        break;
      }
    return;
  }
  e.asked.push_back({w, h, sliced, making.part});
  Job j{name, e.path, w, h, making};
  if (keep) jobs_.push_front(std::move(j));
  else jobs_.push_back(std::move(j));
  wake_.notify_one();
}

// The size of a raster kept on disk that serves w x h: within a pixel when `exact`, else
// within a few percent (one made for a picture while it grew, say); w and h become it.
bool SpriteStore::kept_size(uint64_t hash, int& w, int& h, bool exact) const {
  const int want_w = w, want_h = h;
  return cache_.find(hash, w, h, [&](int cw, int ch) {
    return exact ? on_pixel(cw, want_w) && on_pixel(ch, want_h)
                 : near_size(cw, want_w) && near_size(ch, want_h);
  });
}

SDL_Surface* SpriteStore::load_kept(uint64_t hash, int w, int h, bool exact) const {
  return kept_size(hash, w, h, exact) ? cache_.load(hash, w, h) : nullptr;
}

SpriteStore::Made SpriteStore::make_raster(const std::string& path, int w, int h, Making making,
                                           const std::string& name) {
  const auto& [keep, trim, exact, preview, slices, part] = making;
  Made m;
  std::string text;
  bool whole = false;
  if (!read_svg(path, 0, text, whole)) {
    m.ok = false;
    return m;
  }
  m.hash = content_hash(text);
  if (slices.on() || !SDL_RectEmpty(&part)) {
    // A nine-slice raster, or one of a part of the picture, is kept on disk under a key of its
    // own, at its own size.
    const uint64_t key = slices.on() ? slices_key(m.hash, slices) : part_key(m.hash, w, h, part);
    const int rw = slices.on() ? slices.raster_w() : part.w,
              rh = slices.on() ? slices.raster_h() : part.h;
    if (!keep && cache_.has(key, rw, rh)) return m;
    SDL_Surface* s = keep ? cache_.load(key, rw, rh) : nullptr;
    if (!s) {
      if (keep && preview && !workers_.empty()) hand_preview(name, text, m.hash, w, h, trim);
      // A nine-slice raster is small: made on this thread.
      s = slices.on() ? rasterise_slices(text, slices)
                      : rasterise_svg_part(text, w, h, part, keep ? 0 : 1);
      ++rasterisations_;
      m.ok = s != nullptr;
      cache_.store(key, s);
    }
    if (!keep) SDL_FreeSurface(s);
    else m.raster = prepare(s, false, w, h, making);
    return m;
  }
  SDL_Surface* s = keep ? load_kept(m.hash, w, h, exact) : nullptr;
  int kw = w, kh = h;
  if (!keep && kept_size(m.hash, kw, kh, exact) && cache_.has(m.hash, kw, kh)) return m;
  if (!s) {
    if (keep && preview && !workers_.empty()) hand_preview(name, text, m.hash, w, h, trim);
    // One to be drawn is made on several threads at once; one for the disk alone on this one.
    s = rasterise_svg(text, w, h, keep ? 0 : 1);
    ++rasterisations_;
    m.ok = s != nullptr;
    cache_.store(m.hash, s);
  }
  if (!keep) SDL_FreeSurface(s);
  else m.raster = prepare(s, trim);
  return m;
}

void SpriteStore::hand_preview(const std::string& name, const std::string& text, uint64_t hash,
                               int w, int h, bool trim) {
  const double pixels = static_cast<double>(w) * h;
  const double scale = std::min(0.5, std::sqrt(static_cast<double>(kPreviewMostPixels) / pixels));
  const int pw = std::max(1, static_cast<int>(w * scale)), ph = std::max(1, static_cast<int>(h * scale));
  SDL_Surface* s = rasterise_svg(text, pw, ph);
  ++rasterisations_;
  if (!s) return;
  Done d{name, {}, pw, ph, raster_size(pw, ph)};
  d.made.raster = prepare(s, trim);
  d.made.hash = hash;
  d.made.preview = true;
  if (!d.made.raster.owner) return;
  std::lock_guard<std::mutex> lock(mu_);
  flight(raster_size(pw, ph)) += raster_size(pw, ph);  // taken off again as a frame takes it in
  done_.push_back(std::move(d));
  idle_.notify_all();
}

}  // namespace engine::sdl
