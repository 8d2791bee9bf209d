#include "engine/backend/sdl/sprites.h"

#include <SDL2/SDL_image.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/backend/sdl/blend.h"
#include "engine/log/log.h"
#include "engine/platform/paths.h"

namespace engine::sdl {

namespace fs = std::filesystem;

namespace {
constexpr int kMaxRaster = 4096;
// A raster serves a drawn size that differs from its own by up to this much (and a pixel),
// drawn scaled, while the drawn size changes; once it holds still for this many frames the
// raster of that size is made.
constexpr float kTolerance = 0.03f;
constexpr long kSettleFrames = 4;
// Rasters nothing drew for this many frames are released, at once while those held take more
// than the budget (two full screens).
constexpr long kKeepFrames = 30;
constexpr size_t kKeepBudget = 16u << 20;
// With background rasterising, a kept raster up to this many pixels is read back from the disk
// cache within the frame that asks for it, while the frame's reads so far took less than
// kReadNowMs (a scene's or a card's first frame asks for many, and a file no longer in the
// system's memory is read from the disk); larger ones, and the rest, are read by a worker.
constexpr long kReadNowPixels = 512 * 512;
constexpr double kReadNowMs = 5.0;
// Art in a file this small is looked at once for being one plain colour.
constexpr size_t kFlatProbeBytes = 1024;
// An SVG's head read for its size when it is first drawn or asked for.
constexpr size_t kHeadBytes = 4096;
// Pixel memory of the rasters the workers hold (being made, or made and not yet taken in): the
// small ones together at most this, and one larger at a time beside them (a full screen), so
// what a scene change asks for all at once does not pile up beside the rasters still shown,
// and small art never waits for a backdrop.
constexpr size_t kInFlightBytes = 4u << 20;

// A raster asked for of at least this many pixels, of art with no raster to draw meanwhile, is
// preceded by a stand-in at half its size (a full-screen backdrop made for the first time).
constexpr long kPreviewPixels = 1024 * 1024;

// Pixel memory of the finished rasters one frame takes in.
constexpr size_t kTakeInBytes = 4u << 20;

size_t raster_size(int w, int h) { return static_cast<size_t>(w) * static_cast<size_t>(h) * 4; }

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool names_svg(const std::string& path) {
  return lower(fs::path(path).extension().string()) == ".svg";
}

int clamp_px(float v) {
  if (!(v >= 1)) return 1;
  return std::min(kMaxRaster, static_cast<int>(std::lround(v)));
}

bool near_size(int have, int want) {
  return std::abs(have - want) <= std::max(1, static_cast<int>(static_cast<float>(want) * kTolerance));
}

// Within a pixel: the copy is 1:1 (the renderer snaps it).
bool on_pixel(int have, int want) { return std::abs(have - want) <= 1; }

// Whether every pixel of the surface is the same; its colour in `c`.
bool uniform(SDL_Surface* s, SDL_Color& c) {
  if (!s || !raster_format(s->format->format) || s->w <= 0 || s->h <= 0) return false;
  const Uint32 first = *static_cast<const Uint32*>(s->pixels);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if (row[x] != first) return false;
  }
  SDL_GetRGBA(first, s->format, &c.r, &c.g, &c.b, &c.a);
  return true;
}

// The first `limit` bytes of the file (all of it when 0); `whole` tells whether that is all.
bool read_svg(const std::string& path, size_t limit, std::string& out, bool& whole) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.clear();
  char buf[kHeadBytes];
  while (limit == 0 || out.size() < limit) {
    const size_t want = limit == 0 ? sizeof buf : std::min(sizeof buf, limit - out.size());
    f.read(buf, static_cast<std::streamsize>(want));
    out.append(buf, static_cast<size_t>(f.gcount()));
    if (static_cast<size_t>(f.gcount()) < want) break;
  }
  whole = f.eof() || f.peek() == std::char_traits<char>::eof();
  return !f.bad();
}
}  // namespace

unsigned new_texture_serial() {
  static unsigned serial = 0;
  return ++serial;
}

SpriteStore::SpriteStore(SDL_Renderer* renderer, fs::path art_dir, fs::path cache_dir)
    : art_dir_(std::move(art_dir)), cache_(std::move(cache_dir)) {
  attach(renderer);
}

