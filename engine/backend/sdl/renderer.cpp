#include "engine/backend/sdl/renderer.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__unix__)
#include <sys/mman.h>
#endif

#include "engine/backend/sdl/blend.h"
#include "engine/fx/fx.h"
#include "engine/object/world.h"
#include "engine/transition/wipe.h"
#include "engine/backend/sdl/fonts.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"

namespace engine::sdl {

namespace {

constexpr int kMaxLabelPixels = 4096;  // a label texture side never exceeds this
constexpr double kPi = 3.14159265358979323846;

// Whether a box with these screen corners (bottom-left, top-left, top-right) stands upright:
// edges along the axes, neither turned nor mirrored.
template <class P>
bool upright_box(const P& bl, const P& tl, const P& tr) {
  return tl.y == tr.y && tl.x == bl.x && tr.x > tl.x && bl.y > tl.y;
}
constexpr long kLabelKeepFrames = 120;  // unused label textures go after this many frames

// Rounded half up, as lround rounds a number on this side of zero, without a call for it (a
// frame turns every quad's colour): the difference to the whole part is exact.
Uint8 to8(float v) {
  const float x = clamp01(v) * 255.f;
  if (!(x > 0)) return 0;  // NaN too
  const int i = static_cast<int>(x);
  return static_cast<Uint8>(i + (x - static_cast<float>(i) >= 0.5f ? 1 : 0));
}

SDL_Color sdl_color(Color c) { return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)}; }

// v rounded half away from zero, as lround rounds it, without a call for it (every quad's
// corners are rounded to whole pixels each frame): the difference to the whole part is exact.
int round_px(float v) {
  if (!(std::fabs(v) < 1e9f)) return static_cast<int>(std::lround(v));
  const int i = static_cast<int>(v);
  const float f = v - static_cast<float>(i);
  return i + (f >= 0.5f ? 1 : f <= -0.5f ? -1 : 0);
}

// A run's glyphs: the font draws them in one colour, the alpha of each pixel its coverage,
// so they are kept as that coverage and the colour.
struct Piece {
  std::vector<Uint8> cov;
  int w = 0, h = 0, x = 0, y = 0;
  Uint32 rgb = 0;
  float alpha = 1;
};

// Straight-alpha "over" of the piece onto dst (w x h pixels, `stride` a row) at its place, its
// alpha multiplied by piece.alpha: ARGB8888 pixels (Uint32), or the alpha alone (Uint8) where
// every piece has one colour; the alpha comes out the same either way.
template <class Px>
void composite(Px* dst, int w, int h, size_t stride, const Piece& p) {
  const int a_mul = static_cast<int>(std::lround(clamp01(p.alpha) * 255.f));
  if (a_mul == 0) return;
  const int x0 = std::max(0, p.x), y0 = std::max(0, p.y);
  const int x1 = std::min(w, p.x + p.w), y1 = std::min(h, p.y + p.h);
  for (int y = y0; y < y1; ++y) {
    Px* d = dst + static_cast<size_t>(y) * stride;
    const Uint8* c = p.cov.data() + static_cast<size_t>(y - p.y) * static_cast<size_t>(p.w);
    for (int x = x0; x < x1; ++x) {
      const int sa = c[x - p.x] * a_mul / 255;
      if (sa == 0) continue;
      const int da = static_cast<int>(static_cast<Uint32>(d[x]) >> (sizeof(Px) == 1 ? 0 : 24));
      const int oa = sa == 255 || da == 0 ? sa : sa + da * (255 - sa) / 255;
      if constexpr (sizeof(Px) == 1) {
        d[x] = static_cast<Px>(oa);
      } else if (sa == 255 || da == 0) {
        d[x] = (static_cast<Uint32>(sa) << 24) | p.rgb;
      } else {
        const Uint32 dp = d[x];
        auto ch = [&](int shift) {
          int sc = static_cast<int>((p.rgb >> shift) & 0xFF), dc = static_cast<int>((dp >> shift) & 0xFF);
          return static_cast<Uint32>((sc * sa + dc * da * (255 - sa) / 255) / std::max(oa, 1)) << shift;
        };
        d[x] = (static_cast<Uint32>(oa) << 24) | ch(16) | ch(8) | ch(0);
      }
    }
  }
}

// The rectangle of dst (as composite's) set to one pixel value.
template <class Px>
void fill(Px* dst, int w, int h, size_t stride, SDL_Rect r, Px value) {
  const SDL_Rect all{0, 0, w, h};
  if (!SDL_IntersectRect(&r, &all, &r)) return;
  for (int y = r.y; y < r.y + r.h; ++y)
    std::fill(dst + static_cast<size_t>(y) * stride + r.x,
              dst + static_cast<size_t>(y) * stride + r.x + r.w, value);
}

}  // namespace

namespace {
constexpr size_t kMaxRegions = 64;        // the set presented never holds more rectangles
constexpr size_t kMaxDrawRegions = 1024;  // nor the set drawn again
// What drawing one region more costs beside its pixels (its walk over the frame's quads), in
// pixels: two rectangles are drawn as one when their join adds no more than that.
constexpr long kRegionCost = 256;
// A redraw of kBandedFrom units of work or more (see pixel_work: an opaque fill's pixel is one)
// is split into bands on several threads, one for each kBandWork of it. Less is drawn on the
// drawing thread alone: waking the helpers and sharing its regions out among them costs more
// time than they save it (a few particles moving). A redraw counts at least kPixelWork a
// pixel; its quads are weighed only from kWeighedFrom pixels on (a smaller one is drawn alone).
constexpr long kBandWork = 1 << 17;
constexpr long kBandedFrom = 1 << 21;
constexpr long kPixelWork = 8;
constexpr long kWeighedFrom = 1 << 15;
constexpr long kBandsAThread = 3;
// Still layers: a quad counts as still once it has been drawn the same this many frames; their
// pixels are composed in tiles of this size, a frame drawing at most this many of their quads
// into tiles (a few milliseconds; a region whose tiles are not all there yet is drawn as usual,
// so a run that forms over a busy screen is composed over several frames, none of them long).
constexpr int kStillFrames = 16;
constexpr int kStillTile = 32;
constexpr int kStillWorkPerFrame = 512;
// The grid a frame's quads are listed by for the regions drawn again: cells of this many pixels
// a side; a region over more cells than this walks every quad.
constexpr int kCell = 128;
constexpr int kMostCells = 16;
// A tile's pixels of the run: not composed yet, composed and all clear, composed with ink.
constexpr unsigned char kTileMissing = 0, kTileClear = 1, kTileInked = 2;
// Scaled copies of at most this many pixels are kept at their drawn size, this many at most,
// each until it has gone unused for kScaledKeepFrames.
constexpr int kScaledPixels = 64 * 64;
constexpr size_t kScaledMost = 1024;
constexpr long kScaledKeepFrames = 120;
// A region is drawn in parts around a turned copy's opaque part when that part holds this many
// of its pixels (each part costs a walk over the frame's quads).
constexpr long kTurnedCoverPixels = 2048;

bool same_rect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
long area(const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; }
inline bool overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
inline SDL_Rect join(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// A set of rectangles kept in order of their left edges, and the widest one's width (never
// less), so the ones that reach across x to within some distance of a rectangle are found
// without looking at the rest.
struct RectSet {
  std::vector<SDL_Rect> rects;
  int widest = 0;
};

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

// The rectangles presented: joined with every one r overlaps, so the set never overlaps itself.
void add_region(RectSet& set, SDL_Rect r) {
  add_rect(
      set, r, kMaxRegions, [](const SDL_Rect&) { return 0; }, overlap);
}

// The rectangles drawn again: joined where drawing the join costs no more than drawing both
// (their overlap counts twice, a region costs kRegionCost). Drawn rectangles may overlap: each
// is drawn whole from the frame's quads, so the pixels they share come out the same from either.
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
}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, std::filesystem::path art_dir, std::filesystem::path cache_dir)
    : r_(nullptr), sprites_(nullptr, std::move(art_dir), std::move(cache_dir)) {
  attach(renderer);
}

void Renderer::attach(SDL_Renderer* renderer) {
  r_ = renderer;
  sprites_.attach(renderer);
  SDL_RendererInfo info{};
  software_ = retained_ = r_ && SDL_GetRendererInfo(r_, &info) == 0 &&
                          (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  full_ = true;
}

Renderer::~Renderer() {
  drop_still();
  for (auto& [t, l] : labels_)
    if (l.texture) SDL_DestroyTexture(l.texture);
  if (dot_) SDL_DestroyTexture(dot_);
}

void Renderer::drop_textures() {
  for (auto& [t, l] : labels_)
    if (l.texture) SDL_DestroyTexture(l.texture);
  labels_.clear();
  sprites_.reload();
  if (dot_) SDL_DestroyTexture(dot_);
  dot_ = nullptr;
  full_ = true;
  drop_still();
}

void Renderer::draw_frame() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r_, &w, &h) == 0 && w > 0 && h > 0) {
    const auto& cv = ui::canvas();
    if (cv.screen_w != static_cast<float>(w) || cv.screen_h != static_cast<float>(h))
      ui::set_screen_size(static_cast<float>(w), static_cast<float>(h));
  }
  // A scene loaded at once: its art, the screens shown later included, is asked for in its
  // first frame, which the wipe still covers.
  const auto& top = world().root().children();
  const Object* first = top.empty() ? nullptr : top.front().get();
  if (first != scene_first_ || (first && scene_life_.expired())) {
    scene_first_ = first;
    scene_life_ = first ? first->life() : LifeWatch{};
    prefetch_tree(world().root());
    new_scene_ = true;
  }
  draw_tree(world().root());
}

void Renderer::draw_tree(const Object& root) {
  ++frame_;
  stats_ = {};
  // Where the frame's time goes, for the frame report.
  const double tick_ms = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 mark = SDL_GetPerformanceCounter();
  auto lap = [&](double& into) {
    const Uint64 now = SDL_GetPerformanceCounter();
    into = static_cast<double>(now - mark) * tick_ms, mark = now;
  };
  sprites_.begin_frame();
  collect(root);
  // Screen-wide overlays, over the whole tree.
  for (const ScreenWipe* w : wipes_) add_wipe(*w);
  for (Quad& q : quads_) place(q);
  lap(stats_.list_ms);
  make_labels();
  for (Quad& q : quads_) {
    // A label drawn other than upright and 1:1 draws from its ARGB texture, made now on this
    // thread, before any band needs it.
    if (q.label && !(q.upright && q.at.w == q.label->tex_w && q.at.h == q.label->tex_h))
      label_texture(*q.label);
  }
  lap(stats_.labels_ms);

  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r_, &w, &h) != 0 || w <= 0 || h <= 0) {
    w = static_cast<int>(ui::canvas().screen_w), h = static_cast<int>(ui::canvas().screen_h);
  }
  target_now_ = target_;
  if (!target_now_ && software_ && SDL_RenderGetWindow(r_))
    target_now_ = SDL_GetWindowSurface(SDL_RenderGetWindow(r_));
  if (!blendable_target(target_now_) || target_now_->w != w || target_now_->h != h)
    target_now_ = nullptr;
  bool whole = full_ || w != last_w_ || h != last_h_;
  stats_.drawn_regions = whole ? std::vector<SDL_Rect>{} : changed_regions(w, h);
  // Each quad starts from the copies the one it was in the last frame drew.
  scaled_seen_.assign(quads_.size(), ScaledSeen{});
  if (!whole && then_.size() == quads_.size())
    for (size_t i = 0; i < quads_.size(); ++i)
      if (then_[i] < scaled_seen_last_.size()) scaled_seen_[i] = scaled_seen_last_[then_[i]];
  // A target that does not keep its pixels is drawn whole, unless nothing changed at all:
  // then nothing is drawn, and the frame on screen stays right.
  if (!retained_ && !stats_.drawn_regions.empty()) whole = true;
  if (whole) stats_.drawn_regions = {SDL_Rect{0, 0, w, h}};
  else drop_unchanged_fills(stats_.drawn_regions);
  bounds_.clear();
  cover_candidates_.clear();
  for (size_t i = 0; i < quads_.size(); ++i) {
    Quad& q = quads_[i];
    bounds_.push_back(q.bounds);
    q.inside = {0, 0, 0, 0};
    if (target_now_ && retained_ && !whole && !q.upright) turned_cover(q);
    if (hides_its_rect(q) || q.inside.w > 0) cover_candidates_.push_back(i);
  }
  cells_x_ = cells_y_ = 0;
  if (!whole && stats_.drawn_regions.size() > 1) index_cells(w, h);
  lap(stats_.change_ms);
  run_.on = false;
  if (whole) forget_still();
  else if (retained_ && target_now_) choose_still_run(w, h);
  lap(stats_.still_ms);
  draw_regions(w, whole);
  lap(stats_.regions_ms);
  RectSet presented;
  presented.rects.swap(stats_.regions);
  for (const SDL_Rect& region : stats_.drawn_regions) {
    add_region(presented, region);
    if (stats_.redrawn.w <= 0) stats_.redrawn = region;
    else SDL_UnionRect(&stats_.redrawn, &region, &stats_.redrawn);
  }
  stats_.regions.swap(presented.rects);
  stats_.quads = static_cast<int>(quads_.size());
  full_ = false;
  last_w_ = w, last_h_ = h;
  std::swap(last_quads_, quads_);
  std::swap(last_clips_, clips_);
  std::swap(scaled_seen_last_, scaled_seen_);
  sprites_.end_frame(std::exchange(new_scene_, false));
  if (frame_ % 60 == 0) drop_stale_labels(), drop_stale_scaled();
  lap(stats_.end_ms);
}

