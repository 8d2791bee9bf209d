#include "engine/backend/sdl/raster_cache.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/backend/sdl/work_team.h"
#include "engine/platform/app_name.h"

namespace engine::sdl {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'V', 'M', 'R', 'A', 'S', 'T', '0', '2'};

struct Header {
  char magic[8];
  uint64_t hash;
  uint32_t w, h;
  uint32_t format;  // an SDL pixel format, raster_format()
  uint32_t unused;
  uint64_t checksum;  // of the pixels
};

uint64_t fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The same shape eight bytes at a time, for the pixels (a full-screen raster is 8 MB).
uint64_t pixel_sum(const void* data, size_t n, uint64_t h) {
  const auto* p = static_cast<const unsigned char*>(data);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 1099511628211ull;
    h ^= h >> 29;
  }
  return fnv(p + i, n - i, h);
}

// Where attribute `name` starts in the tag (at the white space before it), and where its
// quoted value begins and ends; false when the tag has none.
bool find_attribute(const std::string& tag, const char* name, size_t& at, size_t& v0, size_t& v1) {
  const std::string key = std::string(name) + "=";
  for (size_t p = tag.find(key); p != std::string::npos; p = tag.find(key, p + 1)) {
    if (p == 0 || !std::isspace(static_cast<unsigned char>(tag[p - 1]))) continue;
    size_t q = p + key.size();
    if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) return false;
    size_t end = tag.find(tag[q], q + 1);
    if (end == std::string::npos) return false;
    at = p - 1, v0 = q + 1, v1 = end;
    return true;
  }
  return false;
}

std::string attribute(const std::string& tag, const char* name) {
  size_t at = 0, v0 = 0, v1 = 0;
  return find_attribute(tag, name, at, v0, v1) ? tag.substr(v0, v1 - v0) : "";
}

void drop_attribute(std::string& tag, const char* name) {
  size_t at = 0, v0 = 0, v1 = 0;
  if (find_attribute(tag, name, at, v0, v1)) tag.erase(at, v1 + 1 - at);
}

// The root element's opening tag: [begin, end) of "<svg ... >".
bool root_tag(const std::string& svg, size_t& begin, size_t& end) {
  begin = svg.find("<svg");
  if (begin == std::string::npos) return false;
  end = svg.find('>', begin);
  if (end == std::string::npos) return false;
  if (svg[end - 1] == '/') --end;  // an empty picture "<svg .../>"
  return true;
}

bool number(const std::string& s, float& out) {
  if (s.empty() || s.find('%') != std::string::npos) return false;
  char* e = nullptr;
  out = std::strtof(s.c_str(), &e);
  return e != s.c_str() && std::isfinite(out) && out > 0;
}

}  // namespace

bool raster_format(Uint32 format) {
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888;
}

uint64_t content_hash(const std::string& bytes) { return fnv(bytes.data(), bytes.size()); }

bool svg_natural_size(const std::string& svg, float& w, float& h) {
  size_t b = 0, e = 0;
  if (!root_tag(svg, b, e)) return false;
  const std::string tag = svg.substr(b, e - b);
  std::string sw = attribute(tag, "width"), sh = attribute(tag, "height");
  for (std::string* s : {&sw, &sh})
    if (s->size() > 2 && s->compare(s->size() - 2, 2, "px") == 0) s->resize(s->size() - 2);
  if (number(sw, w) && number(sh, h)) return true;
  float vx = 0, vy = 0;
  std::string vb = attribute(tag, "viewBox");
  return std::sscanf(vb.c_str(), "%f%*[ ,]%f%*[ ,]%f%*[ ,]%f", &vx, &vy, &w, &h) == 4 && w > 0 &&
         h > 0 && std::isfinite(w) && std::isfinite(h);
}