void SpriteStore::attach(SDL_Renderer* renderer) {
  renderer_ = renderer;
  SDL_RendererInfo info{};
  software_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
              (info.flags & SDL_RENDERER_SOFTWARE);
}

SpriteStore::~SpriteStore() {
  stop_workers();
  for (auto& [name, e] : entries_)
    for (auto& r : e.rasters) free_raster(*r);
}

size_t SpriteStore::held(const Raster& r) {
  const Sprite& s = r.sprite;
  // The surface holds the raster or its part; a texture made of it holds the part.
  return (r.surface ? raster_size(r.surface->w, r.surface->h) : 0) +
         (s.texture ? raster_size(s.part.w, s.part.h) : 0);
}

void SpriteStore::free_raster(Raster& r) {
  held_bytes_ -= std::min(held_bytes_, held(r));
  if (r.sprite.texture) SDL_DestroyTexture(r.sprite.texture);
  let_go(Ready{r.surface, r.sprite.pixels});
  r.sprite.texture = nullptr, r.sprite.pixels = nullptr, r.surface = nullptr;
}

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

SDL_Texture* SpriteStore::texture(const Sprite& sprite) {
  if (sprite.texture || !sprite.pixels) return sprite.texture;
  SDL_Texture* tex = make_texture(renderer_, sprite.pixels);
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  // Sprites are handed out const for drawing; the texture is a cache of their pixels.
  const_cast<Sprite&>(sprite).texture = tex;
  held_bytes_ += raster_size(sprite.part.w, sprite.part.h);
  return tex;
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
          SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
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
              room(raster_size(jobs_.front().w, jobs_.front().h)));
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
    const size_t bytes = raster_size(job.w, job.h);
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
    done_.push_back({std::move(job.name), made, job.w, job.h});
    idle_.notify_all();
  }
}

long SpriteStore::svg_rasterisations() const { return rasterisations_; }

bool SpriteStore::begin_frame() {
  if (!renderer_) return false;
  read_now_ms_ = 0;
  std::vector<Done> done;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Taking a raster in copies it into a texture (on other than a software renderer): a frame
    // takes in a few megabytes (and at least one raster), the rest waits for the next frames.
    // A software renderer draws from the raster's own surface, and takes in all there are.
    size_t bytes = 0, n = 0;
    for (; n < done_.size(); ++n) {
      const size_t b = done_[n].made.raster.owner ? raster_size(done_[n].w, done_[n].h) : 0;
      if (!software_ && bytes > 0 && bytes + b > kTakeInBytes) break;
      bytes += b;
      flight(b) -= b;
    }
    done.assign(std::make_move_iterator(done_.begin()),
                std::make_move_iterator(done_.begin() + static_cast<long>(n)));
    done_.erase(done_.begin(), done_.begin() + static_cast<long>(n));
  }
  if (!done.empty()) wake_.notify_all();  // rasters held back by the memory cap may start
  bool any = false;
  for (Done& d : done) {
    auto it = entries_.find(d.name);
    if (it == entries_.end()) {
      let_go(d.made.raster);
      continue;
    }
    Entry& e = it->second;
    auto& asked = e.asked;
    asked.erase(std::remove(asked.begin(), asked.end(), std::pair{d.w, d.h}), asked.end());
    if (!d.made.ok) {
      e.failed = true;
      note_missing(d.name, "cannot rasterise " + e.path);
      let_go(d.made.raster);
      continue;
    }
    e.hash = d.made.hash, e.hashed = true;
    if (d.made.preview) {
      // A stand-in serves only art with nothing else to draw.
      if (d.made.raster.owner && e.rasters.empty()) {
        if (Raster* r = adopt(e, d.made.raster)) {
          r->preview = true;
          any = true;
          continue;
        }
      }
      let_go(d.made.raster);
      continue;
    }
    if (d.made.raster.owner && !fitting(e, d.made.raster.w, d.made.raster.h, Fit::exact, true)) {
      // The raster asked for replaces its stand-in at once.
      for (auto& r : e.rasters)
        if (r->preview) free_raster(*r), r.reset();
      e.rasters.erase(std::remove(e.rasters.begin(), e.rasters.end(), nullptr), e.rasters.end());
      any = adopt(e, d.made.raster) != nullptr || any;
      continue;
    }
    let_go(d.made.raster);
  }
  return any;
}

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

