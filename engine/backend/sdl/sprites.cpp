#include "engine/backend/sdl/sprites.h"

#include <SDL2/SDL_image.h>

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
#include "engine/backend/sdl/sprite_files.h"
#include "engine/log/log.h"
#include "engine/platform/paths.h"

namespace engine::sdl {

namespace fs = std::filesystem;

namespace {
constexpr int kMaxRaster = 4096;
// Once a drawn size holds still for this many frames the raster of that size is made (until
// then a raster within kTolerance of it serves, drawn scaled).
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
// A crop is made as a raster of its columns alone when that saves at least this share of the
// raster's pixels.
constexpr double kPartSaving = 0.2;
// Art in a file this small is looked at once for being one plain colour.
constexpr size_t kFlatProbeBytes = 1024;

// Pixel memory of the finished rasters one frame takes in.
constexpr size_t kTakeInBytes = 4u << 20;

using sprite_files::kHeadBytes;
using sprite_files::lower;
using sprite_files::kInFlightBytes;
using sprite_files::kTolerance;
using sprite_files::names_svg;
using sprite_files::near_size;
using sprite_files::on_pixel;
using sprite_files::raster_size;
using sprite_files::read_svg;

int clamp_px(float v) {
  if (!(v >= 1)) return 1;
  return std::min(kMaxRaster, static_cast<int>(std::lround(v)));
}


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

}  // namespace

unsigned new_texture_serial() {
  static unsigned serial = 0;
  return ++serial;
}

SpriteStore::SpriteStore(SDL_Renderer* renderer, fs::path art_dir, fs::path cache_dir)
    : art_dir_(std::move(art_dir)), cache_(std::move(cache_dir)) {
  attach(renderer);
  formats_ = {SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888), SDL_AllocFormat(SDL_PIXELFORMAT_ABGR8888)};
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
  for (SDL_PixelFormat* f : formats_) SDL_FreeFormat(f);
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
      const size_t b = done_[n].made.raster.owner ? done_[n].bytes : 0;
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
    const Slices& sliced = d.made.raster.slices;
    const SDL_Rect part = d.made.raster.partial ? d.made.raster.part : SDL_Rect{0, 0, 0, 0};
    asked.erase(std::remove(asked.begin(), asked.end(), Entry::Asked{d.w, d.h, sliced.on(), part}),
                asked.end());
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
    const bool have = sliced.on()
                          ? fitting(e, sliced.w, sliced.h, Fit::sliced, true) != nullptr
                          : fitting(e, d.made.raster.w, d.made.raster.h, Fit::exact, true, part) != nullptr;
    if (d.made.raster.owner && !have) {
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
  if (!svg_slice_border(text, base.border.data())) base.border = {};
  const float most = svg_max_scale(text);
  base.most_w = most * w, base.most_h = most * h;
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

void SpriteStore::target_size(const Entry& e, float want_w, float want_h, Fit fit, int& w, int& h) const {
  if (!(want_w >= 1)) want_w = 1;
  if (!(want_h >= 1)) want_h = 1;
  if (e.base.most_w > 0 && e.base.most_h > 0) {
    const float k = std::min({1.f, e.base.most_w / want_w, e.base.most_h / want_h});
    want_w *= k, want_h *= k;
  }
  if (fit == Fit::step) {
    // Up to the next step of a half power of two on the longer side, the shape kept.
    float side = std::min(std::max(want_w, want_h), static_cast<float>(kMaxRaster));
    float step = std::pow(2.f, std::ceil(2.f * std::log2(side)) / 2.f);
    float k = step / std::max(want_w, want_h);
    want_w = std::ceil(want_w * k), want_h = std::ceil(want_h * k);
  }
  w = clamp_px(want_w), h = clamp_px(want_h);
}

// Whether a raster of a part (s, of the picture at sw x sh) holds the part asked for of the
// picture at w x h, each as a share of the picture's width and height, give or take a pixel
// of the raster's: the pixel of margin a part has beyond its drawn columns for filtering, on
// a picture drawn a pixel wider or narrower, is one column further out or in. A picture
// whose drawn size swings by a pixel, as a card drifting over whole pixels does, is drawn
// from the raster it has, not one made anew for each size.
bool SpriteStore::holds_part(const Sprite& s, int sw, int sh, const SDL_Rect& part, int w, int h) {
  const double kx = static_cast<double>(sw) / w, ky = static_cast<double>(sh) / h;
  return s.part.x <= part.x * kx + 1 && s.part.x + s.part.w >= (part.x + part.w) * kx - 1 &&
         s.part.y <= part.y * ky + 1 && s.part.y + s.part.h >= (part.y + part.h) * ky - 1;
}

SpriteStore::Raster* SpriteStore::fitting(Entry& e, int w, int h, Fit fit, bool one_to_one,
                                          const SDL_Rect& part) {
  for (auto& r : e.rasters) {
    const Sprite& s = r->sprite;
    if (s.slices.on() != (fit == Fit::sliced)) continue;
    const int sw = s.drawn_w(), sh = s.drawn_h();
    if (s.partial && (SDL_RectEmpty(&part) || !holds_part(s, sw, sh, part, w, h))) continue;
    // A step size takes any raster within a few percent of it (the size steps lie further
    // apart), as the disk cache does: a raster read back a pixel off serves as it is. A part
    // is copied 1:1 when the columns it draws are within a pixel of the box's (copy_rects()),
    // so its raster may be as many pixels off in all as the part is narrower than the whole,
    // and half a pixel more for the rounding of the size asked for.
    const bool across = s.partial
                            ? std::abs(sw - w) <= static_cast<double>(w) / std::max(part.w - 2, 1) + 0.5
                            : on_pixel(sw, w);
    const bool fits = one_to_one && fit != Fit::step ? across && on_pixel(sh, h)
                                                     : near_size(sw, w) && near_size(sh, h);
    if (fits) return r.get();
  }
  return nullptr;
}

Slices SpriteStore::slices_of(const Entry& e, int w, int h) {
  const auto& b = e.base.border;
  if (!e.svg || (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0)) return {};
  return slices_for(b.data(), w, h);
}

size_t SpriteStore::making_bytes(int w, int h, const Making& making) {
  const Slices& s = making.slices;
  if (s.on()) return raster_size(s.raster_w(), s.raster_h());
  if (!SDL_RectEmpty(&making.part)) return raster_size(making.part.w, making.part.h);
  return raster_size(w, h);
}

SDL_Rect SpriteStore::part_of(const Entry& e, int w, int h, Fit fit, const float* uv) const {
  if (!uv || !trim_ || fit == Fit::step || !e.svg) return {0, 0, 0, 0};
  // The pixels the part covers, and one more on each side for filtered edges.
  auto span = [](float a, float b, int n, int& lo, int& hi) {
    if (!std::isfinite(a) || !std::isfinite(b)) a = 0, b = 1;
    const float fn = static_cast<float>(n);
    lo = std::clamp(static_cast<int>(std::floor(std::min(a, b) * fn)) - 1, 0, n);
    hi = std::clamp(static_cast<int>(std::ceil(std::max(a, b) * fn)) + 1, lo, n);
  };
  // Its columns only, every row kept: the rasteriser steps along an edge from where it enters
  // the picture, so an edge cut at the part's top would be placed a fraction of a pixel apart
  // all along its length.
  int x0 = 0, x1 = 0;
  span(uv[0], uv[2], w, x0, x1);
  if (x1 - x0 <= 0 || x1 - x0 > (1 - kPartSaving) * w) return {0, 0, 0, 0};
  return {x0, 0, x1 - x0, h};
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

SpriteStore::Raster* SpriteStore::nearest(Entry& e, int w, int h, Fit fit) {
  Raster* best = nullptr;
  float best_d = 0;
  for (auto& r : e.rasters) {
    if (r->sprite.slices.on() && fit != Fit::sliced) continue;
    float d = std::fabs(std::log(static_cast<float>(r->sprite.drawn_w()) / static_cast<float>(w))) +
              std::fabs(std::log(static_cast<float>(r->sprite.drawn_h()) / static_cast<float>(h)));
    if (!best || d < best_d) best = r.get(), best_d = d;
  }
  return best;
}


SpriteStore::Raster* SpriteStore::adopt(Entry& e, SDL_Surface* surf) {
  return adopt(e, prepare(surf, trim_));
}

SpriteStore::Raster* SpriteStore::adopt(Entry& e, SDL_Surface* surf, int w, int h, const Making& making) {
  return adopt(e, prepare(surf, trim_ && !making.slices.on() && SDL_RectEmpty(&making.part), w, h, making));
}

SpriteStore::Raster* SpriteStore::adopt(Entry& e, Ready ready) {
  if (!ready.owner) return nullptr;
  auto r = std::make_unique<Raster>();
  if (software_) {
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
  r->sprite.slices = ready.slices;
  r->sprite.partial = ready.partial;
  r->sprite.aspect = e.base.aspect;
  r->used = frame_;
  held_bytes_ += held(*r);
  e.rasters.push_back(std::move(r));
  if (e.svg && !e.holding) e.holding = true, holding_.push_back(&e);
  return e.rasters.back().get();
}


void SpriteStore::prefetch(const std::string& name, float want_w, float want_h, bool keep, Fit fit,
                           const float* uv) {
  if (workers_.empty() || (!keep && !cache_.enabled())) return;
  // A PNG is made into a texture as it is opened, which needs the renderer.
  if (!renderer_ && !entries_.count(name)) {
    const std::string* path = indexed_path(name);
    if (!path || !names_svg(*path)) return;
  }
  Entry* e = entry(name);
  if (!e || e->failed || !e->svg || e->base.flat) return;
  int w = 0, h = 0;
  target_size(*e, want_w, want_h, fit, w, h);
  const Slices slices = fit == Fit::sliced ? slices_of(*e, w, h) : Slices{};
  if (!slices.on() && fit == Fit::sliced) fit = Fit::exact;
  const SDL_Rect part = slices.on() ? SDL_Rect{0, 0, 0, 0} : part_of(*e, w, h, fit, uv);
  if (Raster* r = fitting(*e, w, h, fit, true, part)) {
    r->used = frame_;
    return;
  }
  const Making making{
      .keep = keep, .exact = !slices.on() && SDL_RectEmpty(&part), .slices = slices, .part = part};
  if (!keep) {
    const size_t bytes = making_bytes(w, h, making);
    if (disk_prefetched_ + bytes > cache_.bound() / 4) return;
    disk_prefetched_ += bytes;
  }
  ask(name, *e, w, h, making);
}

const SpriteStore::Sprite* SpriteStore::get(const std::string& name, float want_w, float want_h,
                                            Fit fit, const float* uv) {
  Entry* e = entry(name);
  if (!e || e->failed) return nullptr;
  if (e->base.flat) return &e->base;
  if (!e->svg) {
    if (e->rasters.empty()) return nullptr;
    e->rasters.front()->used = frame_;
    return &e->rasters.front()->sprite;
  }
  int w = 0, h = 0;
  target_size(*e, want_w, want_h, fit, w, h);
  // Art with a border drawn by a drawer of nine slices gets its nine-slice raster, where that
  // saves most of its pixels.
  const Slices slices = fit == Fit::sliced ? slices_of(*e, w, h) : Slices{};
  if (!slices.on() && fit == Fit::sliced) fit = Fit::exact;
  // A crop of it: a raster of the part it shows.
  const SDL_Rect part = slices.on() ? SDL_Rect{0, 0, 0, 0} : part_of(*e, w, h, fit, uv);
  const bool whole = SDL_RectEmpty(&part);
  // The same art at the same size again in this frame (particles a size step apart share a
  // raster): the raster found for it before.
  for (const Got& got : got_)
    if (got.frame == frame_ && got.entry == e && got.w == w && got.h == h && got.fit == fit &&
        SDL_RectEquals(&got.part, &part))
      return &got.raster->sprite;
  Raster* r = fitting(*e, w, h, fit, true, part);
  if (r) got_[got_next_++ % kGotMost] = {frame_, e, w, h, fit, part, r};
  if (!r && (r = fitting(*e, w, h, fit, false, part))) {
    // A raster a few percent off serves, scaled, while the drawn size changes (a picture that
    // grows); once the size holds still, the raster of that size is made. The size was noted
    // and the raster asked for once this frame: the same size again in it is served at once.
    if (settled(*e, w, h)) {
      const Making making{
          .keep = true, .trim = trim_, .exact = !slices.on() && whole, .slices = slices, .part = part};
      if (!workers_.empty()) {
        ask(name, *e, w, h, making);
      } else if (Made m = make_raster(e->path, w, h, making); m.raster.owner) {
        r = adopt(*e, m.raster);
      }
    }
    got_[got_next_++ % kGotMost] = {frame_, e, w, h, fit, part, r};
  } else if (!r && workers_.empty()) {
    Made m = make_raster(
        e->path, w, h, {.keep = true, .trim = trim_, .exact = false, .slices = slices, .part = part});
    if (m.ok) e->hash = m.hash, e->hashed = true;
    r = m.raster.owner ? adopt(*e, m.raster) : nearest(*e, w, h, fit);
  } else if (!r) {
    // A small raster is read from the disk cache at once (its key is known once any raster
    // of the art was made), unless the workers already have it in hand (a scene's art is
    // asked for ahead of its first frame).
    const Making making{.keep = true, .exact = false, .slices = slices, .part = part};
    const bool read_now = e->hashed &&
                          static_cast<long>(making_bytes(w, h, making)) <= kReadNowPixels * 4 &&
                          read_now_ms_ < kReadNowMs && !asked_near(*e, w, h, slices.on(), part);
    const Uint64 began = read_now ? SDL_GetPerformanceCounter() : 0;
    SDL_Surface* kept = !read_now     ? nullptr
                        : slices.on() ? cache_.load(slices_key(e->hash, slices), slices.raster_w(),
                                                    slices.raster_h())
                        : !whole      ? cache_.load(part_key(e->hash, w, h, part), part.w, part.h)
                                      : load_kept(e->hash, w, h, false);
    if (kept) r = adopt(*e, kept, w, h, making);
    if (read_now) {
      read_now_ms_ += static_cast<double>(SDL_GetPerformanceCounter() - began) * 1000.0 /
                      static_cast<double>(SDL_GetPerformanceFrequency());
    }
    if (!kept) {
      ask(name, *e, w, h, making);
      r = nearest(*e, w, h, fit);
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