namespace {

// The SVG text drawn by SDL_image into a new raster_format() surface of w x h.
SDL_Surface* rasterise_text(const std::string& text, int w, int h) {
  SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
  if (!rw) return nullptr;
  SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  if (!s) return nullptr;
  if (!raster_format(s->format->format)) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    s = c;
  }
  return s;
}

int cores() { return usable_cores(); }

// A raster of more than kBandPixels is drawn in bands by up to kMaxThreads threads at once,
// each band copied into the raster as it is done: the threads hold a band each, not a second
// copy of the whole raster. Every band parses the whole SVG again, so a raster has at most
// kBandsAThread bands a thread (past a small first one): more would cost a parse each and save
// no time, fewer would hold larger bands at once.
constexpr long kBandPixels = 64 * 1024;
constexpr int kMaxThreads = 6;
constexpr int kBandsAThread = 2;

// The rasterisers' threads together, their bands' included, take at most half the cores: a
// scene's entrance, when they all draw at once, leaves the frame's threads cores of their own
// (on every core at once, low priority or not, they slowed the frame's threads down on them
// and held the locks those wait for: the first frame took from 18 to 45 ms, and from 15 to 21
// with one thread a raster).
int band_threads() { return std::clamp(cores() / 2 / rasteriser_workers(), 1, kMaxThreads); }

// Bands pay only when they are drawn side by side: on one thread a raster is drawn whole, in
// one parse and straight into its own pixels, with no band held beside it (a band of a raster
// drawn in three on one thread held four ninths of it again while it was made).
int auto_bands(int w, int h) {
  if (band_threads() == 1) return 1;
  const long pixels = static_cast<long>(w) * h;
  const long by_size = (pixels + kBandPixels - 1) / kBandPixels;
  return static_cast<int>(
      std::clamp(std::min(by_size, 1L + kBandsAThread * band_threads()), 1L, static_cast<long>(h)));
}

}  // namespace

int rasteriser_workers() { return std::clamp(cores(), 2, 4) - 1; }

namespace {

// The root tag of an SVG with its size attributes taken out, and the view box they drew.
struct Root {
  size_t begin = 0, end = 0;
  std::string tag;
  float vx = 0, vy = 0, vw = 0, vh = 0;
  bool box_read = false;  // false: a view box it cannot read, left to the rasteriser
};

bool read_root(const std::string& svg, Root& r) {
  float nw = 0, nh = 0;
  if (!root_tag(svg, r.begin, r.end) || !svg_natural_size(svg, nw, nh)) return false;
  r.tag = svg.substr(r.begin, r.end - r.begin);
  const std::string view_box = attribute(r.tag, "viewBox");
  r.vw = nw, r.vh = nh;
  r.box_read = view_box.empty() || (std::sscanf(view_box.c_str(), "%f%*[ ,]%f%*[ ,]%f%*[ ,]%f",
                                                &r.vx, &r.vy, &r.vw, &r.vh) == 4 &&
                                    std::isfinite(r.vx) && std::isfinite(r.vy) && r.vw > 0 &&
                                    r.vh > 0 && std::isfinite(r.vw) && std::isfinite(r.vh));
  for (const char* a : {"width", "height", "preserveAspectRatio"}) drop_attribute(r.tag, a);
  if (r.box_read) drop_attribute(r.tag, "viewBox");
  return true;
}

// The SVG text that draws the part `at` (pixels) of the picture stretched to w x h pixels, at
// the same scale: parts drawn side by side meet as the whole picture would.
std::string part_text(const std::string& svg, const Root& r, int w, int h, const SDL_Rect& at) {
  char extra[256];
  int n = std::snprintf(extra, sizeof extra,
                        " width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\"", at.w, at.h);
  if (r.box_read) {
    const double col = static_cast<double>(r.vw) / w, row = static_cast<double>(r.vh) / h;
    std::snprintf(extra + n, sizeof extra - static_cast<size_t>(n), " viewBox=\"%.9g %.9g %.9g %.9g\"",
                  r.vx + col * at.x, r.vy + row * at.y, col * at.w, row * at.h);
  }
  return svg.substr(0, r.begin) + r.tag + extra + svg.substr(r.end);
}

}  // namespace