void SpriteStore::end_frame(bool release_all_unused) {
  // Past the budget, what this frame did not draw goes at once.
  const long keep = release_all_unused || raster_bytes() > kKeepBudget ? 0 : kKeepFrames;
  for (size_t i = 0; i < holding_.size();) {
    Entry& e = *holding_[i];
    auto& rs = e.rasters;
    // A raster the art was not drawn from this frame, while it was drawn from another, was
    // replaced (by one of the new size): it goes now, not after the wait.
    const bool drawn = std::any_of(rs.begin(), rs.end(),
                                   [&](const auto& r) { return r->used == frame_; });
    for (auto& r : rs)
      if (frame_ - r->used > keep || (drawn && r->used != frame_)) {
        free_raster(*r);
        r.reset();
      }
    rs.erase(std::remove(rs.begin(), rs.end(), nullptr), rs.end());
    if (!rs.empty()) {
      ++i;
      continue;
    }
    e.holding = false;
    holding_[i] = holding_.back();
    holding_.pop_back();
  }
  ++frame_;
}

size_t SpriteStore::raster_bytes() const { return held_bytes_; }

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

void SpriteStore::reload() {
  const bool bg = background();
  stop_workers();
  for (auto& [name, e] : entries_)
    for (auto& r : e.rasters) free_raster(*r);
  entries_.clear();
  holding_.clear();
  named_ = {};
  got_ = {};
  got_next_ = 0;
  index_.clear();
  indexed_ = false;
  set_background(bg);
}

void SpriteStore::build_index() {
  indexed_ = true;
  fs::path dir = art_dir_.empty() ? data_root() / "data" / "art" : art_dir_;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    log("sprites: no art folder at " + dir.string());
    return;
  }
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = lower(it->path().extension().string());
    if (ext == ".png" || ext == ".svg") files.push_back(it->path());
  }
  // Sorted, so a stem present twice always resolves to the same file; PNG sorts before SVG.
  std::sort(files.begin(), files.end());
  for (auto& p : files) index_.emplace(p.stem().string(), p.string());
}

bool SpriteStore::known(const std::string& name) {
  // An entry holds its file's path when the index had one for its name.
  if (const Named& n = named_slot(name); n.at == &name && *n.own == name)
    return !n.entry->path.empty();
  if (!indexed_) build_index();
  return index_.count(name) > 0;
}

SpriteStore::Named& SpriteStore::named_slot(const std::string& name) {
  // The name's address mixed (those of one kind of component lie a fixed step apart).
  const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&name)) * 0x9E3779B97F4A7C15ull;
  return named_[static_cast<size_t>(mixed >> 56) % kNamedMost];
}

void SpriteStore::note_missing(const std::string& name, const std::string& why) {
  if (!logged_.insert(name).second) return;
  missing_order_.push_back(name);
  log("sprites: cannot draw '" + name + "': " + why);
}

bool SpriteStore::open_svg(const std::string& path, Sprite& base) {
  // Its size is in the root tag at the head of the file; the whole file is read only when
  // the tag runs past that, or to look at a small file for being one plain colour.
  std::string text;
  bool whole = false;
  if (!read_svg(path, kHeadBytes, text, whole)) return false;
  float w = 0, h = 0;
  if (!svg_natural_size(text, w, h) &&
      (whole || !read_svg(path, 0, text, whole) || !svg_natural_size(text, w, h)))
    return false;
  base.aspect = w / h;
  if (whole && text.size() <= kFlatProbeBytes) {
    SDL_Surface* probe = rasterise_svg(text, 16, 16);
    if (!probe) return false;
    base.flat = uniform(probe, base.color);
    SDL_FreeSurface(probe);
  }
  return true;
}

bool SpriteStore::open_entry(Entry& e) {
  if (!e.svg) {
    SDL_Surface* surf = IMG_Load(e.path.c_str());
    if (!surf) return false;
    e.base.aspect = surf->h > 0 ? static_cast<float>(surf->w) / static_cast<float>(surf->h) : 1.f;
    return adopt(e, surf) != nullptr;
  }
  {
    // Opened ahead by a worker, or taken from their queue to be opened here.
    std::lock_guard<std::mutex> lock(mu_);
    if (auto it = opened_.find(e.path); it != opened_.end()) {
      const bool ok = it->second.first;
      e.base = it->second.second;
      opened_.erase(it);
      return ok;
    }
    opens_.erase(std::remove(opens_.begin(), opens_.end(), e.path), opens_.end());
  }
  return open_svg(e.path, e.base);
}