void Renderer::index_cells(int out_w, int out_h) {
  cells_x_ = (out_w + kCell - 1) / kCell, cells_y_ = (out_h + kCell - 1) / kCell;
  const size_t cells = static_cast<size_t>(cells_x_) * static_cast<size_t>(cells_y_);
  cell_first_.assign(cells + 1, 0);
  // The cells a quad's bounds meet (none when they lie off the target).
  auto span = [&](const SDL_Rect& b, int& x0, int& y0, int& x1, int& y1) {
    if (b.w <= 0 || b.h <= 0 || b.x >= out_w || b.y >= out_h || b.x + b.w <= 0 || b.y + b.h <= 0)
      return false;
    x0 = std::max(b.x, 0) / kCell, y0 = std::max(b.y, 0) / kCell;
    x1 = (std::min(b.x + b.w, out_w) - 1) / kCell, y1 = (std::min(b.y + b.h, out_h) - 1) / kCell;
    return true;
  };
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const SDL_Rect& b : bounds_)
    if (span(b, x0, y0, x1, y1))
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) ++cell_first_[static_cast<size_t>(y * cells_x_ + x) + 1];
  for (size_t c = 0; c < cells; ++c) cell_first_[c + 1] += cell_first_[c];
  cell_quads_.resize(cell_first_[cells]);
  std::vector<unsigned>& at = cell_fill_;
  at.assign(cell_first_.begin(), cell_first_.end() - 1);
  for (size_t i = 0; i < bounds_.size(); ++i)
    if (span(bounds_[i], x0, y0, x1, y1))
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          cell_quads_[at[static_cast<size_t>(y * cells_x_ + x)]++] = static_cast<unsigned>(i);
}

Renderer::Meeting Renderer::quads_meeting(const SDL_Rect& region, Pass& pass) const {
  Meeting m;
  if (cells_x_ <= 0 || region.w <= 0 || region.h <= 0) return m;
  const int x0 = std::clamp(region.x / kCell, 0, cells_x_ - 1);
  const int y0 = std::clamp(region.y / kCell, 0, cells_y_ - 1);
  const int x1 = std::clamp((region.x + region.w - 1) / kCell, 0, cells_x_ - 1);
  const int y1 = std::clamp((region.y + region.h - 1) / kCell, 0, cells_y_ - 1);
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMostCells) return m;
  m.all = false;
  auto cell = [&](int x, int y) { return static_cast<size_t>(y * cells_x_ + x); };
  if (x0 == x1 && y0 == y1) {
    m.begin = cell_quads_.data() + cell_first_[cell(x0, y0)];
    m.end = cell_quads_.data() + cell_first_[cell(x0, y0) + 1];
    return m;
  }
  pass.picks.clear();
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      pass.picks.insert(pass.picks.end(), cell_quads_.begin() + cell_first_[cell(x, y)],
                        cell_quads_.begin() + cell_first_[cell(x, y) + 1]);
  std::sort(pass.picks.begin(), pass.picks.end());
  pass.picks.erase(std::unique(pass.picks.begin(), pass.picks.end()), pass.picks.end());
  m.begin = pass.picks.data(), m.end = pass.picks.data() + pass.picks.size();
  return m;
}

void Renderer::set_band_helpers(int helpers) {
  team_.reset();
  band_helpers_ = std::max(helpers, 0);
}

namespace {
// The rows [cut[i], cut[i + 1]) of band i of n, so that each holds about as much of the work
// per row (see Renderer::row_work) as the others.
long total_work(const std::vector<long>& per_row) {
  long total = 0, width = 0;
  for (size_t y = 0; y + 1 < per_row.size(); ++y) width += per_row[y], total += width;
  return total;
}

std::vector<int> band_cuts(const std::vector<long>& per_row, int n) {
  const int out_h = static_cast<int>(per_row.size()) - 1;
  const long total = total_work(per_row);
  std::vector<int> cut{0};
  long sum = 0, width = 0;
  for (int y = 0; y < out_h && static_cast<int>(cut.size()) < n; ++y) {
    width += per_row[static_cast<size_t>(y)], sum += width;
    if (sum * n >= total * static_cast<long>(cut.size())) cut.push_back(y + 1);
  }
  cut.push_back(out_h);
  return cut;
}

// What one pixel of a quad costs to draw, in opaque fills: a scaled or turned copy samples
// and filters its source at every pixel, a translucent one blends.
template <class Q>
long pixel_work(const Q& q) {
  if (q.label) return 3;
  if (!q.from.textured()) return q.shaded ? 4 : q.color.a == 255 ? 1 : 3;
  if (!q.upright) return 10;
  if (const auto* s = q.from.sprite) {
    const float sw = static_cast<float>(s->part.w) * (q.uv[2] - q.uv[0]);
    const float sh = static_cast<float>(s->part.h) * (q.uv[3] - q.uv[1]);
    if (std::fabs(static_cast<float>(q.at.w) - sw) > 1.5f ||
        std::fabs(static_cast<float>(q.at.h) - sh) > 1.5f)
      return 8;
  }
  return q.opaque ? 1 : 3;
}
}  // namespace

std::vector<long> Renderer::row_work(int out_h) const {
  // Per row, the change in work from the row above (summed down the rows it is the work of
  // each row): a region's own fill, then every quad drawn in it from the last that covers it.
  std::vector<long> per_row(static_cast<size_t>(out_h) + 1, 0);
  auto add = [&](const SDL_Rect& r, long work) {
    const int y0 = std::clamp(r.y, 0, out_h), y1 = std::clamp(r.y + r.h, 0, out_h);
    if (y1 <= y0 || r.w <= 0) return;
    per_row[static_cast<size_t>(y0)] += r.w * work, per_row[static_cast<size_t>(y1)] -= r.w * work;
  };
  // Past this many region and quad pairs, the regions' pixels alone.
  constexpr size_t kMostPairs = 1 << 18;
  const bool by_quads = stats_.drawn_regions.size() * quads_.size() <= kMostPairs;
  for (const SDL_Rect& region : stats_.drawn_regions) {
    add(region, 1);
    if (!by_quads) continue;
    size_t first = 0;
    for (size_t k = cover_candidates_.size(); k-- > 0;) {
      const size_t i = cover_candidates_[k];
      if (overlap(bounds_[i], region) && covers(quads_[i], region)) {
        first = i;
        break;
      }
    }
    SDL_Rect part;
    for (size_t i = first; i < quads_.size(); ++i)
      if (overlap(bounds_[i], region) && SDL_IntersectRect(&bounds_[i], &region, &part))
        add(part, pixel_work(quads_[i]));
  }
  return per_row;
}

void Renderer::draw_regions(int out_w, bool whole) {
  long pixels = 0;
  for (const SDL_Rect& r : stats_.drawn_regions) pixels += area(r);
  stats_.drawn_pixels = pixels;
  // Bands of a large redraw are drawn at once on several threads, each the parts of every
  // region inside its rows, in the regions' order; a band that meets a quad it cannot draw
  // straight into the target is drawn again on this thread alone. A few bands a thread even
  // out bands that cost more than others (the same pixels under more quads). What makes a
  // redraw large is its work, not its pixels alone: a turned card among a hundred particles'
  // regions costs as much as a screen of plain copies.
  const long most = target_now_ && retained_ && band_helpers_ > 0 ? kBandsAThread * (band_helpers_ + 1)
                                                                  : 1;
  std::vector<long> per_row;
  long work = kPixelWork * pixels;
  if (most > 1 && pixels >= kWeighedFrom) {
    per_row = row_work(target_now_->h);
    work = std::max(work, total_work(per_row));
  }
  stats_.work = work;
  const int bands = work < kBandedFrom ? 1 : static_cast<int>(std::min(most, work / kBandWork));
  Pass serial;
  if (bands <= 1) {
    for (const SDL_Rect& region : stats_.drawn_regions) execute(region, whole, serial);
  } else {
    if (!team_) team_ = std::make_unique<WorkTeam>(band_helpers_);
    SDL_RenderFlush(r_);  // what SDL still holds is drawn before the bands
    const std::vector<int> cut = band_cuts(per_row, bands);
    const int n = static_cast<int>(cut.size()) - 1;
    std::vector<Pass> passes(static_cast<size_t>(n));
    auto band = [&](int b, Pass& pass) {
      const SDL_Rect rows{0, cut[static_cast<size_t>(b)], out_w,
                          cut[static_cast<size_t>(b) + 1] - cut[static_cast<size_t>(b)]};
      SDL_Rect part;
      for (const SDL_Rect& region : stats_.drawn_regions)
        if (!pass.failed && SDL_IntersectRect(&region, &rows, &part)) execute(part, false, pass);
    };
    team_->run(n, [&](int b) {
      passes[static_cast<size_t>(b)].beside = true;
      band(b, passes[static_cast<size_t>(b)]);
    });
    for (int b = 0; b < n; ++b) {
      const Pass& pass = passes[static_cast<size_t>(b)];
      if (pass.failed) {
        band(b, serial);
        ++stats_.bands_again;
      } else {
        serial.drawn += pass.drawn, serial.direct += pass.direct, serial.cached += pass.cached;
      }
    }
    stats_.bands = n;
  }
  stats_.drawn += serial.drawn, stats_.direct += serial.direct, stats_.cached += serial.cached;
}

void Renderer::collect(const Object& root) {
  quads_.clear();
  clips_.clear();
  clip_stack_.clear();
  wipes_.clear();
  pending_labels_.clear();
  if (&root != walk_root_ || Object::tree_version() != walk_version_) list_walk(root);
  for (size_t i = 0; i < walk_.size(); i = walk_[i].subtree_end) add_object(i, 1.f);
}

void Renderer::list_walk(const Object& root) {
  walk_.clear();
  walk_parts_.clear();
  for (auto& c : root.children())
    if (c->active_self()) list_object(*c);
  walk_root_ = &root, walk_version_ = Object::tree_version();
}

void Renderer::list_object(const Object& o) {
  const size_t at = walk_.size();
  walk_.push_back({&o, static_cast<unsigned>(walk_parts_.size()), 0, 0});
  for (auto& comp : o.components()) {
    const Component* c = comp.get();
    if (dynamic_cast<const CanvasGroup*>(c)) walk_parts_.push_back({c, PartKind::group});
    else if (dynamic_cast<const Image*>(c)) walk_parts_.push_back({c, PartKind::image});
    else if (dynamic_cast<const Text*>(c)) walk_parts_.push_back({c, PartKind::text});
    else if (dynamic_cast<const ScrollView*>(c)) walk_parts_.push_back({c, PartKind::scroll});
    else if (dynamic_cast<const ParticleSystem*>(c))
      walk_parts_.push_back({c, PartKind::particles});
    else if (dynamic_cast<const ScreenWipe*>(c)) walk_parts_.push_back({c, PartKind::wipe});
  }
  walk_[at].parts_end = static_cast<unsigned>(walk_parts_.size());
  for (auto& c : o.children())
    if (c->active_self()) list_object(*c);
  walk_[at].subtree_end = static_cast<unsigned>(walk_.size());
}

void Renderer::add_object(size_t node, float alpha) {
  const WalkNode& n = walk_[node];
  const Object& o = *n.o;
  const WalkPart* parts = walk_parts_.data() + n.parts_begin;
  const WalkPart* parts_end = walk_parts_.data() + n.parts_end;
  for (const WalkPart* p = parts; p != parts_end; ++p)
    if (p->kind == PartKind::group) {
      const auto* g = static_cast<const CanvasGroup*>(p->c);
      if (g->enabled) alpha *= clamp01(std::isfinite(g->alpha) ? g->alpha : 1.f);
    }
  if (alpha <= 0) return;  // nothing below is visible
  bool clip = false;
  for (const WalkPart* p = parts; p != parts_end; ++p) {
    const Component* c = p->c;
    if (!c->enabled) continue;
    switch (p->kind) {
      case PartKind::group: break;
      case PartKind::image: add_image(o, *static_cast<const Image*>(c), alpha); break;
      case PartKind::text: add_text(o, *static_cast<const Text*>(c), alpha); break;
      case PartKind::scroll: clip = true; break;
      case PartKind::particles: add_particles(*static_cast<const ParticleSystem*>(c), alpha); break;
      case PartKind::wipe: wipes_.push_back(static_cast<const ScreenWipe*>(c)); break;
    }
  }
  if (n.subtree_end == node + 1) return;
  if (clip) {
    int ci = push_clip(o);
    if (clips_[static_cast<size_t>(ci)].w <= 0 || clips_[static_cast<size_t>(ci)].h <= 0) {
      clip_stack_.pop_back();
      return;  // scrolled or sized to nothing: no child shows
    }
  }
  for (size_t i = node + 1; i < n.subtree_end; i = walk_[i].subtree_end) add_object(i, alpha);
  if (clip) clip_stack_.pop_back();
}