SDL_Surface* rasterise_svg(const std::string& svg, int w, int h, int bands) {
  return rasterise_svg_part(svg, w, h, {0, 0, w, h}, bands);
}

SDL_Surface* rasterise_svg_part(const std::string& svg, int full_w, int full_h,
                                const SDL_Rect& part, int bands) {
  if (full_w <= 0 || full_h <= 0 || part.w <= 0 || part.h <= 0) return nullptr;
  Root root;
  if (!read_root(svg, root)) return nullptr;
  const bool box_read = root.box_read;
  // A part of the picture needs the view box read.
  if (!box_read && (part.x != 0 || part.y != 0 || part.w != full_w || part.h != full_h))
    return nullptr;
  const int w = part.w, h = part.h;
  // As many bands as the whole picture would be drawn in, so that a part of all its rows is
  // drawn as the whole.
  if (bands <= 0) bands = auto_bands(full_w, full_h);
  if (!box_read) bands = 1;
  bands = std::clamp(bands, 1, h);
  // Band i draws rows [y0, y1) of the w x h raster: the view box's slice of those rows, at the
  // same scale, so the bands meet as the whole picture would.
  auto band_text = [&](int y0, int y1) {
    return part_text(svg, root, full_w, full_h, {part.x, part.y + y0, w, y1 - y0});
  };
  if (bands == 1) return rasterise_text(band_text(0, h), w, h);
  // The first band, drawn on this thread, gives the raster its format before the rest are
  // shared out; it is a quarter of the others' height, so the others start soon.
  const int rest = bands - 1;
  const int first_h = std::clamp(h / (4 * rest + 1), 1, h - rest);
  auto edge = [&](int i) {
    return i == 0 ? 0 : first_h + static_cast<int>(static_cast<long>(h - first_h) * (i - 1) / rest);
  };
  SDL_Surface* first = rasterise_text(band_text(0, edge(1)), w, edge(1));
  SDL_Surface* out = first && first->w == w
                         ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, first->format->format)
                         : nullptr;
  auto place = [&](SDL_Surface* band, int y0) {
    for (int y = 0; y < band->h; ++y)
      std::memcpy(static_cast<Uint8*>(out->pixels) + static_cast<ptrdiff_t>(y0 + y) * out->pitch,
                  static_cast<const Uint8*>(band->pixels) + static_cast<ptrdiff_t>(y) * band->pitch,
                  static_cast<size_t>(w) * 4);
  };
  if (out) place(first, 0);
  SDL_FreeSurface(first);
  if (!out) return nullptr;
  std::atomic<bool> failed{false};
  auto draw = [&](int task) {
    const int i = task + 1;
    if (failed) return;
    const int y0 = edge(i), y1 = edge(i + 1);
    SDL_Surface* band = rasterise_text(band_text(y0, y1), w, y1 - y0);
    if (band && band->w == w && band->h == y1 - y0 && band->format->format == out->format->format)
      place(band, y0);
    else failed = true;
    SDL_FreeSurface(band);
  };
  const int helpers = std::max(std::min(rest, band_threads()) - 1, 0);
  WorkTeam(helpers).run(bands - 1, draw);
  if (failed) {
    SDL_FreeSurface(out);
    return nullptr;
  }
  return out;
}

namespace {
// A middle cut down along an axis keeps this many pixels: enough for a gradient across it to
// be drawn back within a few levels (a level on the app's own art).
constexpr int kSliceMiddle = 16;
}  // namespace

