#include "engine/backend/sdl/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__unix__)
#include <sys/mman.h>
#endif

#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/rects.h"
#include "engine/object/world.h"
#include "engine/ui/ui.h"

namespace engine::sdl {

namespace {
constexpr double kPi = 3.14159265358979323846;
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

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, std::filesystem::path art_dir, std::filesystem::path cache_dir)
    : r_(nullptr), sprites_(nullptr, std::move(art_dir), std::move(cache_dir)), scene_(sprites_, labels_) {
  attach(renderer);
}

void Renderer::attach(SDL_Renderer* renderer) {
  r_ = renderer;
  sprites_.attach(renderer);
  SDL_RendererInfo info{};
  software_ = retained_ = r_ && SDL_GetRendererInfo(r_, &info) == 0 &&
                          (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  labels_.attach(renderer, software_);
  scene_.attach(renderer);
  full_ = true;
}

Renderer::~Renderer() { drop_still(); }

void Renderer::drop_textures() {
  labels_.drop_all();
  sprites_.reload();
  scene_.drop_textures();
  full_ = true;
  drop_still();
}

void Renderer::prefetch_tree(const Object& root) { scene_.prefetch_tree(root); }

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
  scene_.list(root, frame_, stats_, list_);
  lap(stats_.list_ms);
  scene_.make_labels(label_budget_, stats_, list_);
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
  stats_.drawn_regions = whole ? std::vector<SDL_Rect>{} : tracker_.changed_regions(list_, w, h);
  // Each quad starts from the copies the one it was in the last frame drew.
  scaled_seen_.assign(list_.quads.size(), ScaledSeen{});
  const std::vector<size_t>& then = tracker_.then();
  if (!whole && then.size() == list_.quads.size())
    for (size_t i = 0; i < list_.quads.size(); ++i)
      if (then[i] < scaled_seen_last_.size()) scaled_seen_[i] = scaled_seen_last_[then[i]];
  // A target that does not keep its pixels is drawn whole, unless nothing changed at all:
  // then nothing is drawn, and the frame on screen stays right.
  if (!retained_ && !stats_.drawn_regions.empty()) whole = true;
  if (whole) stats_.drawn_regions = {SDL_Rect{0, 0, w, h}};
  else tracker_.drop_unchanged_fills(list_, stats_.drawn_regions);
  bounds_.clear();
  cover_candidates_.clear();
  for (size_t i = 0; i < list_.quads.size(); ++i) {
    Quad& q = list_.quads[i];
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
  stats_.quads = static_cast<int>(list_.quads.size());
  full_ = false;
  last_w_ = w, last_h_ = h;
  tracker_.keep(list_);
  std::swap(scaled_seen_last_, scaled_seen_);
  sprites_.end_frame(std::exchange(new_scene_, false));
  if (frame_ % 60 == 0) labels_.drop_stale(frame_), drop_stale_scaled();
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
  const bool by_quads = stats_.drawn_regions.size() * list_.quads.size() <= kMostPairs;
  for (const SDL_Rect& region : stats_.drawn_regions) {
    add(region, 1);
    if (!by_quads) continue;
    size_t first = 0;
    for (size_t k = cover_candidates_.size(); k-- > 0;) {
      const size_t i = cover_candidates_[k];
      if (overlap(bounds_[i], region) && covers(list_.quads[i], region)) {
        first = i;
        break;
      }
    }
    SDL_Rect part;
    for (size_t i = first; i < list_.quads.size(); ++i)
      if (overlap(bounds_[i], region) && SDL_IntersectRect(&bounds_[i], &region, &part))
        add(part, pixel_work(list_.quads[i]));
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
  if (q.clip >= 0 && !SDL_IntersectRect(&box, &list_.clips[static_cast<size_t>(q.clip)], &box))
    return;
  q.inside = box;
}

void Renderer::execute(const SDL_Rect& region, bool whole, Pass& pass) {
  // Drawing starts at the last opaque fill or copy over the whole region (nothing before it
  // shows); black first when there is none.
  size_t first = 0;
  bool covered = false;
  for (size_t k = cover_candidates_.size(); k-- > 0 && !covered;) {
    const size_t i = cover_candidates_[k];
    if (overlap(bounds_[i], region) && covers(list_.quads[i], region)) first = i, covered = true;
  }
  // A turned copy's opaque part over much of the region (a swinging card): that part is drawn
  // from the copy on, the rest of the region around it as usual.
  for (size_t k = cover_candidates_.size(); k-- > 0 && !whole;) {
    const Quad& q = list_.quads[cover_candidates_[k]];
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
    } else if (i >= list_.quads.size()) {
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
    const Quad& q = list_.quads[i];
    if (q.clip != current) {
      current = q.clip;
      hidden = false;
      if (q.clip < 0) {
        clip_to(whole ? nullptr : &region);
      } else {
        SDL_Rect c = list_.clips[static_cast<size_t>(q.clip)];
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
  if (run_.ids.empty() || first + run_.ids.size() > list_.quads.size()) return false;
  for (size_t i = 0; i < run_.ids.size(); ++i)
    if (!(list_.quads[first + i].id == run_.ids[i]) || list_.quads[first + i].still < kStillFrames)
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
  while (at < list_.quads.size() && list_.quads[at].still >= kStillFrames) ++at;
  while (at < list_.quads.size()) {
    while (at < list_.quads.size() && list_.quads[at].still < kStillFrames) ++at;
    const size_t from = at;
    while (at < list_.quads.size() && list_.quads[at].still >= kStillFrames) ++at;
    if (at - from > end - first) first = from, end = at;
  }
  size_t kept = 0;
  while (kept < list_.quads.size() && !run_.ids.empty() && !(list_.quads[kept].id == run_.ids.front()))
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
    for (size_t i = first; i < end; ++i) run_.ids.push_back(list_.quads[i].id);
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
    const Quad& q = list_.quads[i];
    pass.clip = tile;
    if (q.clip >= 0 && !SDL_IntersectRect(&list_.clips[static_cast<size_t>(q.clip)], &tile, &pass.clip))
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
  const size_t i = &q >= list_.quads.data() && &q < list_.quads.data() + list_.quads.size()
                       ? static_cast<size_t>(&q - list_.quads.data())
                       : list_.quads.size();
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
    fill_pixels(static_cast<Uint32*>(target_now_->pixels), target_now_->w, target_now_->h,
                static_cast<size_t>(target_now_->pitch) / 4, d, value);
    return;
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(r_, &r);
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

bool Renderer::direct(const Pass& pass) {
  if (!target_now_) return false;
  if (!pass.beside) SDL_RenderFlush(r_);  // what SDL still holds goes first (bands: done before)
  return true;
}

// A label kept as coverage: an upright 1:1 copy is blended from it straight into the target;
// anything else draws its ARGB texture, made for it now, as any other label's.
void Renderer::draw_label(const Quad& q, Pass& pass) {
  LabelPixels& l = *q.label;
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
  argb.from.tex = label_texture(r_, l);
  if (argb.from.tex) draw(argb, pass);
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