const std::string* SpriteStore::indexed_path(const std::string& name) {
  if (!indexed_) build_index();
  auto f = index_.find(name);
  return f == index_.end() ? nullptr : &f->second;
}

SpriteStore::Entry* SpriteStore::entry(const std::string& name) {
  if (name.empty()) return nullptr;
  Named& named = named_slot(name);
  if (named.at == &name && *named.own == name) return named.entry;
  auto it = entries_.find(name);
  if (it != entries_.end()) {
    named = {&name, &it->first, &it->second};
    return &it->second;
  }
  Entry e;
  const std::string* path = indexed_path(name);
  if (!path) {
    e.failed = true;
    note_missing(name, "no PNG or SVG of that name under the art folder");
  } else {
    e.path = *path;
    e.svg = names_svg(e.path);
    if (!open_entry(e)) {
      e.failed = true;
      note_missing(name, std::string("cannot load ") + e.path +
                             (e.svg ? "" : std::string(": ") + IMG_GetError()));
    }
  }
  Entry* in = &entries_.emplace(name, std::move(e)).first->second;
  if (in->holding) std::replace(holding_.begin(), holding_.end(), &e, in);  // listed while opened
  return in;
}

float SpriteStore::aspect(const std::string& name) {
  Entry* e = entry(name);
  return e && !e->failed ? e->base.aspect : 1.f;
}

void SpriteStore::target_size(float want_w, float want_h, Fit fit, int& w, int& h) const {
  if (!(want_w >= 1)) want_w = 1;
  if (!(want_h >= 1)) want_h = 1;
  if (fit == Fit::step) {
    // Up to the next step of a half power of two on the longer side, the shape kept.
    float side = std::min(std::max(want_w, want_h), static_cast<float>(kMaxRaster));
    float step = std::pow(2.f, std::ceil(2.f * std::log2(side)) / 2.f);
    float k = step / std::max(want_w, want_h);
    want_w = std::ceil(want_w * k), want_h = std::ceil(want_h * k);
  }
  w = clamp_px(want_w), h = clamp_px(want_h);
}

SpriteStore::Raster* SpriteStore::fitting(Entry& e, int w, int h, Fit fit, bool one_to_one) {
  for (auto& r : e.rasters) {
    const Sprite& s = r->sprite;
    // A step size takes any raster within a few percent of it (the size steps lie further
    // apart), as the disk cache does: a raster read back a pixel off serves as it is.
    const bool fits = one_to_one && fit == Fit::exact ? on_pixel(s.w, w) && on_pixel(s.h, h)
                                                      : near_size(s.w, w) && near_size(s.h, h);
    if (fits) return r.get();
  }
  return nullptr;
}

bool SpriteStore::settled(Entry& e, int w, int h) {
  auto& ws = e.wants;
  ws.erase(
      std::remove_if(ws.begin(), ws.end(), [&](const Entry::Want& x) { return x.seen < frame_ - 1; }),
      ws.end());
  auto it = std::find_if(ws.begin(), ws.end(),
                         [&](const Entry::Want& x) { return x.w == w && x.h == h; });
  if (it == ws.end()) {
    ws.push_back({w, h, frame_, frame_});
    return false;
  }
  it->seen = frame_;
  return frame_ - it->since >= kSettleFrames;
}

SpriteStore::Raster* SpriteStore::nearest(Entry& e, int w, int h) {
  Raster* best = nullptr;
  float best_d = 0;
  for (auto& r : e.rasters) {
    float d = std::fabs(std::log(static_cast<float>(r->sprite.w) / static_cast<float>(w))) +
              std::fabs(std::log(static_cast<float>(r->sprite.h) / static_cast<float>(h)));
    if (!best || d < best_d) best = r.get(), best_d = d;
  }
  return best;
}