bool svg_slice_border(const std::string& svg, float border[4]) {
  Root root;
  if (!read_root(svg, root)) return false;
  const std::string value = attribute(svg.substr(root.begin, root.end - root.begin), "data-slice");
  float v[4];
  if (value.empty() ||
      std::sscanf(value.c_str(), "%f%*[ ,]%f%*[ ,]%f%*[ ,]%f", &v[0], &v[1], &v[2], &v[3]) != 4)
    return false;
  for (float x : v)
    if (!(x >= 0) || !std::isfinite(x)) return false;
  border[0] = v[0] / root.vw, border[1] = v[1] / root.vh, border[2] = v[2] / root.vw,
  border[3] = v[3] / root.vh;
  return border[0] + border[2] <= 1 && border[1] + border[3] <= 1;
}

float svg_max_scale(const std::string& svg) {
  size_t b = 0, e = 0;
  float scale = 0;
  if (!root_tag(svg, b, e) || !number(attribute(svg.substr(b, e - b), "data-max-scale"), scale))
    return 0;
  return scale;
}

Slices slices_for(const float border[4], int w, int h) {
  Slices s;
  if (w <= 0 || h <= 0) return s;
  auto side = [](float f, int n) {
    return std::clamp(static_cast<int>(std::ceil(f * static_cast<float>(n))), 0, n);
  };
  // A border that takes a whole axis leaves it no middle: that axis is drawn 1:1.
  s.l = side(border[0], w), s.t = side(border[1], h);
  s.r = std::min(side(border[2], w), w - s.l), s.b = std::min(side(border[3], h), h - s.t);
  const int mw = w - s.l - s.r, mh = h - s.t - s.b;
  // Cut down along an axis only where that saves most of its middle.
  s.mid_w = mw >= 2 * kSliceMiddle ? kSliceMiddle : mw;
  s.mid_h = mh >= 2 * kSliceMiddle ? kSliceMiddle : mh;
  if (s.mid_w == mw && s.mid_h == mh) return {};
  s.w = w, s.h = h;
  return s;
}

SDL_Surface* rasterise_slices(const std::string& svg, const Slices& s) {
  Root root;
  if (!s.on() || !read_root(svg, root) || !root.box_read) return nullptr;
  // Which column and row of the whole picture each of the raster's shows: the border's as they
  // are, the middle's evenly spaced over it. The picture is drawn at its whole size, only in
  // the rows needed (each run of them in one band): drawn squeezed, the rasteriser would draw
  // its strokes at another width.
  auto taken = [](int lo, int mid, int hi, int n) {
    std::vector<int> at;
    for (int i = 0; i < lo; ++i) at.push_back(i);
    const int middle = n - lo - hi;
    for (int k = 0; k < mid; ++k)
      at.push_back(lo + static_cast<int>((static_cast<long>(2 * k + 1) * middle) / (2L * mid)));
    for (int i = n - hi; i < n; ++i) at.push_back(i);
    return at;
  };
  const std::vector<int> cols = taken(s.l, s.mid_w, s.r, s.w), rows = taken(s.t, s.mid_h, s.b, s.h);
  SDL_Surface* out = nullptr;
  for (size_t first = 0; first < rows.size();) {
    size_t end = first + 1;
    while (end < rows.size() && rows[end] == rows[end - 1] + 1) ++end;
    const int y0 = rows[first], bh = static_cast<int>(end - first);
    SDL_Surface* band = rasterise_text(part_text(svg, root, s.w, s.h, {0, y0, s.w, bh}), s.w, bh);
    if (band && !out)
      out = SDL_CreateRGBSurfaceWithFormat(0, s.raster_w(), s.raster_h(), 32, band->format->format);
    const bool fits = band && out && band->w == s.w && band->h == bh &&
                      band->format->format == out->format->format;
    for (int y = 0; fits && y < bh; ++y) {
      const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(band->pixels) +
                                                         y * band->pitch);
      auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) +
                                           static_cast<ptrdiff_t>(first + static_cast<size_t>(y)) *
                                               out->pitch);
      for (size_t x = 0; x < cols.size(); ++x) to[x] = from[cols[x]];
    }
    SDL_FreeSurface(band);
    if (!fits) {
      SDL_FreeSurface(out);
      return nullptr;
    }
    first = end;
  }
  return out;
}