namespace {
// a and b mixed by t: a at t = 0, b at t = 1, and a itself when they are equal, so an edge that
// is straight stays straight exactly.
float mix(float a, float b, float t) { return a == b ? a : (1 - t) * a + t * b; }
SDL_FPoint mix(SDL_FPoint a, SDL_FPoint b, float t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t)}; }
}  // namespace

bool Renderer::to_visible_part(Quad& q) {
  const SpriteStore::Sprite* s = q.from.sprite;
  if (!s || !s->trimmed()) return true;
  if (s->part.w <= 0 || s->part.h <= 0) return false;
  // The part in the raster's uv, and the quad's uv (u0, v0 at p[1]; u1, v1 at p[3]) cut to it.
  const float pu0 = static_cast<float>(s->part.x) / static_cast<float>(s->w);
  const float pv0 = static_cast<float>(s->part.y) / static_cast<float>(s->h);
  const float pu1 = static_cast<float>(s->part.x + s->part.w) / static_cast<float>(s->w);
  const float pv1 = static_cast<float>(s->part.y + s->part.h) / static_cast<float>(s->h);
  const float u0 = q.uv[0], v0 = q.uv[1], u1 = q.uv[2], v1 = q.uv[3];
  if (u0 == u1 || v0 == v1) return false;
  auto cut = [](float a, float b, float lo, float hi, float& na, float& nb) {
    const bool up = a <= b;
    const float c0 = std::max(std::min(a, b), lo), c1 = std::min(std::max(a, b), hi);
    if (!(c0 < c1)) return false;
    na = up ? c0 : c1, nb = up ? c1 : c0;
    return true;
  };
  float nu0 = 0, nu1 = 0, nv0 = 0, nv1 = 0;
  if (!cut(u0, u1, pu0, pu1, nu0, nu1) || !cut(v0, v1, pv0, pv1, nv0, nv1)) return false;
  // The quad's corners at those uv: along the top (p[1] to p[2]) and bottom (p[0] to p[3])
  // edges, then between them.
  const float s0 = (nu0 - u0) / (u1 - u0), s1 = (nu1 - u0) / (u1 - u0);
  const float t0 = (nv0 - v0) / (v1 - v0), t1 = (nv1 - v0) / (v1 - v0);
  const SDL_FPoint top0 = mix(q.p[1], q.p[2], s0), top1 = mix(q.p[1], q.p[2], s1);
  const SDL_FPoint bot0 = mix(q.p[0], q.p[3], s0), bot1 = mix(q.p[0], q.p[3], s1);
  q.p[0] = mix(top0, bot0, t1), q.p[1] = mix(top0, bot0, t0);
  q.p[2] = mix(top1, bot1, t0), q.p[3] = mix(top1, bot1, t1);
  // The same uv in the texture, which holds only the part.
  q.uv[0] = (nu0 - pu0) / (pu1 - pu0), q.uv[2] = (nu1 - pu0) / (pu1 - pu0);
  q.uv[1] = (nv0 - pv0) / (pv1 - pv0), q.uv[3] = (nv1 - pv0) / (pv1 - pv0);
  return true;
}

void Renderer::add_quad(QuadId id, const std::array<Vec2, 4>& cc, const Source& from, Color tint,
                        const float uv[4], const Color* corners) {
  static const float kFull[4] = {0, 0, 1, 1};
  if (!uv) uv = kFull;
  Quad q{};
  q.id = id;
  q.color = sdl_color(tint);
  if (corners) {
    bool all_clear = true, all_same = true;
    for (int i = 0; i < 4; ++i) {
      q.corner[i] = sdl_color(corners[i]);
      all_clear = all_clear && q.corner[i].a == 0;
      all_same = all_same && std::memcmp(&q.corner[i], &q.corner[0], sizeof(SDL_Color)) == 0;
    }
    if (all_clear) return;
    if (all_same) q.color = q.corner[0];
    else q.shaded = true;
  }
  if (!q.shaded && q.color.a == 0) return;
  for (int i = 0; i < 4; ++i) {
    Vec2 p = ui::canvas_to_screen(cc[static_cast<size_t>(i)]);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e7f || std::fabs(p.y) > 1e7f)
      return;
    q.p[i] = {p.x, p.y};
  }
  std::copy(uv, uv + 4, q.uv);
  q.from = from;
  if (!to_visible_part(q)) return;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const SDL_FPoint& p : q.p)
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  // Two pixels of margin: edges are filtered, and upright copies snap to whole pixels.
  q.bounds = {static_cast<int>(std::floor(x0)) - 2, static_cast<int>(std::floor(y0)) - 2, 0, 0};
  q.bounds.w = static_cast<int>(std::ceil(x1)) + 2 - q.bounds.x;
  q.bounds.h = static_cast<int>(std::ceil(y1)) + 2 - q.bounds.y;
  q.clip = clip_stack_.empty() ? -1 : clip_stack_.back();
  if (q.clip >= 0) {
    SDL_Rect out;
    if (!SDL_IntersectRect(&q.bounds, &clips_[static_cast<size_t>(q.clip)], &out)) return;
    q.bounds = out;
  }
  if (!from.textured()) q.from.serial = 0;
  q.opaque = (!from.textured() || from.opaque) && q.color.a == 255;
  const SDL_FPoint* p = q.p;
  q.upright = !q.shaded && upright_box(p[0], p[1], p[2]) && p[2].x == p[3].x && p[0].y == p[3].y &&
              q.uv[0] <= q.uv[2] && q.uv[1] <= q.uv[3];
  quads_.push_back(q);
}

bool Renderer::sprite_look(const std::string& name, float px_w, float px_h, SpriteStore::Fit fit,
                           Color& tint, Source& from) {
  from = {};
  const SpriteStore::Sprite* s = sprites_.get(name, px_w, px_h, fit);
  if (!s) {
    // A visible placeholder for art that is missing: a magenta box.
    ++stats_.placeholders;
    tint = Color(1, 0, 1, tint.a);
  } else if (s->flat) {
    tint = Color(tint.r * s->color.r / 255.f, tint.g * s->color.g / 255.f,
                 tint.b * s->color.b / 255.f, tint.a * s->color.a / 255.f);
  } else if (s->pending()) {
    ++stats_.pending;
    return false;
  } else {
    from.sprite = s, from.serial = s->serial, from.opaque = s->opaque;
  }
  return true;
}

namespace {
// The box of that aspect centred in the rect (x0, y0, w, h), as a preserve-aspect image draws.
void fit_aspect(float aspect, float& x0, float& y0, float& w, float& h) {
  if (!(aspect > 0)) return;
  if (w / h > aspect) {
    float nw = h * aspect;
    x0 += (w - nw) * 0.5f;
    w = nw;
  } else {
    float nh = w / aspect;
    y0 += (h - nh) * 0.5f;
    h = nh;
  }
}

// The part (uv) of art of that aspect that covers a rect of rect_aspect, as a cover image
// draws, `zoom` times larger still: about `focus` (fractions of the art, top left 0,0) as far
// as the art reaches.
void cover_aspect(float aspect, float rect_aspect, Vec2 focus, float zoom, float uv[4]) {
  if (!(aspect > 0) || !(rect_aspect > 0)) return;
  auto part = [](float span, float at, float& lo, float& hi) {
    if (!std::isfinite(at)) at = 0.5f;
    lo = std::clamp(at - span * 0.5f, 0.f, 1 - span), hi = lo + span;
  };
  float across = 1, down = 1;
  if (rect_aspect > aspect) down = aspect / rect_aspect;
  else across = rect_aspect / aspect;
  if (std::isfinite(zoom) && zoom > 1) across /= zoom, down /= zoom;
  part(across, focus.x, uv[0], uv[2]);
  part(down, focus.y, uv[1], uv[3]);
}

// Pixel size of the box with those canvas corners (bottom-left, top-left, top-right): whole
// pixels when it is upright on screen, as its copy is drawn.
void pixel_size(Vec2 bl, Vec2 tl, Vec2 tr, float& w, float& h, bool& upright) {
  Vec2 a = ui::canvas_to_screen(tl), b = ui::canvas_to_screen(tr), c = ui::canvas_to_screen(bl);
  upright = upright_box(c, a, b);
  if (upright) {
    w = static_cast<float>(round_px(b.x) - round_px(a.x));
    h = static_cast<float>(round_px(c.y) - round_px(a.y));
  } else {
    w = std::hypot(b.x - a.x, b.y - a.y);
    h = std::hypot(c.x - a.x, c.y - a.y);
  }
}
}  // namespace

void Renderer::sprite_box(const Image& img, const ui::Affine& m, float& x0, float& y0, float& w,
                          float& h, float uv[4], float& px_w, float& px_h, SpriteStore::Fit& fit) {
  const bool shaped = (img.preserve_aspect || img.cover) && sprites_.known(img.sprite);
  const float aspect = shaped ? sprites_.aspect(img.sprite) : 0.f;
  if (img.preserve_aspect) fit_aspect(aspect, x0, y0, w, h);
  else if (img.cover) cover_aspect(aspect, w / h, img.cover_focus, img.cover_zoom, uv);
  bool upright = false;
  pixel_size(m.apply({x0, y0}), m.apply({x0, y0 + h}), m.apply({x0 + w, y0 + h}), px_w, px_h, upright);
  // The raster holds the whole art, of which the rect shows the uv part.
  px_w /= uv[2] - uv[0], px_h /= uv[3] - uv[1];
  fit = upright ? SpriteStore::Fit::exact : SpriteStore::Fit::step;
}

void Renderer::add_image(const Object& o, const Image& img, float alpha) {
  float fill = std::isfinite(img.fill) ? clamp01(img.fill) : 1.f;
  if (fill <= 0) return;
  Color tint = img.color;
  tint.a *= alpha;
  if (!(tint.a > 0)) return;
  std::array<float, 4> lr;
  const ui::Affine m = ui::local_to_canvas(o, lr);
  if (!(lr[2] > 0) || !(lr[3] > 0)) return;

  Source from;
  float x0 = lr[0], y0 = lr[1], w = lr[2], h = lr[3];
  float uv[4] = {0, 0, 1, 1};
  if (!img.sprite.empty()) {
    float pw = 0, ph = 0;
    SpriteStore::Fit fit{};
    sprite_box(img, m, x0, y0, w, h, uv, pw, ph, fit);
    if (!sprite_look(img.sprite, pw, ph, fit, tint, from)) return;
  }
  uv[2] = uv[0] + (uv[2] - uv[0]) * fill;
  float fw = w * fill;
  std::array<Vec2, 4> cc = {m.apply({x0, y0}), m.apply({x0, y0 + h}), m.apply({x0 + fw, y0 + h}),
                            m.apply({x0 + fw, y0})};
  add_quad({&img}, cc, from, tint, uv);
  ++stats_.images;
}

void Renderer::prefetch_tree(const Object& root) {
  if (!sprites_.background()) return;
  sprites_.new_prefetch();
  // Active objects first: they are the ones the next frames show.
  std::vector<std::pair<const Object*, bool>> stack;
  for (auto it = root.children().rbegin(); it != root.children().rend(); ++it)
    stack.push_back({it->get(), (*it)->active_self()});
  std::vector<std::pair<const Object*, bool>> later;
  auto visit = [&](std::vector<std::pair<const Object*, bool>>& st, bool second) {
    while (!st.empty()) {
      auto [o, active] = st.back();
      st.pop_back();
      if (!active && !second) {
        later.push_back({o, false});
        continue;
      }
      for (auto& comp : o->components()) {
        auto* img = dynamic_cast<const Image*>(comp.get());
        if (!img || img->sprite.empty() || !sprites_.known(img->sprite)) continue;
        auto lr = ui::local_rect(*o);
        if (!(lr[2] > 0) || !(lr[3] > 0)) continue;
        float x0 = lr[0], y0 = lr[1], w = lr[2], h = lr[3], uv[4] = {0, 0, 1, 1}, pw = 0, ph = 0;
        SpriteStore::Fit fit{};
        sprite_box(*img, ui::local_to_canvas(*o), x0, y0, w, h, uv, pw, ph, fit);
        sprites_.prefetch(img->sprite, pw, ph, active, fit);
      }
      for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
        st.push_back({it->get(), active && (*it)->active_self()});
    }
  };
  visit(stack, false);
  visit(later, true);
}