namespace {
bool all_opaque(SDL_Surface* s) {
  if (!raster_format(s->format->format)) return false;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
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

void SpriteStore::Ready::release() {
  if (pixels != owner) SDL_FreeSurface(pixels);
  SDL_FreeSurface(owner);
  owner = pixels = nullptr;
}

SpriteStore::Ready SpriteStore::prepare(SDL_Surface* surf, bool trim) {
  Ready r;
  if (surf && (!raster_format(surf->format->format) || SDL_MUSTLOCK(surf))) {
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surf);
    surf = conv;
  }
  if (!surf) return r;
  const int sw = surf->w, sh = surf->h;
  const bool abgr = surf->format->format == SDL_PIXELFORMAT_ABGR8888;
  r.w = sw, r.h = sh, r.part = {0, 0, sw, sh};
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
  return r;
}

namespace {
// A large raster (a backdrop) is read in small pieces all over it each frame, in the places of
// the particles moving over it, each of its rows on another page: on pages of the system's huge
// size they are a few hundred times fewer, and the processor finds them without walking its
// page tables for each row. The huge pages that lie wholly inside its pixels are asked for; the
// system moves the pixels there in its own time, off this thread, where it allows it at all.
void ask_huge_pages(const SDL_Surface* s) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (!s || !s->pixels || s->pitch <= 0 || s->h <= 0) return;
  const auto begin = reinterpret_cast<uintptr_t>(s->pixels);
  const uintptr_t end = begin + static_cast<uintptr_t>(s->pitch) * static_cast<uintptr_t>(s->h);
  const uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1), last = end & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)s;
#endif
}
}  // namespace

SpriteStore::Raster* SpriteStore::adopt(Entry& e, SDL_Surface* surf) {
  return adopt(e, prepare(surf, trim_));
}

SpriteStore::Raster* SpriteStore::adopt(Entry& e, Ready ready) {
  if (!ready.owner) return nullptr;
  auto r = std::make_unique<Raster>();
  if (software_) {
    ask_huge_pages(ready.owner);
    r->surface = ready.owner;
    r->sprite.pixels = ready.pixels;
  } else {
    // Elsewhere only the texture is kept.
    SDL_Texture* tex = make_texture(renderer_, ready.pixels);
    ready.release();
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    r->sprite.texture = tex;
  }
  r->sprite.opaque = ready.opaque;
  r->sprite.serial = new_texture_serial();
  r->sprite.w = ready.w;
  r->sprite.h = ready.h;
  r->sprite.part = ready.part;
  r->sprite.aspect = e.base.aspect;
  r->used = frame_;
  held_bytes_ += held(*r);
  e.rasters.push_back(std::move(r));
  if (e.svg && !e.holding) e.holding = true, holding_.push_back(&e);
  return e.rasters.back().get();
}

bool SpriteStore::asked_near(const Entry& e, int w, int h) const {
  return std::any_of(e.asked.begin(), e.asked.end(),
                     [&](const auto& a) { return near_size(a.first, w) && near_size(a.second, h); });
}