uint64_t part_key(uint64_t hash, int w, int h, const SDL_Rect& part) {
  const int v[6] = {w, h, part.x, part.y, part.w, part.h};
  return fnv(v, sizeof v, hash ^ 0x7a3e0f1c55d2b901ull);
}

uint64_t slices_key(uint64_t hash, const Slices& s) {
  const int v[8] = {s.w, s.h, s.l, s.t, s.r, s.b, s.mid_w, s.mid_h};
  return fnv(v, sizeof v, hash ^ 0x9e5c1ced0a4b17ull);
}

fs::path default_raster_cache_dir() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/')
    return fs::path(x) / app_name();
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".cache" / app_name();
  return {};
}

fs::path RasterCache::file_of(uint64_t hash, int w, int h) const {
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%dx%d.raster", static_cast<unsigned long long>(hash), w, h);
  return dir_ / name;
}

bool RasterCache::has(uint64_t hash, int w, int h) const {
  if (!enabled()) return false;
  std::error_code ec;
  auto size = fs::file_size(file_of(hash, w, h), ec);
  return !ec && size == sizeof(Header) + static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4;
}

void RasterCache::list() const {
  if (listed_) return;
  listed_ = true;
  std::error_code ec;
  const auto stale = fs::file_time_type::clock::now() - kStaleWrite;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    unsigned long long hh = 0;
    int fw = 0, fh = 0;
    char tail = 0;
    const std::string name = it->path().filename().string();
    // The temporary file of a write that never finished (the program was killed): not a raster
    // and never renamed, so it goes. One written lately may be another program's, still busy.
    if (name.find(".raster.tmp") != std::string::npos) {
      std::error_code fe;
      if (it->last_write_time(fe) < stale && !fe) fs::remove(it->path(), fe);
      continue;
    }
    if (std::sscanf(name.c_str(), "%16llx-%dx%d.raste%c", &hh, &fw, &fh, &tail) != 4 || tail != 'r' ||
        fw <= 0 || fh <= 0 || name.size() != file_of(hh, fw, fh).filename().string().size())
      continue;
    std::error_code fe;
    Kept k;
    k.bytes = it->file_size(fe);
    if (fe) continue;
    k.used = it->last_write_time(fe);
    kept_[Key{hh, fw, fh}] = k;
    kept_bytes_ += k.bytes;
  }
  evict(nullptr);
}

void RasterCache::forget(std::map<Key, Kept>::iterator it) const {
  std::error_code ec;
  fs::remove(file_of(it->first.hash, it->first.w, it->first.h), ec);
  kept_bytes_ -= std::min(kept_bytes_, it->second.bytes);
  kept_.erase(it);
}

void RasterCache::evict(const Key* keep) const {
  while (kept_bytes_ > bound_) {
    auto oldest = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if ((!keep || it->first != *keep) &&
          (oldest == kept_.end() || it->second.used < oldest->second.used))
        oldest = it;
    if (oldest == kept_.end()) return;
    forget(oldest);
  }
}

void RasterCache::set_bound(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  bound_ = bytes;
  if (listed_) evict(nullptr);
}

uint64_t RasterCache::kept_bytes() const {
  if (!enabled()) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  list();
  return kept_bytes_;
}

bool RasterCache::find(uint64_t hash, int& w, int& h, const std::function<bool(int, int)>& serves) const {
  if (!enabled()) return false;
  std::lock_guard<std::mutex> lock(mu_);
  list();
  bool found = false;
  long best = 0;
  for (auto it = kept_.lower_bound(Key{hash, 0, 0}); it != kept_.end() && it->first.hash == hash; ++it) {
    const int fw = it->first.w, fh = it->first.h;
    if (!serves(fw, fh)) continue;
    const long d = std::labs(static_cast<long>(fw) - w) + std::labs(static_cast<long>(fh) - h);
    if (!found || d < best) found = true, best = d, w = fw, h = fh;
  }
  return found;
}