namespace {
// An underline's thickness and its drop below the baseline, in parts of the font's pixel size.
constexpr float kUnderlineThickness = 0.06f;
constexpr float kUnderlineDrop = 0.09f;

// A run's glyphs in one colour, kept as their coverage; false when the font draws nothing.
bool glyph_coverage(TTF_Font* font, const std::string& text, SDL_Color fg, Piece& piece) {
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), fg);
  if (!s) return false;
  SDL_Surface* conv = s->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? s
                          : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (conv != s) SDL_FreeSurface(s);
  if (!conv) return false;
  piece.w = conv->w, piece.h = conv->h;
  piece.rgb = (static_cast<Uint32>(fg.r) << 16) | (static_cast<Uint32>(fg.g) << 8) | fg.b;
  piece.cov.resize(static_cast<size_t>(conv->w) * static_cast<size_t>(conv->h));
  for (int y = 0; y < conv->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(conv->pixels) +
                                                      y * conv->pitch);
    for (int x = 0; x < conv->w; ++x)
      piece.cov[static_cast<size_t>(y) * static_cast<size_t>(conv->w) + static_cast<size_t>(x)] =
          static_cast<Uint8>(row[x] >> 24);
  }
  SDL_FreeSurface(conv);
  return true;
}
}  // namespace

// What a label draws, in pixels of its rect's top-left, y-down space: the glyphs of its runs,
// their underlines, the box around both, and whether they share one colour (their alphas may
// differ).
struct Renderer::LabelInk {
  struct Line {
    int x, y, w, h;
    SDL_Color c;
  };
  std::vector<Piece> pieces;
  std::vector<Line> lines;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool one_colour = true, coloured = false;
  SDL_Color colour{};

  void grow(int ax, int ay, int bx, int by) {
    x0 = std::min(x0, static_cast<float>(ax)), y0 = std::min(y0, static_cast<float>(ay));
    x1 = std::max(x1, static_cast<float>(bx)), y1 = std::max(y1, static_cast<float>(by));
  }
  void note(SDL_Color c) {
    if (coloured && (c.r != colour.r || c.g != colour.g || c.b != colour.b)) one_colour = false;
    colour = coloured ? colour : c, coloured = true;
  }
};

void Renderer::label_ink(const Text& text, float ps, LabelInk& ink) {
  const TextLayout& lay = text.layout();
  const Color base = text.color();
  // A run that goes on where the previous one ended (a style change inside a line) is drawn
  // from where the previous one's glyphs ended, not from its laid-out place: the glyphs at a
  // pixel size can be narrower than the layout measured, which would open a gap.
  struct Pen {
    float end = -1, y = 0;  // layout end and line of the last drawn run
    int x = 0;              // pixel where its glyphs ended
  } pen;
  for (const LaidRun& run : lay.runs) {
    if (run.sprite >= 0 || run.text.empty() || !(run.font_size > 0)) continue;
    // Past what one texture can hold (a label far longer than any screen): not drawn.
    if (!(run.y * ps < kMaxLabelPixels) || !(run.x * ps < kMaxLabelPixels)) continue;
    // The whole pixel size at or below the laid-out size: every run of one size in a label
    // draws at the same size, never wider than it was laid out.
    int px = drawn_pixel_size(run.font_size, ps);
    TTF_Font* font = ttf_font(run.bold, px, run.face);
    if (!font) continue;
    // Drawn as the layout measured (unhinted, at a size no larger), a run keeps within the
    // width it was laid out in; should one still overrun it (and its rect's edge, or its
    // clip), it takes the next smaller size.
    const int fit_w = static_cast<int>(std::ceil(run.width * ps)) + 1;
    for (int tries = 0; tries < 3 && px > 4; ++tries) {
      int tw = 0;
      if (TTF_SizeUTF8(font, run.text.c_str(), &tw, nullptr) != 0 || tw <= fit_w) break;
      TTF_Font* smaller = ttf_font(run.bold, px - 1, run.face);
      if (!smaller) break;
      font = smaller, --px;
      if (tries == 0) ++stats_.runs_shrunk;
    }
    Color c = run.has_color ? run.color : base;
    float a = run.has_color ? run.color.a * base.a : base.a;
    SDL_Color fg = sdl_color(Color(c.r, c.g, c.b, 1));
    Piece piece;
    if (!glyph_coverage(font, run.text, fg, piece)) continue;
    piece.alpha = a;
    // Pixel position in the rect's y-down space; the surface's top is the font's ascent
    // above the baseline.
    const bool goes_on = run.y == pen.y && std::fabs(run.x - pen.end) < 0.01f;
    int x = goes_on ? pen.x : static_cast<int>(std::lround(run.x * ps));
    int advance = piece.w;
    TTF_SizeUTF8(font, run.text.c_str(), &advance, nullptr);
    pen = {run.x + run.width, run.y, x + advance};
    int y = static_cast<int>(std::lround(run.baseline * ps)) - TTF_FontAscent(font);
    piece.x = x, piece.y = y;
    ink.note(fg);
    ink.grow(x, y, x + piece.w, y + piece.h);
    ink.pieces.push_back(std::move(piece));
    if (run.underline) {
      int th = std::max(1, static_cast<int>(std::lround(px * kUnderlineThickness)));
      int uy = static_cast<int>(std::lround(run.baseline * ps)) +
               std::max(1, static_cast<int>(std::lround(px * kUnderlineDrop)));
      int uw = std::max(1, static_cast<int>(std::lround(run.width * ps)));
      SDL_Color uc = sdl_color(Color(c.r, c.g, c.b, a));
      ink.lines.push_back({x, uy, uw, th, uc});
      ink.note(uc);
      ink.grow(x, uy, x + uw, uy + th);
    }
  }
}

bool Renderer::render_label(const Text& text, float ps, LabelTexture& out) {
  LabelInk ink;
  label_ink(text, ps, ink);
  if (out.texture) SDL_DestroyTexture(out.texture);
  out.texture = nullptr;
  std::vector<Uint8>().swap(out.coverage);
  // Nothing to show (blank text or no font): an empty entry still caches.
  if (ink.pieces.empty() && ink.lines.empty()) return true;
  int ox = static_cast<int>(std::floor(ink.x0)), oy = static_cast<int>(std::floor(ink.y0));
  int w = std::min(kMaxLabelPixels, static_cast<int>(std::ceil(ink.x1)) - ox);
  int h = std::min(kMaxLabelPixels, static_cast<int>(std::ceil(ink.y1)) - oy);
  if (w <= 0 || h <= 0) return true;
  for (auto& p : ink.pieces) p.x -= ox, p.y -= oy;
  for (auto& l : ink.lines) l.x -= ox, l.y -= oy;
  out.tex_w = w, out.tex_h = h;
  if (!compose_label(ink, w, h, out)) return false;
  out.x0 = static_cast<float>(ox) / ps;
  out.y0 = static_cast<float>(oy) / ps;
  out.w = static_cast<float>(w) / ps;
  out.h = static_cast<float>(h) / ps;
  return true;
}

bool Renderer::compose_label(const LabelInk& ink, int w, int h, LabelTexture& out) {
  if (software_ && ink.one_colour) {
    // A quarter of the memory: the alpha of each pixel, the colour once.
    const size_t uw = static_cast<size_t>(w);
    out.coverage.assign(uw * static_cast<size_t>(h), 0);
    for (auto& p : ink.pieces) composite(out.coverage.data(), w, h, uw, p);
    for (auto& l : ink.lines) fill(out.coverage.data(), w, h, uw, {l.x, l.y, l.w, l.h}, l.c.a);
    out.color = SDL_Color{ink.colour.r, ink.colour.g, ink.colour.b, 255};
    return true;
  }
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!canvas) return false;
  auto* px = static_cast<Uint32*>(canvas->pixels);
  const size_t stride = static_cast<size_t>(canvas->pitch) / 4;
  fill(px, w, h, stride, {0, 0, w, h}, Uint32{0});
  for (auto& p : ink.pieces) composite(px, w, h, stride, p);
  for (auto& l : ink.lines)
    fill(px, w, h, stride, {l.x, l.y, l.w, l.h},
         (static_cast<Uint32>(l.c.a) << 24) | (static_cast<Uint32>(l.c.r) << 16) |
             (static_cast<Uint32>(l.c.g) << 8) | l.c.b);
  out.texture = make_texture(r_, canvas);
  SDL_FreeSurface(canvas);
  if (!out.texture) return false;
  SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
  return true;
}

void Renderer::add_text(const Object& o, const Text& text, float alpha) {
  if (text.text().empty()) return;
  std::array<float, 4> lr;
  const ui::Affine m = ui::local_to_canvas(o, lr);
  const float ps = label_pixel_scale(m);
  if (!(ps > 0)) return;
  unsigned version = text.version();  // brings the layout up to date
  LabelTexture& lt = labels_[&text];
  const LifeWatch life = text.life();
  const bool same_owner = !lt.owner.expired() && !lt.owner.owner_before(life) &&
                          !life.owner_before(lt.owner);
  lt.used = frame_;
  ++stats_.labels;
  // Rect space (top-left origin, y down) to local space (pivot origin, y up).
  const float left = lr[0], top = lr[1] + lr[3];
  auto local = [&](float x, float y) { return m.apply({left + x, top - y}); };
  PendingLabel label{&text, &lt,           m,
                     left,  top,           ps,
                     alpha, quads_.size(), clip_stack_.empty() ? -1 : clip_stack_.back(),
                     {}};
  if (!same_owner || lt.version != version || lt.pixel_scale != ps) {
    // Its ink is made once the whole frame is listed (make_labels()). It lies within two ems of
    // each run's laid-out place.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const LaidRun& run : text.layout().runs) {
      const float em = run.font_size;
      if (run.sprite >= 0 || run.text.empty() || !(em > 0)) continue;
      for (const Vec2 c : {Vec2(run.x - 2 * em, run.baseline - 2 * em),
                           Vec2(run.x + run.width + 2 * em, run.baseline - 2 * em),
                           Vec2(run.x - 2 * em, run.baseline + 2 * em),
                           Vec2(run.x + run.width + 2 * em, run.baseline + 2 * em)}) {
        const Vec2 p = ui::canvas_to_screen(local(c.x, c.y));
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
    }
    if (x0 <= x1 && std::fabs(x0) < 1e7f && std::fabs(x1) < 1e7f && std::fabs(y0) < 1e7f &&
        std::fabs(y1) < 1e7f) {
      label.box = {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
      label.box.w = static_cast<int>(std::ceil(x1)) - label.box.x;
      label.box.h = static_cast<int>(std::ceil(y1)) - label.box.y;
    }
    pending_labels_.push_back(label);
  } else {
    add_label_quad(label);
  }
  // Inline sprites: one em square ending at the baseline.
  const float label_alpha = text.color().a * alpha;
  for (const LaidRun& run : text.layout().runs) {
    if (run.sprite < 0) continue;
    float em = run.font_size;
    if (!(em > 0)) continue;
    float x0 = run.x, x1 = run.x + em, y1 = run.baseline, y0 = run.baseline - em;
    const std::array<Vec2, 4> cc = {local(x0, y1), local(x0, y0), local(x1, y0), local(x1, y1)};
    float pw = 0, ph = 0;
    bool upright = false;
    pixel_size(cc[0], cc[1], cc[2], pw, ph, upright);
    Color tint(1, 1, 1, label_alpha);
    Source from;
    if (sprite_look(text.sprite_image(run.sprite), pw, ph,
                    upright ? SpriteStore::Fit::exact : SpriteStore::Fit::step, tint, from))
      add_quad({&text, 1 + static_cast<size_t>(&run - text.layout().runs.data())}, cc, from, tint);
  }
}

void Renderer::add_label_quad(const PendingLabel& label) {
  const LabelTexture& lt = *label.lt;
  if (!lt.texture && lt.coverage.empty()) return;
  auto local = [&](float x, float y) { return label.m.apply({label.left + x, label.top - y}); };
  float x0 = lt.x0, y0 = lt.y0, x1 = lt.x0 + lt.w, y1 = lt.y0 + lt.h;
  const size_t before = quads_.size();
  add_quad({label.text}, {local(x0, y1), local(x0, y0), local(x1, y0), local(x1, y1)},
           {lt.texture, nullptr, lt.serial}, Color(1, 1, 1, label.alpha));
  if (!lt.coverage.empty() && quads_.size() > before) {
    // Its texture may be made later, in draw_label(): the quad is known by the label.
    Quad& q = quads_.back();
    q.label = label.lt, q.from.tex = nullptr, q.from.serial = lt.serial, q.opaque = false;
  }
}

namespace {
// Whether the rectangles together cover every pixel of box (an empty box is covered).
bool covered(const SDL_Rect& box, const std::vector<SDL_Rect>& rects) {
  if (box.w <= 0 || box.h <= 0) return true;
  std::vector<int> ys{box.y, box.y + box.h};
  for (const SDL_Rect& r : rects)
    for (int y : {r.y, r.y + r.h})
      if (y > box.y && y < box.y + box.h) ys.push_back(y);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<std::pair<int, int>> xs;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    xs.clear();
    for (const SDL_Rect& r : rects)
      if (r.y <= ys[k] && r.y + r.h >= ys[k + 1]) xs.push_back({r.x, r.x + r.w});
    std::sort(xs.begin(), xs.end());
    int reach = box.x;
    for (const auto& [a, b] : xs) {
      if (a > reach) break;
      reach = std::max(reach, b);
    }
    if (reach < box.x + box.w) return false;
  }
  return true;
}
}  // namespace