void SpriteStore::ask(const std::string& name, Entry& e, int w, int h, Making making) {
  making.trim = trim_;
  const bool keep = making.keep;
  const bool preview = keep && e.rasters.empty() && static_cast<long>(w) * h >= kPreviewPixels;
  making.preview = preview;
  std::lock_guard<std::mutex> lock(mu_);
  // A size within a few percent of one already queued is served by that one.
  if (asked_near(e, w, h)) {
    // Already queued: art that is to be shown now goes to the front, kept.
    if (!keep) return;
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
      if (it->name == name && near_size(it->w, w) && near_size(it->h, h)) {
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
  e.asked.push_back({w, h});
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
  const auto [keep, trim, exact, preview] = making;
  Made m;
  std::string text;
  bool whole = false;
  if (!read_svg(path, 0, text, whole)) {
    m.ok = false;
    return m;
  }
  m.hash = content_hash(text);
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
  const int pw = std::max(1, w / 2), ph = std::max(1, h / 2);
  SDL_Surface* s = rasterise_svg(text, pw, ph);
  ++rasterisations_;
  if (!s) return;
  Done d{name, {}, pw, ph};
  d.made.raster = prepare(s, trim);
  d.made.hash = hash;
  d.made.preview = true;
  if (!d.made.raster.owner) return;
  std::lock_guard<std::mutex> lock(mu_);
  flight(raster_size(pw, ph)) += raster_size(pw, ph);  // taken off again as a frame takes it in
  done_.push_back(std::move(d));
  idle_.notify_all();
}

void SpriteStore::prefetch(const std::string& name, float want_w, float want_h, bool keep, Fit fit) {
  if (workers_.empty() || (!keep && !cache_.enabled())) return;
  // A PNG is made into a texture as it is opened, which needs the renderer.
  if (!renderer_ && !entries_.count(name)) {
    const std::string* path = indexed_path(name);
    if (!path || !names_svg(*path)) return;
  }
  Entry* e = entry(name);
  if (!e || e->failed || !e->svg || e->base.flat) return;
  int w = 0, h = 0;
  target_size(want_w, want_h, fit, w, h);
  if (Raster* r = fitting(*e, w, h, fit, true)) {
    r->used = frame_;
    return;
  }
  if (!keep) {
    if (disk_prefetched_ + raster_size(w, h) > cache_.bound() / 4) return;
    disk_prefetched_ += raster_size(w, h);
  }
  ask(name, *e, w, h, {.keep = keep, .exact = true});
}

const SpriteStore::Sprite* SpriteStore::get(const std::string& name, float want_w, float want_h, Fit fit) {
  Entry* e = entry(name);
  if (!e || e->failed) return nullptr;
  if (e->base.flat) return &e->base;
  if (!e->svg) {
    if (e->rasters.empty()) return nullptr;
    e->rasters.front()->used = frame_;
    return &e->rasters.front()->sprite;
  }
  int w = 0, h = 0;
  target_size(want_w, want_h, fit, w, h);
  // The same art at the same size again in this frame (particles a size step apart share a
  // raster): the raster found for it before.
  for (const Got& got : got_)
    if (got.frame == frame_ && got.entry == e && got.w == w && got.h == h && got.fit == fit)
      return &got.raster->sprite;
  Raster* r = fitting(*e, w, h, fit, true);
  if (r) got_[got_next_++ % kGotMost] = {frame_, e, w, h, fit, r};
  if (!r && (r = fitting(*e, w, h, fit))) {
    // A raster a few percent off serves, scaled, while the drawn size changes (a picture that
    // grows); once the size holds still, the raster of that size is made. The size was noted
    // and the raster asked for once this frame: the same size again in it is served at once.
    if (settled(*e, w, h)) {
      if (!workers_.empty()) {
        ask(name, *e, w, h, {.keep = true, .exact = true});
      } else if (Made m = make_raster(e->path, w, h, {.keep = true, .trim = trim_, .exact = true});
                 m.raster.owner) {
        r = adopt(*e, m.raster);
      }
    }
    got_[got_next_++ % kGotMost] = {frame_, e, w, h, fit, r};
  } else if (!r && workers_.empty()) {
    Made m = make_raster(e->path, w, h, {.keep = true, .trim = trim_, .exact = false});
    if (m.ok) e->hash = m.hash, e->hashed = true;
    r = m.raster.owner ? adopt(*e, m.raster) : nearest(*e, w, h);
  } else if (!r) {
    // A small raster is read from the disk cache at once (its key is known once any raster
    // of the art was made), unless the workers already have it in hand (a scene's art is
    // asked for ahead of its first frame).
    const bool read_now = e->hashed && static_cast<long>(w) * h <= kReadNowPixels &&
                          read_now_ms_ < kReadNowMs && !asked_near(*e, w, h);
    const Uint64 began = read_now ? SDL_GetPerformanceCounter() : 0;
    SDL_Surface* kept = read_now ? load_kept(e->hash, w, h, false) : nullptr;
    if (kept) r = adopt(*e, kept);
    if (read_now) {
      read_now_ms_ += static_cast<double>(SDL_GetPerformanceCounter() - began) * 1000.0 /
                      static_cast<double>(SDL_GetPerformanceFrequency());
    }
    if (!kept) {
      ask(name, *e, w, h, {.keep = true, .exact = false});
      r = nearest(*e, w, h);
      if (!r) {
        pending_.aspect = e->base.aspect;
        return &pending_;
      }
    }
  }
  if (!r) {
    e->failed = true;
    note_missing(name, "cannot rasterise " + e->path);
    return nullptr;
  }
  r->used = frame_;
  return &r->sprite;
}

}  // namespace engine::sdl