SDL_Surface* RasterCache::load(uint64_t hash, int w, int h) const {
  if (!enabled() || w <= 0 || h <= 0) return nullptr;
  std::ifstream f(file_of(hash, w, h), std::ios::binary);
  if (!f) return nullptr;
  Header hd{};
  if (!f.read(reinterpret_cast<char*>(&hd), sizeof hd)) return nullptr;
  if (std::memcmp(hd.magic, kMagic, sizeof kMagic) != 0 || hd.hash != hash ||
      hd.w != static_cast<uint32_t>(w) || hd.h != static_cast<uint32_t>(h) || !raster_format(hd.format))
    return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, hd.format);
  if (!s) return nullptr;
  uint64_t sum = 1469598103934665603ull;
  const size_t row = static_cast<size_t>(w) * 4;
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    char* p = static_cast<char*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    ok = static_cast<bool>(f.read(p, static_cast<std::streamsize>(row)));
    if (ok) sum = pixel_sum(p, row, sum);
  }
  if (!ok || sum != hd.checksum || f.peek() != std::char_traits<char>::eof()) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  // Read: the most recently used now, on disk for the next run too.
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  fs::last_write_time(file_of(hash, w, h), now, ec);
  std::lock_guard<std::mutex> lock(mu_);
  if (auto it = kept_.find(Key{hash, w, h}); it != kept_.end()) it->second.used = now;
  return s;
}

void RasterCache::store(uint64_t hash, SDL_Surface* s) const {
  if (!enabled() || !s || !raster_format(s->format->format)) return;
  std::error_code ec;
  fs::create_directories(dir_, ec);
  Header hd{};
  std::memcpy(hd.magic, kMagic, sizeof kMagic);
  hd.hash = hash;
  hd.w = static_cast<uint32_t>(s->w), hd.h = static_cast<uint32_t>(s->h);
  hd.format = s->format->format;
  const size_t row = static_cast<size_t>(s->w) * 4;
  uint64_t sum = 1469598103934665603ull;
  for (int y = 0; y < s->h; ++y)
    sum = pixel_sum(static_cast<const char*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch, row, sum);
  hd.checksum = sum;
  const fs::path final_path = file_of(hash, s->w, s->h);
  // A name of this thread's own, so two writers of one raster never share a half-written file.
  fs::path tmp = final_path;
  tmp += ".tmp" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return;
    f.write(reinterpret_cast<const char*>(&hd), sizeof hd);
    for (int y = 0; y < s->h; ++y)
      f.write(static_cast<const char*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
              static_cast<std::streamsize>(row));
    if (!f.flush()) {
      f.close();
      fs::remove(tmp, ec);
      return;
    }
  }
  fs::rename(tmp, final_path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return;
  }
  std::lock_guard<std::mutex> lock(mu_);
  list();
  const Key key{hash, s->w, s->h};
  // Sizes of this art near this one give their place to it.
  auto near = [&](int have, int made) {
    return static_cast<float>(std::max(have, made)) <=
           kShareRatio * static_cast<float>(std::min(have, made));
  };
  for (auto it = kept_.lower_bound(Key{hash, 0, 0}); it != kept_.end() && it->first.hash == hash;) {
    auto next = std::next(it);
    if (it->first != key && near(it->first.w, s->w) && near(it->first.h, s->h)) forget(it);
    it = next;
  }
  Kept& k = kept_[key];
  kept_bytes_ -= std::min(kept_bytes_, k.bytes);
  k.bytes = sizeof(Header) + static_cast<uint64_t>(row) * static_cast<uint64_t>(s->h);
  k.used = fs::file_time_type::clock::now();
  kept_bytes_ += k.bytes;
  evict(&key);
}

}  // namespace engine::sdl