void Renderer::make_labels() {
  if (pending_labels_.empty()) return;
  const Uint64 start = SDL_GetPerformanceCounter();
  const double per_tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
  std::vector<Quad> listed;
  listed.swap(quads_);
  quads_.reserve(listed.size() + pending_labels_.size());
  std::vector<SDL_Rect> covers;
  size_t next = 0;
  for (const PendingLabel& label : pending_labels_) {
    for (; next < label.at; ++next) quads_.push_back(listed[next]);
    // Past the budget, a label that the opaque quads drawn after it hide wholly waits for a
    // later frame; one that shows anywhere is made now, so none is ever seen missing or stale.
    if (label_budget_ >= 0 &&
        static_cast<double>(SDL_GetPerformanceCounter() - start) * per_tick >= label_budget_) {
      // Only its pixels on screen and inside its clip can show.
      const auto& cv = ui::canvas();
      const SDL_Rect screen{0, 0, static_cast<int>(cv.screen_w), static_cast<int>(cv.screen_h)};
      SDL_Rect box = label.box;
      if (!SDL_IntersectRect(&label.box, &screen, &box)) box = {0, 0, 0, 0};
      if (label.clip >= 0 && !SDL_IntersectRect(&box, &clips_[static_cast<size_t>(label.clip)], &box))
        box = {0, 0, 0, 0};
      covers.clear();
      for (size_t i = label.at; i < listed.size(); ++i) {
        const Quad& q = listed[i];
        if (hides_its_rect(q) && overlap(q.at, box)) covers.push_back(q.at);
      }
      if (covered(box, covers)) {
        ++stats_.labels_later;
        continue;
      }
    }
    LabelTexture& lt = *label.lt;
    lt.owner = label.text->life();
    lt.version = label.text->version();
    lt.pixel_scale = label.ps;
    ++stats_.label_renders;
    if (!render_label(*label.text, label.ps, lt)) lt.version = 0;  // try again next frame
    lt.serial = new_texture_serial();
    if (label.clip >= 0) clip_stack_.assign(1, label.clip);
    const size_t before = quads_.size();
    add_label_quad(label);
    clip_stack_.clear();
    if (quads_.size() > before) place(quads_.back());
  }
  for (; next < listed.size(); ++next) quads_.push_back(listed[next]);
  pending_labels_.clear();
}

SDL_Texture* Renderer::soft_dot() {
  if (dot_) return dot_;
  constexpr int kSize = 64;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  for (int y = 0; y < kSize; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < kSize; ++x) {
      float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1,
            dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
      float a = clamp01(1 - std::sqrt(dx * dx + dy * dy));
      a = a * a * (3 - 2 * a);  // soft towards the rim
      row[x] = (static_cast<Uint32>(std::lround(a * 255)) << 24) | 0xFFFFFFu;
    }
  }
  dot_ = make_texture(r_, s);
  SDL_FreeSurface(s);
  if (dot_) {
    SDL_SetTextureBlendMode(dot_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(dot_, SDL_ScaleModeLinear);
    dot_serial_ = new_texture_serial();
  }
  return dot_;
}

void Renderer::add_particles(const ParticleSystem& ps, float alpha) {
  const float scale = ui::canvas().scale;
  for (const Particle& p : ps.particles()) {
    float half = p.size * 0.5f;
    if (!(half > 0) || !std::isfinite(half)) continue;
    Color tint = p.color;
    tint.a *= alpha;
    if (!(tint.a > 0)) continue;
    Source from;
    if (!ps.sprite.empty()) {
      if (!sprite_look(ps.sprite, p.size * scale, p.size * scale, SpriteStore::Fit::step, tint, from))
        continue;
    } else {
      from.tex = soft_dot(), from.serial = dot_serial_;
    }
    float rad = p.rotation * static_cast<float>(kPi / 180);
    float cs = std::cos(rad) * half, sn = std::sin(rad) * half;
    if (!std::isfinite(cs) || !std::isfinite(sn)) cs = half, sn = 0;
    Vec2 c = p.position;
    // Corners (-1,-1), (-1,1), (1,1), (1,-1) rotated about the centre. A particle is known by
    // its number, so those that die leave the others compared with themselves.
    add_quad({&ps, p.id},
             {Vec2(c.x - cs + sn, c.y - sn - cs), Vec2(c.x - cs - sn, c.y - sn + cs),
              Vec2(c.x + cs - sn, c.y + sn + cs), Vec2(c.x + cs + sn, c.y + sn - cs)},
             from, tint);
  }
}

void Renderer::add_wipe(const ScreenWipe& wipe) {
  float progress = wipe.progress();
  if (!(progress > 0)) return;
  const auto& cv = ui::canvas();
  Color col = wipe.color;
  if (progress >= 1) {
    add_quad({&wipe}, {Vec2(0, 0), Vec2(0, cv.height), Vec2(cv.width, cv.height), Vec2(cv.width, 0)},
             {}, col);
    return;
  }
  // The cover's opacity is sampled on a grid and shaded across each cell; wholly covered cells
  // of a row are joined into one fill, wholly clear ones are left out.
  constexpr int kCols = 48, kRows = 27;
  float cw = cv.width / kCols, ch = cv.height / kRows;
  std::array<float, (kCols + 1) * (kRows + 1)> a{};
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i <= kCols; ++i)
      a[static_cast<size_t>(j * (kCols + 1) + i)] = clamp01(
          wipe.coverage({static_cast<float>(i) * cw, static_cast<float>(j) * ch}));
  auto at = [&](int i, int j) { return a[static_cast<size_t>(j * (kCols + 1) + i)]; };
  auto with_alpha = [&](float k) { return Color(col.r, col.g, col.b, col.a * k); };
  auto cell = [](int i, int j) { return 1 + static_cast<size_t>(j * kCols + i); };
  for (int j = 0; j < kRows; ++j) {
    float y0 = static_cast<float>(j) * ch, y1 = static_cast<float>(j + 1) * ch;
    for (int i = 0; i < kCols;) {
      float bl = at(i, j), tl = at(i, j + 1), tr = at(i + 1, j + 1), br = at(i + 1, j);
      if (bl >= 1 && tl >= 1 && tr >= 1 && br >= 1) {
        int end = i + 1;
        while (end < kCols && at(end + 1, j) >= 1 && at(end + 1, j + 1) >= 1) ++end;
        float x0 = static_cast<float>(i) * cw, x1 = static_cast<float>(end) * cw;
        add_quad({&wipe, cell(i, j)}, {Vec2(x0, y0), Vec2(x0, y1), Vec2(x1, y1), Vec2(x1, y0)}, {}, col);
        i = end;
        continue;
      }
      if (bl > 0 || tl > 0 || tr > 0 || br > 0) {
        float x0 = static_cast<float>(i) * cw, x1 = static_cast<float>(i + 1) * cw;
        const Color corners[4] = {with_alpha(bl), with_alpha(tl), with_alpha(tr), with_alpha(br)};
        add_quad({&wipe, cell(i, j)}, {Vec2(x0, y0), Vec2(x0, y1), Vec2(x1, y1), Vec2(x1, y0)}, {},
                 col, nullptr, corners);
      }
      ++i;
    }
  }
}

size_t Renderer::label_bytes() const {
  size_t n = 0;
  for (auto& [t, l] : labels_) {
    if (l.texture) n += static_cast<size_t>(l.tex_w) * static_cast<size_t>(l.tex_h) * 4;
    n += l.coverage.size();
  }
  return n;
}

SDL_Texture* Renderer::label_texture(LabelTexture& l) {
  if (l.texture || l.coverage.empty()) return l.texture;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, l.tex_w, l.tex_h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  const Uint32 rgb = (static_cast<Uint32>(l.color.r) << 16) |
                     (static_cast<Uint32>(l.color.g) << 8) | l.color.b;
  for (int y = 0; y < l.tex_h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    const Uint8* c = l.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(l.tex_w);
    for (int x = 0; x < l.tex_w; ++x) row[x] = (static_cast<Uint32>(c[x]) << 24) | rgb;
  }
  l.texture = make_texture(r_, s);
  SDL_FreeSurface(s);
  if (l.texture) {
    SDL_SetTextureBlendMode(l.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(l.texture, SDL_ScaleModeLinear);
  }
  return l.texture;
}

void Renderer::drop_stale_labels() {
  for (auto it = labels_.begin(); it != labels_.end();) {
    if (frame_ - it->second.used > kLabelKeepFrames || it->second.owner.expired()) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = labels_.erase(it);
    } else {
      ++it;
    }
  }
}

int Renderer::push_clip(const Object& o) {
  auto cc = ui::canvas_corners(o);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto& c : cc) {
    Vec2 p = ui::canvas_to_screen(c);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  const auto& cv = ui::canvas();
  SDL_Rect r{0, 0, 0, 0};
  if (std::isfinite(x0 + x1 + y0 + y1)) {
    x0 = std::clamp(x0, 0.f, cv.screen_w), x1 = std::clamp(x1, 0.f, cv.screen_w);
    y0 = std::clamp(y0, 0.f, cv.screen_h), y1 = std::clamp(y1, 0.f, cv.screen_h);
    r.x = static_cast<int>(std::lround(x0));
    r.y = static_cast<int>(std::lround(y0));
    r.w = static_cast<int>(std::lround(x1)) - r.x;
    r.h = static_cast<int>(std::lround(y1)) - r.y;
  }
  if (!clip_stack_.empty()) {
    SDL_Rect out;
    if (!SDL_IntersectRect(&clips_[static_cast<size_t>(clip_stack_.back())], &r, &out))
      out = {0, 0, 0, 0};
    r = out;
  }
  clips_.push_back(r);
  clip_stack_.push_back(static_cast<int>(clips_.size()) - 1);
  return clip_stack_.back();
}


std::vector<SDL_Rect> Renderer::changed_regions(int out_w, int out_h) {
  auto clip_of = [](const std::vector<SDL_Rect>& clips, int i) {
    return i < 0 ? SDL_Rect{0, 0, -1, -1} : clips[static_cast<size_t>(i)];
  };
  auto same = [&](const Quad& a, const Quad& b) {
    if (a.from.tex != b.from.tex || a.from.serial != b.from.serial || a.upright != b.upright ||
        a.shaded != b.shaded)
      return false;
    if (a.shaded && std::memcmp(a.corner, b.corner, sizeof(a.corner)) != 0) return false;
    if (a.color.r != b.color.r || a.color.g != b.color.g || a.color.b != b.color.b ||
        a.color.a != b.color.a)
      return false;
    // An upright quad is drawn on whole pixels: where they are the same, so is what it draws.
    for (int i = 0; i < 4; ++i)
      if ((!a.upright && (a.p[i].x != b.p[i].x || a.p[i].y != b.p[i].y)) || a.uv[i] != b.uv[i])
        return false;
    if (a.upright && !same_rect(a.at, b.at)) return false;
    return same_rect(a.bounds, b.bounds) &&
           same_rect(clip_of(clips_, a.clip), clip_of(last_clips_, b.clip));
  };
  const SDL_Rect screen{0, 0, out_w, out_h};
  RectSet set;
  auto add = [&](const SDL_Rect& r) {
    SDL_Rect on;
    if (SDL_IntersectRect(&r, &screen, &on)) add_drawn(set, on);
  };
  const std::vector<Quad>& before = last_quads_;
  // Quads are matched by what they stand for, so one that comes or goes (a particle, a
  // popup) leaves the others compared with themselves. A quad whose place in the order
  // changed counts as changed: what it overlaps may now lie above or below it.
  // Most stand where they stood, one after the last matched: looked up by what they stand for
  // only when not (in the last frame's quads sorted by it).
  auto& was = last_index_;
  was.clear();
  auto order = [](const std::pair<QuadId, size_t>& a, const std::pair<QuadId, size_t>& b) {
    if (a.first.of != b.first.of) return std::less<const void*>()(a.first.of, b.first.of);
    if (a.first.part != b.first.part) return a.first.part < b.first.part;
    return a.second < b.second;
  };
  auto find = [&](const QuadId& id) -> size_t {
    if (was.empty() && !before.empty()) {
      for (size_t j = 0; j < before.size(); ++j) was.emplace_back(before[j].id, j);
      std::sort(was.begin(), was.end(), order);
    }
    auto it = std::lower_bound(was.begin(), was.end(), std::make_pair(id, size_t{0}), order);
    return it != was.end() && it->first == id ? it->second : before.size();
  };
  std::vector<bool>& matched = matched_;
  matched.assign(before.size(), false);
  // What changed: a quad's new place (at its index now) and its old one (at its index then),
  // either missing for a quad that came or went.
  constexpr size_t kNone = static_cast<size_t>(-1);
  auto& changes = changes_;
  changes.clear();
  auto& then = then_;  // each quad's index in the last frame, kNone for one that came
  then.assign(quads_.size(), kNone);
  size_t last = 0;
  bool any = false;
  for (size_t i = 0; i < quads_.size(); ++i) {
    Quad& q = quads_[i];
    const size_t next = any ? last + 1 : 0;
    const size_t j = next < before.size() && before[next].id == q.id ? next : find(q.id);
    if (j >= before.size() || matched[j]) {
      changes.push_back({q.bounds, {0, 0, 0, 0}, i, kNone});
      continue;
    }
    matched[j] = true;
    then[i] = j;
    const bool changed = !same(q, before[j]) || (any && j < last);
    q.still = changed ? 0 : std::min(before[j].still + 1, kStillFrames);
    if (changed) changes.push_back({q.bounds, before[j].bounds, i, j});
    last = j, any = true;
  }
  for (size_t j = 0; j < before.size(); ++j)
    if (!matched[j]) changes.push_back({{0, 0, 0, 0}, before[j].bounds, kNone, j});
  // A change beneath an opaque fill or copy that is the same in both frames and covers its
  // place wholly (a card over drifting particles) shows nowhere: the pixels there are those of
  // the cover and what lies above it, which show their own changes.
  auto& covers = still_covers_;
  covers.clear();
  for (size_t i = 0; i < quads_.size(); ++i) {
    const Quad& q = quads_[i];
    if (q.still > 0 && hides_its_rect(q) && q.at.w > 0 && q.at.h > 0) covers.push_back(i);
  }
  auto hidden = [&](const SDL_Rect& r, size_t now, size_t was) {
    SDL_Rect on;
    if (!SDL_IntersectRect(&r, &screen, &on)) return true;  // off the target
    for (size_t k = covers.size(); k-- > 0;) {
      const size_t c = covers[k];
      if (now != kNone && c <= now) return false;  // the rest lie beneath it now
      if ((was == kNone || then[c] > was) && Renderer::covers(quads_[c], on)) return true;
    }
    return false;
  };
  for (const Change& c : changes) {
    const bool now_shows = c.now != kNone && !hidden(c.at, c.now, c.was);
    const bool was_shows = c.was != kNone && !hidden(c.was_at, c.now, c.was);
    if (now_shows && was_shows) {
      // Its old and new places, as one where they lie close (a mover's usually do).
      const SDL_Rect u = join(c.at, c.was_at);
      if (area(u) <= area(c.at) + area(c.was_at)) add(u);
      else add(c.at), add(c.was_at);
    } else if (now_shows) {
      add(c.at);
    } else if (was_shows) {
      add(c.was_at);
    }
  }
  return std::move(set.rects);
}

namespace {
// An opaque plain fill of its whole rect, unclipped.
template <class Q>
bool plain_fill(const Q& q) {
  return q.upright && !q.from.textured() && !q.label && !q.shaded && q.color.a == 255 && q.clip < 0;
}

// Whether the region shows one colour, and which: the topmost quad reaching into it is an
// opaque plain fill over all of it. Only fills with a few quads above them are looked at.
template <class Q>
bool one_fill(const std::vector<Q>& quads, const SDL_Rect& region, SDL_Color& color) {
  constexpr size_t kMostAbove = 64;
  for (size_t k = quads.size(), above = 0; k-- > 0 && above <= kMostAbove; ++above) {
    const Q& q = quads[k];
    if (!overlap(q.bounds, region)) continue;
    const SDL_Rect& at = q.at;
    if (!plain_fill(q) || at.x > region.x || at.y > region.y || at.x + at.w < region.x + region.w ||
        at.y + at.h < region.y + region.h)
      return false;
    color = q.color;
    return true;
  }
  return false;
}
}  // namespace

void Renderer::drop_unchanged_fills(std::vector<SDL_Rect>& regions) const {
  // Only a frame that lists such a fill has a region showing one (most list none: a screen
  // drawn over a picture).
  if (std::none_of(quads_.begin(), quads_.end(), [](const Quad& q) { return plain_fill(q); }))
    return;
  std::vector<SDL_Rect> kept, parts;
  kept.reserve(regions.size());
  SDL_Color now{};
  for (const SDL_Rect& r : regions) {
    parts.clear();
    if (one_fill(quads_, r, now) && filled_before(r, now, parts))
      kept.insert(kept.end(), parts.begin(), parts.end());
    else kept.push_back(r);
  }
  regions.swap(kept);
}

bool Renderer::filled_before(const SDL_Rect& region, SDL_Color c, std::vector<SDL_Rect>& out) const {
  // The parts of the region not settled yet, cut as the last frame's quads are gone through
  // from the top down: an opaque plain fill of the colour settles what it fills as the same;
  // anything else makes what it can reach (and a pixel about it) differ. Black lay beneath.
  constexpr size_t kMostParts = 256;
  std::vector<SDL_Rect> open{region}, next;
  auto settle = [&](const SDL_Rect& cut, bool differs) {
    next.clear();
    for (const SDL_Rect& o : open) {
      SDL_Rect in;
      if (!SDL_IntersectRect(&o, &cut, &in)) {
        next.push_back(o);
        continue;
      }
      if (differs) out.push_back(in);
      if (in.y > o.y) next.push_back({o.x, o.y, o.w, in.y - o.y});
      if (in.y + in.h < o.y + o.h) next.push_back({o.x, in.y + in.h, o.w, o.y + o.h - in.y - in.h});
      if (in.x > o.x) next.push_back({o.x, in.y, in.x - o.x, in.h});
      if (in.x + in.w < o.x + o.w)
        next.push_back({in.x + in.w, in.y, o.x + o.w - in.x - in.w, in.h});
    }
    open.swap(next);
  };
  for (size_t k = last_quads_.size(); k-- > 0 && !open.empty();) {
    const Quad& q = last_quads_[k];
    if (!overlap(q.bounds, region)) continue;
    const bool same = q.upright && !q.from.textured() && !q.label && !q.shaded && q.clip < 0 &&
                      std::memcmp(&q.color, &c, sizeof c) == 0 && c.a == 255;
    const SDL_Rect& b = q.bounds;
    settle(same ? q.at : SDL_Rect{b.x - 1, b.y - 1, b.w + 2, b.h + 2}, !same);
    if (open.size() + out.size() > kMostParts) return false;
  }
  if (c.r != 0 || c.g != 0 || c.b != 0) out.insert(out.end(), open.begin(), open.end());
  return true;
}

bool Renderer::covers(const Quad& q, const SDL_Rect& region) {
  if (!q.upright && q.inside.w <= 0) return false;
  if (q.upright && !hides_its_rect(q)) return false;
  const SDL_Rect& at = q.upright ? q.at : q.inside;
  return at.w > 0 && at.h > 0 && at.x <= region.x && at.y <= region.y &&
         at.x + at.w >= region.x + region.w && at.y + at.h >= region.y + region.h;
}

void Renderer::turned_cover(Quad& q) {
  q.inside = {0, 0, 0, 0};
  SDL_Rect src;
  if (q.upright || q.shaded || q.label || !q.from.sprite || q.color.a != 255 || !parallelogram(q) ||
      !source_rect(q, src))
    return;
  const Pixels px = pixels(q);
  if (!px.px) return;
  Inset& in = insets_[px.px];
  if (in.used == 0 || in.serial != q.from.serial || !same_rect(in.src, src))
    in.serial = q.from.serial, in.src = src, in.inset = opaque_inset(px, src);
  in.used = frame_;
  if (in.inset < 0) return;
  // The parallelogram's points where blend_turned() samples four opaque texels at full
  // coverage, in source texels from its top-left corner (u across, v down): a texel more than
  // the inset inside the source, and more than half a screen pixel inside its edges.
  const SDL_FPoint* p = q.p;  // bottom-left, top-left, top-right, bottom-right
  const float ux = p[2].x - p[1].x, uy = p[2].y - p[1].y, vx = p[0].x - p[1].x, vy = p[0].y - p[1].y;
  const float det = ux * vy - uy * vx;
  if (!(std::fabs(det) > 1.f)) return;
  const float sw = static_cast<float>(src.w), sh = static_cast<float>(src.h);
  const float edge_u = std::max(1.f, 0.5f * sw / std::hypot(ux, uy) + 0.125f);
  const float edge_v = std::max(1.f, 0.5f * sh / std::hypot(vx, vy) + 0.125f);
  const float inset = static_cast<float>(in.inset) + 1;
  const float u0 = std::max(inset, edge_u), u1 = sw - u0, v0 = std::max(inset, edge_v), v1 = sh - v0;
  if (!(u0 < u1) || !(v0 < v1)) return;
  auto at = [&](float u, float v) {
    return SDL_FPoint{p[1].x + ux * u / sw + vx * v / sh, p[1].y + uy * u / sw + vy * v / sh};
  };
  const SDL_FPoint c[4] = {at(u0, v0), at(u1, v0), at(u0, v1), at(u1, v1)};
  float xs[4], ys[4];
  for (int i = 0; i < 4; ++i) xs[i] = c[i].x, ys[i] = c[i].y;
  std::sort(xs, xs + 4), std::sort(ys, ys + 4);
  // The upright box between the middle corners, a pixel in from each side, holds only such
  // points when its corners do (the parallelogram is convex).
  const int x0 = static_cast<int>(std::ceil(xs[1])) + 1, x1 = static_cast<int>(std::floor(xs[2])) - 1;
  const int y0 = static_cast<int>(std::ceil(ys[1])) + 1, y1 = static_cast<int>(std::floor(ys[2])) - 1;
  if (x1 - x0 < 8 || y1 - y0 < 8) return;
  for (float x : {static_cast<float>(x0) + 0.5f, static_cast<float>(x1) - 0.5f})
    for (float y : {static_cast<float>(y0) + 0.5f, static_cast<float>(y1) - 0.5f}) {
      const float dx = x - p[1].x, dy = y - p[1].y;
      const float u = (dx * vy - dy * vx) / det * sw, v = (ux * dy - uy * dx) / det * sh;
      if (!(u >= u0 && u <= u1 && v >= v0 && v <= v1)) return;
    }
  SDL_Rect box{x0, y0, x1 - x0, y1 - y0};
  if (q.clip >= 0 && !SDL_IntersectRect(&box, &clips_[static_cast<size_t>(q.clip)], &box)) return;
  q.inside = box;
}

void Renderer::execute(const SDL_Rect& region, bool whole, Pass& pass) {
  // Drawing starts at the last opaque fill or copy over the whole region (nothing before it
  // shows); black first when there is none.
  size_t first = 0;
  bool covered = false;
  for (size_t k = cover_candidates_.size(); k-- > 0 && !covered;) {
    const size_t i = cover_candidates_[k];
    if (overlap(bounds_[i], region) && covers(quads_[i], region)) first = i, covered = true;
  }
  // A turned copy's opaque part over much of the region (a swinging card): that part is drawn
  // from the copy on, the rest of the region around it as usual.
  for (size_t k = cover_candidates_.size(); k-- > 0 && !whole;) {
    const Quad& q = quads_[cover_candidates_[k]];
    SDL_Rect in;
    if (cover_candidates_[k] <= first) break;  // those beneath the cover draw nothing here
    if (q.upright || !SDL_IntersectRect(&q.inside, &region, &in) || area(in) < kTurnedCoverPixels)
      continue;
    const int right = region.x + region.w, bottom = region.y + region.h;
    const SDL_Rect parts[5] = {in,
                               {region.x, region.y, region.w, in.y - region.y},
                               {region.x, in.y + in.h, region.w, bottom - in.y - in.h},
                               {region.x, in.y, in.x - region.x, in.h},
                               {in.x + in.w, in.y, right - in.x - in.w, in.h}};
    for (const SDL_Rect& part : parts)
      if (part.w > 0 && part.h > 0 && !pass.failed) execute(part, false, pass);
    return;
  }
  // The still layers are laid over in one step where they reach into the region (a cover among
  // them is in their pixels, so they start there).
  bool clear = false;  // the still layers' pixels in the region are all clear
  const bool still = run_.on && first < run_.end && overlap(run_.bounds, region) &&
                     still_ready(region, pass, clear);
  if (still && first > run_.first) first = run_.first;
  // A band drawn beside others sets no clip on the renderer: only its own drawing keeps to it.
  auto clip_to = [&](const SDL_Rect* c) {
    if (!pass.beside) SDL_RenderSetClipRect(r_, c);
    pass.clip = c ? *c : region;
  };
  clip_to(whole ? nullptr : &region);
  if (!covered) fill_opaque(region, SDL_Color{0, 0, 0, 255}, pass);
  int current = -2;     // clip index set on the renderer (-1: the region only)
  bool hidden = false;  // the current clip and the region do not meet
  // The quads to walk: those of the region's cells where the frame has them listed so (their
  // bounds meet the region's cells; none of the others reaches into it).
  const Meeting meeting = whole ? Meeting{} : quads_meeting(region, pass);
  const unsigned* pick = meeting.begin;
  if (!meeting.all)
    pick = std::lower_bound(meeting.begin, meeting.end, static_cast<unsigned>(first));
  for (size_t i = meeting.all ? first : 0; !pass.failed; ++i) {
    if (!meeting.all) {
      if (pick == meeting.end) break;
      i = *pick++;
    } else if (i >= quads_.size()) {
      break;
    }
    if (i >= run_.first && i < run_.end && run_.on && !whole && !overlap(run_.bounds, region)) {
      i = run_.end - 1;  // none of the still layers reaches into the region
      if (!meeting.all) pick = std::lower_bound(pick, meeting.end, static_cast<unsigned>(run_.end));
      continue;
    }
    if (still && i >= run_.first && i < run_.end) {
      // Where none of the run's quads meets the region's cells, its pixels there are clear.
      SDL_Rect part;
      if (clear) {
        ++pass.cached;  // nothing of them shows there
      } else if (SDL_IntersectRect(&region, &run_.bounds, &part) && direct(pass) && lay_still_over(part))
        ++pass.drawn, ++pass.cached;
      i = run_.end - 1;
      if (!meeting.all) pick = std::lower_bound(pick, meeting.end, static_cast<unsigned>(run_.end));
      continue;
    }
    if (!whole && !overlap(bounds_[i], region)) continue;
    const Quad& q = quads_[i];
    if (q.clip != current) {
      current = q.clip;
      hidden = false;
      if (q.clip < 0) {
        clip_to(whole ? nullptr : &region);
      } else {
        SDL_Rect c = clips_[static_cast<size_t>(q.clip)];
        if (!whole && !SDL_IntersectRect(&c, &region, &c)) hidden = true;
        else clip_to(&c);
      }
    }
    if (hidden) continue;
    draw(q, pass);
    ++pass.drawn;
  }
  if (!pass.beside) SDL_RenderSetClipRect(r_, nullptr);
}

namespace {
// The still layers' pixels are kept tile by tile, each tile's rows one after another in a page
// of its own, mapped by the system as it is first composed and handed back when the run
// changes: only the tiles where moving things meet the run take memory (a tile alone in its
// rows of a whole-screen surface would map a page in each of them).
constexpr int kStillTileBytes = kStillTile * kStillTile * 4;

Uint8* map_still_tiles(size_t bytes) {
#if defined(__unix__)
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
#if defined(MADV_NOHUGEPAGE)
  // Pages of the system's small size: a huge one would map hundreds of tiles at the first.
  madvise(p, bytes, MADV_NOHUGEPAGE);
#endif
  return static_cast<Uint8*>(p);
#else
  return static_cast<Uint8*>(std::calloc(bytes, 1));
#endif
}

void unmap_still_tiles(Uint8* p, size_t bytes) {
#if defined(__unix__)
  munmap(p, bytes);
#else
  (void)bytes;
  std::free(p);
#endif
}
}  // namespace

Uint8* Renderer::still_tile(int tx, int ty) const {
  return still_px_ + (static_cast<size_t>(ty) * static_cast<size_t>(tiles_x_) + static_cast<size_t>(tx)) *
                         kStillTileBytes;
}

bool Renderer::lay_still_over(const SDL_Rect& part) {
  const int tx0 = part.x / kStillTile, tx1 = (part.x + part.w - 1) / kStillTile;
  const int ty0 = part.y / kStillTile, ty1 = (part.y + part.h - 1) / kStillTile;
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) {
      if (still_tiles_[static_cast<size_t>(ty * tiles_x_ + tx)] != kTileInked) continue;
      const SDL_Rect tile{tx * kStillTile, ty * kStillTile, kStillTile, kStillTile};
      SDL_Rect at;
      if (!SDL_IntersectRect(&tile, &part, &at)) continue;
      const Pixels px{still_tile(tx, ty), kStillTile * 4, kStillTile, kStillTile};
      if (!blend_premultiplied(target_now_, at, px, {at.x - tile.x, at.y - tile.y, at.w, at.h},
                               {at.x, at.y}))
        return false;
    }
  return true;
}

void Renderer::drop_still() {
  forget_still();
  if (still_) SDL_FreeSurface(still_);
  if (still_px_) unmap_still_tiles(still_px_, still_tiles_.size() * kStillTileBytes);
  still_ = nullptr;
  still_px_ = nullptr;
  still_tiles_.clear();
}

void Renderer::forget_still() {
#if defined(__unix__)
  if (still_ &&
      std::any_of(still_tiles_.begin(), still_tiles_.end(), [](unsigned char t) { return t; }))
    madvise(still_px_, still_tiles_.size() * kStillTileBytes, MADV_DONTNEED);
#endif
  std::fill(still_tiles_.begin(), still_tiles_.end(), 0);
  run_.ids.clear();
  run_.broken = false;
}

bool Renderer::still_run_at(size_t first) const {
  if (run_.ids.empty() || first + run_.ids.size() > quads_.size()) return false;
  for (size_t i = 0; i < run_.ids.size(); ++i)
    if (!(quads_[first + i].id == run_.ids[i]) || quads_[first + i].still < kStillFrames)
      return false;
  return true;
}

void Renderer::choose_still_run(int out_w, int out_h) {
  // The longest run of still quads above the first that is not: below it nothing moves, so the
  // quads there are drawn as they are; a run of one saves nothing. The run kept from the
  // frames before stays while its quads are all there, in order and still, unless it has grown
  // into a longer still run holding it (the rest of a card that came to rest after part of it):
  // another longer run that has formed meanwhile does not replace it, as a quad that changes now
  // and then beside it would have its pixels composed again each time.
  size_t first = 0, end = 0, at = 0;
  while (at < quads_.size() && quads_[at].still >= kStillFrames) ++at;
  while (at < quads_.size()) {
    while (at < quads_.size() && quads_[at].still < kStillFrames) ++at;
    const size_t from = at;
    while (at < quads_.size() && quads_[at].still >= kStillFrames) ++at;
    if (at - from > end - first) first = from, end = at;
  }
  size_t kept = 0;
  while (kept < quads_.size() && !run_.ids.empty() && !(quads_[kept].id == run_.ids.front()))
    ++kept;
  bool same = still_run_at(kept);
  if (same && !(first <= kept && kept + run_.ids.size() <= end && end - first > run_.ids.size())) {
    first = kept, end = kept + run_.ids.size();
  } else {
    same = false;
    if (end - first < 2) return;
  }
  if (still_ && (still_->w != out_w || still_->h != out_h)) drop_still();
  if (!same) {
    forget_still();
    for (size_t i = first; i < end; ++i) run_.ids.push_back(quads_[i].id);
  }
  if (run_.broken) return;
  if (!still_) {
    tiles_x_ = (out_w + kStillTile - 1) / kStillTile;
    const size_t tiles = static_cast<size_t>(tiles_x_) *
                         static_cast<size_t>((out_h + kStillTile - 1) / kStillTile);
    still_px_ = map_still_tiles(tiles * kStillTileBytes);
    // What the quads are drawn into, a tile at a time (compose_still() points it at the tile).
    still_ = still_px_ ? SDL_CreateRGBSurfaceWithFormatFrom(still_px_, out_w, out_h, 32, out_w * 4,
                                                            SDL_PIXELFORMAT_ARGB8888)
                       : nullptr;
    if (!still_) {
      if (still_px_) unmap_still_tiles(still_px_, tiles * kStillTileBytes);
      still_px_ = nullptr;
      return;
    }
    still_tiles_.assign(tiles, 0);
  }
  run_.first = first, run_.end = end, run_.on = true;
  run_.bounds = {0, 0, 0, 0};
  for (size_t i = first; i < end; ++i)
    if (bounds_[i].w > 0 && bounds_[i].h > 0)
      run_.bounds = run_.bounds.w > 0 ? join(run_.bounds, bounds_[i]) : bounds_[i];
  const SDL_Rect screen{0, 0, out_w, out_h};
  if (!SDL_IntersectRect(&run_.bounds, &screen, &run_.bounds)) run_.on = false;
  run_.work_left = kStillWorkPerFrame;
}

bool Renderer::still_ready(const SDL_Rect& region, const Pass& pass, bool& clear) {
  SDL_Rect part;
  clear = true;
  if (!SDL_IntersectRect(&region, &run_.bounds, &part)) return true;
  const int tx0 = part.x / kStillTile, tx1 = (part.x + part.w - 1) / kStillTile;
  const int ty0 = part.y / kStillTile, ty1 = (part.y + part.h - 1) / kStillTile;
  int missing = 0;
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) {
      const unsigned char t = still_tiles_[static_cast<size_t>(ty * tiles_x_ + tx)];
      missing += t == kTileMissing;
      clear = clear && t == kTileClear;
    }
  // Bands beside others only read the tiles: they are composed on the drawing thread alone.
  if (missing == 0) return true;
  if (pass.beside) return false;
  for (int ty = ty0; ty <= ty1 && run_.on; ++ty)
    for (int tx = tx0; tx <= tx1 && run_.on; ++tx) {
      unsigned char& done = still_tiles_[static_cast<size_t>(ty * tiles_x_ + tx)];
      if (done != kTileMissing) continue;
      if (run_.work_left <= 0) return false;  // the rest in later frames
      int quads = 0;
      bool inked = false;
      if (compose_still({tx * kStillTile, ty * kStillTile, kStillTile, kStillTile}, quads, inked))
        done = inked ? kTileInked : kTileClear, clear = clear && !inked;
      else run_.on = false, run_.broken = true;  // drawn as usual until the run changes
      run_.work_left -= std::max(quads, 1);
      --missing;
    }
  return run_.on && missing == 0;
}

bool Renderer::compose_still(const SDL_Rect& tile_rect, int& quads, bool& inked) {
  const SDL_Rect all{0, 0, still_->w, still_->h};
  SDL_Rect tile;
  inked = false;
  if (!SDL_IntersectRect(&tile_rect, &all, &tile)) return true;
  // The target's pixels are the tile's page, its rows kStillTile pixels apart: a point of the
  // tile lands where its row and column in the tile say. The drawing keeps to the tile (its
  // clip), so nothing lands outside the page.
  const int tx = tile.x / kStillTile, ty = tile.y / kStillTile;
  Uint8* page = still_tile(tx, ty);
  std::memset(page, 0, kStillTileBytes);
  still_->pitch = kStillTile * 4;
  still_->pixels = page - static_cast<ptrdiff_t>(tile_rect.y) * still_->pitch -
                   static_cast<ptrdiff_t>(tile_rect.x) * 4;
  // The run's quads blended over clear pixels by the drawing straight into pixels that bands
  // beside others use (a quad that would need SDL's renderer fails the pass, and the run).
  SDL_Surface* target = std::exchange(target_now_, still_);
  Pass pass;
  pass.beside = true;
  for (size_t i = run_.first; i < run_.end && !pass.failed; ++i) {
    if (!overlap(bounds_[i], tile)) continue;
    const Quad& q = quads_[i];
    pass.clip = tile;
    if (q.clip >= 0 && !SDL_IntersectRect(&clips_[static_cast<size_t>(q.clip)], &tile, &pass.clip))
      continue;
    draw(q, pass);
    ++quads;
  }
  target_now_ = target;
  // Whether any of the tile's pixels holds some of them (a clear tile is not laid over).
  const auto* px = reinterpret_cast<const Uint32*>(page);
  inked = quads > 0 && std::any_of(px, px + kStillTile * kStillTile, [](Uint32 p) { return p != 0; });
  return !pass.failed;
}

bool Renderer::draw_scaled(const Quad& q, const Pixels& px, const SDL_Rect& src, const SDL_Rect& at,
                           Pass& pass) {
  if (static_cast<long>(at.w) * at.h > kScaledPixels || !px.px)
    return blend_scaled(target_now_, pass.clip, px, src, at, q.color);
  const ScaledKey key{px.px, q.from.serial, src, at.w, at.h};
  // Bands beside others only read the kept ones: they are made and noted on the drawing thread
  // alone.
  Scaled* found = find_scaled(q, key, !pass.beside);
  if (!found && !pass.beside && scaled_.size() < kScaledMost) {
    Scaled made;
    made.px.resize(static_cast<size_t>(at.w) * static_cast<size_t>(at.h));
    if (scale_pixels(px, src, at.w, at.h, made.px.data())) {
      found = &scaled_.emplace(key, std::move(made)).first->second;
      find_scaled(q, key, true);
    }
  }
  if (!found) return blend_scaled(target_now_, pass.clip, px, src, at, q.color);
  if (!pass.beside) found->used = frame_;
  const Pixels kept{found->px.data(), at.w * 4, at.w, at.h};
  return blend_copy(target_now_, pass.clip, kept, {0, 0, at.w, at.h}, {at.x, at.y}, q.color, true);
}

Renderer::Scaled* Renderer::find_scaled(const Quad& q, const ScaledKey& key, bool note) {
  const size_t i = &q >= quads_.data() && &q < quads_.data() + quads_.size()
                       ? static_cast<size_t>(&q - quads_.data())
                       : quads_.size();
  ScaledSeen* seen = i < scaled_seen_.size() ? &scaled_seen_[i] : nullptr;
  if (seen && seen->gone == scaled_gone_)
    for (size_t k = 0; k < seen->kept.size(); ++k)
      if (seen->kept[k] && seen->key[k] == key) return seen->kept[k];
  auto it = scaled_.find(key);
  if (it == scaled_.end()) return nullptr;
  if (note && seen) {
    if (seen->gone != scaled_gone_) *seen = ScaledSeen{}, seen->gone = scaled_gone_;
    seen->key[1] = seen->key[0], seen->kept[1] = seen->kept[0];
    seen->key[0] = key, seen->kept[0] = &it->second;
  }
  return &it->second;
}

void Renderer::drop_stale_scaled() {
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    if (frame_ - it->second.used > kScaledKeepFrames) it = scaled_.erase(it), ++scaled_gone_;
    else ++it;
  }
  for (auto it = insets_.begin(); it != insets_.end();) {
    if (frame_ - it->second.used > kScaledKeepFrames) it = insets_.erase(it);
    else ++it;
  }
}

bool Renderer::through_sdl(Pass& pass) {
  if (pass.beside) pass.failed = true;
  return !pass.beside;
}

void Renderer::fill_opaque(const SDL_Rect& r, SDL_Color c, Pass& pass) {
  if (pass.beside) {
    // The value SDL's own fill would write (the target's format, alpha included).
    SDL_Rect d;
    if (!SDL_IntersectRect(&r, &pass.clip, &d)) return;
    const Uint32 value = SDL_MapRGBA(target_now_->format, c.r, c.g, c.b, c.a);
    fill(static_cast<Uint32*>(target_now_->pixels), target_now_->w, target_now_->h,
         static_cast<size_t>(target_now_->pitch) / 4, d, value);
    return;
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(r_, &r);
}

// A textured parallelogram is blended straight into the target (turned, mirrored or sheared),
// where SDL would rasterise its mesh through a buffer of its whole box. Else one that is only
// turned (no skew, no mirror) is drawn as a turned copy: SDL's software path takes a
// four-corner mesh that lines up with the axes for a plain copy and loses a quarter turn of
// the texture.
bool Renderer::parallelogram(const Quad& q) {
  const SDL_FPoint* p = q.p;
  const float ux = p[2].x - p[1].x, uy = p[2].y - p[1].y;
  const float vx = p[0].x - p[1].x, vy = p[0].y - p[1].y;
  if (!(ux * ux + uy * uy > 0) || !(vx * vx + vy * vy > 0)) return false;
  return std::fabs(p[3].x - (p[2].x + vx)) <= 0.01f && std::fabs(p[3].y - (p[2].y + vy)) <= 0.01f;
}

bool Renderer::draw_turned(const Quad& q, Pass& pass) {
  const SDL_FPoint* p = q.p;  // bottom-left, top-left, top-right, bottom-right on screen
  const float ux = p[2].x - p[1].x, uy = p[2].y - p[1].y;  // along the top edge
  const float vx = p[0].x - p[1].x, vy = p[0].y - p[1].y;  // down the left edge
  const float w = std::sqrt(ux * ux + uy * uy), h = std::sqrt(vx * vx + vy * vy);
  if (!parallelogram(q)) return false;
  SDL_Rect src;
  if (!source_rect(q, src)) return false;
  if (direct(pass) && blend_turned(target_now_, pass.clip, pixels(q), src, p[1], p[2], p[0], q.color)) {
    ++pass.direct;
    return true;
  }
  if (!through_sdl(pass)) return true;  // failed: the band is drawn again alone
  const float cross = ux * vy - uy * vx, dot = ux * vx + uy * vy;
  if (cross <= 0 || std::fabs(dot) > 1e-3f * w * h) return false;
  SDL_Texture* tex = texture(q);
  if (!tex) return false;
  const float cx = (p[0].x + p[2].x) * 0.5f, cy = (p[0].y + p[2].y) * 0.5f;
  const SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
  const double angle = std::atan2(uy, ux) * 180.0 / kPi;
  SDL_SetTextureColorMod(tex, q.color.r, q.color.g, q.color.b);
  SDL_SetTextureAlphaMod(tex, q.color.a);
  return SDL_RenderCopyExF(r_, tex, &src, &dst, angle, nullptr, SDL_FLIP_NONE) == 0;
}

Pixels Renderer::pixels(const Quad& q) {
  if (q.from.sprite && q.from.sprite->pixels) return pixels_of(q.from.sprite->pixels);
  return pixels_of(q.from.tex ? q.from.tex : q.from.sprite ? q.from.sprite->texture : nullptr);
}

SDL_Texture* Renderer::texture(const Quad& q) {
  return q.from.tex ? q.from.tex : q.from.sprite ? sprites_.texture(*q.from.sprite) : nullptr;
}

bool Renderer::source_rect(const Quad& q, SDL_Rect& src) {
  int tw = 0, th = 0;
  if (q.label) tw = q.label->tex_w, th = q.label->tex_h;
  else if (q.from.sprite) tw = q.from.sprite->part.w, th = q.from.sprite->part.h;
  else if (SDL_QueryTexture(q.from.tex, nullptr, nullptr, &tw, &th) != 0) return false;
  src = {round_px(q.uv[0] * static_cast<float>(tw)), round_px(q.uv[1] * static_cast<float>(th)), 0, 0};
  src.w = round_px(q.uv[2] * static_cast<float>(tw)) - src.x;
  src.h = round_px(q.uv[3] * static_cast<float>(th)) - src.y;
  return src.w > 0 && src.h > 0;
}

bool Renderer::direct(const Pass& pass) {
  if (!target_now_) return false;
  if (!pass.beside) SDL_RenderFlush(r_);  // what SDL still holds goes first (bands: done before)
  return true;
}

bool Renderer::copy_rects(const Quad& q, SDL_Rect& src, SDL_Rect& at) {
  if (!source_rect(q, src)) return false;
  // On whole pixels; a raster within a pixel of the drawn size is copied 1:1.
  at = {round_px(q.p[1].x), round_px(q.p[1].y), 0, 0};
  at.w = round_px(q.p[2].x) - at.x;
  at.h = round_px(q.p[0].y) - at.y;
  if (std::abs(at.w - src.w) <= 1) at.w = src.w;
  if (std::abs(at.h - src.h) <= 1) at.h = src.h;
  return src.w > 0 && src.h > 0 && at.w > 0 && at.h > 0;
}

// A label kept as coverage: an upright 1:1 copy is blended from it straight into the target;
// anything else draws its ARGB texture, made for it now, as any other label's.
void Renderer::draw_label(const Quad& q, Pass& pass) {
  LabelTexture& l = *q.label;
  if (q.upright) {
    const SDL_Rect &src = q.src, &at = q.at;
    if (at.w <= 0) return;
    if (at.w == src.w && at.h == src.h && direct(pass) &&
        blend_coverage(target_now_, pass.clip, l.coverage.data(), l.tex_w, l.tex_h, l.tex_w, src,
                       {at.x, at.y}, l.color, q.color)) {
      ++pass.direct;
      return;
    }
  }
  if (!l.texture && !through_sdl(pass)) return;  // made on the drawing thread alone
  Quad argb = q;
  argb.label = nullptr;
  argb.from.tex = label_texture(l);
  if (argb.from.tex) draw(argb, pass);
}

void Renderer::place(Quad& q) const {
  q.at = q.src = {0, 0, 0, 0};
  if (!q.upright) return;
  if (q.from.textured() || q.label) {
    if (!copy_rects(q, q.src, q.at)) q.at = q.src = {0, 0, 0, 0};
  } else {
    // Whole pixels as SDL's own fill takes them.
    const float x = q.p[1].x, y = q.p[1].y, w = q.p[2].x - x, h = q.p[0].y - y;
    q.at = {static_cast<int>(x), static_cast<int>(y), std::max(static_cast<int>(w), 1),
            std::max(static_cast<int>(h), 1)};
  }
  SDL_Rect b = q.at;
  if (q.clip >= 0 && !SDL_IntersectRect(&q.at, &clips_[static_cast<size_t>(q.clip)], &b))
    b = {0, 0, 0, 0};
  q.bounds = b;
}

void Renderer::draw(const Quad& q, Pass& pass) {
  if (q.label) {
    draw_label(q, pass);
    return;
  }
  if (q.upright) {
    if (!q.from.textured()) {
      const SDL_Rect& r = q.at;
      if (q.color.a < 255 && direct(pass) && blend_fill(target_now_, pass.clip, r, q.color)) {
        ++pass.direct;
        return;
      }
      if (q.color.a == 255) {
        fill_opaque(r, q.color, pass);
        pass.direct += pass.beside;
        return;
      }
      if (!through_sdl(pass)) return;
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r_, q.color.r, q.color.g, q.color.b, q.color.a);
      SDL_RenderFillRect(r_, &r);
      return;
    }
    const SDL_Rect &src = q.src, &at = q.at;
    if (at.w <= 0) return;
    const bool one_to_one = at.w == src.w && at.h == src.h;
    if (direct(pass)) {
      const Pixels px = pixels(q);
      // Scaled (a raster standing in while the one of this size is made): filtered straight
      // into the target, where SDL would first scale it into a buffer of the drawn size.
      if (one_to_one ? blend_copy(target_now_, pass.clip, px, src, {at.x, at.y}, q.color, !q.opaque)
                     : draw_scaled(q, px, src, at, pass)) {
        ++pass.direct;
        return;
      }
    }
    if (!through_sdl(pass)) return;
    SDL_Texture* tex = texture(q);
    if (!tex) return;
    SDL_SetTextureBlendMode(tex, q.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, q.color.r, q.color.g, q.color.b);
    SDL_SetTextureAlphaMod(tex, q.color.a);
    SDL_RenderCopy(r_, tex, &src, &at);
    return;
  }
  if (q.from.textured() && draw_turned(q, pass)) return;
  const SDL_FPoint* p = q.p;
  if (!q.from.textured() && q.shaded && p[0].x == p[1].x && p[2].x == p[3].x && p[1].y == p[2].y &&
      p[0].y == p[3].y && p[1].x < p[2].x && p[1].y < p[0].y && direct(pass) &&
      blend_shaded(target_now_, pass.clip, {p[1].x, p[1].y, p[2].x - p[1].x, p[0].y - p[1].y}, q.corner)) {
    ++pass.direct;  // a shaded rectangle (the cells of a wipe's edge)
    return;
  }
  // A plain parallelogram (a turned bar, a swinging string): white pixels drawn turned with
  // its tint, its edges soft.
  static const Uint32 kWhite[4 * 4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                       0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                       0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                       0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  if (!q.from.textured() && !q.shaded && parallelogram(q) && direct(pass) &&
      blend_turned(target_now_, pass.clip, {kWhite, 16, 4, 4}, {0, 0, 4, 4}, p[1], p[2], p[0], q.color)) {
    ++pass.direct;
    return;
  }
  if (!through_sdl(pass)) return;
  SDL_Texture* tex = texture(q);
  if (q.from.textured() && !tex) return;
  SDL_Vertex v[4];
  // Texture v grows downward: bottom corners take v1.
  const float tu[4] = {q.uv[0], q.uv[0], q.uv[2], q.uv[2]};
  const float tv[4] = {q.uv[3], q.uv[1], q.uv[1], q.uv[3]};
  bool opaque = true;
  for (int i = 0; i < 4; ++i) {
    v[i].position = q.p[i];
    v[i].color = q.shaded ? q.corner[i] : q.color;
    v[i].tex_coord = {tu[i], tv[i]};
    opaque = opaque && v[i].color.a == 255;
  }
  if (tex) {
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  } else {
    SDL_SetRenderDrawBlendMode(r_, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  }
  static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, tex, v, 4, kIdx, 6);
}

}  // namespace engine::sdl
