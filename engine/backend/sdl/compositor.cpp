#include "engine/backend/sdl/compositor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/backend/sdl/rects.h"

namespace engine::sdl {

namespace {
// A redraw of kBandedFrom pixels or more is split into bands on several threads, one for each
// kBandWork of its work (see pixel_work: an opaque fill's pixel is one, any pixel at least
// kPixelWork). A smaller one is drawn on the drawing thread alone: waking the helpers and
// sharing its regions out among them costs more time than they save it.
constexpr long kBandWork = 1 << 17;
constexpr long kBandedFrom = 1 << 18;
constexpr long kPixelWork = 8;
constexpr long kBandsEachThread = 3;
// The grid a frame's quads are listed by for the regions drawn again: cells of this many pixels
// a side; a region over more cells than this walks every quad.
constexpr int kCell = 128;
constexpr int kMostCells = 16;
}  // namespace

void Compositor::draw(DrawList& list, const Frame& f, FrameStats& stats) {
  Laps laps;
  list_ = &list, regions_ = f.regions, stats_ = &stats;
  target_ = f.target, retained_ = f.retained, frame_ = f.frame;
  const int w = target_->w, h = target_->h;
  bounds_.clear();
  cover_candidates_.clear();
  for (size_t i = 0; i < list.quads.size(); ++i) {
    Quad& q = list.quads[i];
    bounds_.push_back(q.bounds);
    if (hides_its_rect(q)) cover_candidates_.push_back(i);
  }
  cells_x_ = cells_y_ = 0;
  if (!f.whole && regions_->size() > 1) index_cells(w, h);
  laps.lap(stats.change_ms);
  still_.off();
  if (f.whole) still_.forget();
  else if (retained_) still_.choose(list.quads, bounds_, w, h);
  laps.lap(stats.still_ms);
  draw_regions(w, f.whole);
  laps.lap(stats.regions_ms);
}

bool Compositor::compose_tile(SDL_Surface* into, const SDL_Rect& tile, int& quads) {
  // The run's quads blended over clear pixels by the drawing straight into pixels that bands
  // beside others use (a quad that would need SDL's renderer fails the pass, and the run).
  SDL_Surface* target = std::exchange(target_, into);
  Pass pass;
  pass.beside = true;
  const StillLayers::Run& run = still_.run();
  for (size_t i = run.first; i < run.end && !pass.failed; ++i) {
    if (!overlap(bounds_[i], tile)) continue;
    const Quad& q = list_->quads[i];
    pass.clip = tile;
    if (q.clip >= 0 && !SDL_IntersectRect(&list_->clip(q.clip), &tile, &pass.clip)) continue;
    draw(q, pass);
    ++quads;
  }
  target_ = target;
  return !pass.failed;
}

void Compositor::index_cells(int out_w, int out_h) {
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

Compositor::Meeting Compositor::quads_meeting(const SDL_Rect& region, Pass& pass) const {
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

void Compositor::set_band_helpers(int helpers) {
  team_.reset();
  band_helpers_ = std::max(helpers, 0);
}

namespace {
// The rows [cut[i], cut[i + 1]) of band i of n, so that each holds about as much of the work
// per row (see Compositor::row_work) as the others.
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

std::vector<long> Compositor::row_work(int out_h) const {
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
  const bool by_quads = (*regions_).size() * list_->quads.size() <= kMostPairs;
  for (const SDL_Rect& region : (*regions_)) {
    add(region, 1);
    if (!by_quads) continue;
    size_t first = 0;
    for (size_t k = cover_candidates_.size(); k-- > 0;) {
      const size_t i = cover_candidates_[k];
      if (overlap(bounds_[i], region) && covers(list_->quads[i], region)) {
        first = i;
        break;
      }
    }
    SDL_Rect part;
    for (size_t i = first; i < list_->quads.size(); ++i)
      if (overlap(bounds_[i], region) && SDL_IntersectRect(&bounds_[i], &region, &part))
        add(part, pixel_work(list_->quads[i]));
  }
  return per_row;
}

void Compositor::draw_regions(int out_w, bool whole) {
  long pixels = 0;
  for (const SDL_Rect& r : (*regions_)) pixels += area(r);
  // Bands of a large redraw are drawn at once on several threads, each the parts of every
  // region inside its rows, in the regions' order; a band that meets a quad it cannot draw
  // straight into the target is drawn again on this thread alone. The bands are cut where they
  // hold about as much work each, and a few bands a thread even out those that cost more than
  // others (the same pixels under more quads).
  const long most = retained_ && band_helpers_ > 0 ? kBandsEachThread * (band_helpers_ + 1) : 1;
  std::vector<long> per_row;
  long work = kPixelWork * pixels;
  if (most > 1 && pixels >= kBandedFrom) {
    per_row = row_work(target_->h);
    work = std::max(work, total_work(per_row));
  }
  stats_->work = work;
  const int bands = per_row.empty() ? 1 : static_cast<int>(std::min(most, work / kBandWork));
  Pass serial;
  if (bands <= 1) {
    for (const SDL_Rect& region : (*regions_)) execute(region, whole, serial);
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
      for (const SDL_Rect& region : (*regions_))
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
        ++stats_->bands_again;
      } else {
        serial.drawn += pass.drawn, serial.direct += pass.direct, serial.cached += pass.cached;
      }
    }
    stats_->bands = n;
  }
  stats_->drawn += serial.drawn, stats_->direct += serial.direct, stats_->cached += serial.cached;
}


void Compositor::execute(const SDL_Rect& region, bool whole, Pass& pass) {
  const StillLayers::Run& run = still_.run();
  // Drawing starts at the last opaque fill or copy over the whole region (nothing before it
  // shows); black first when there is none.
  size_t first = 0;
  bool covered = false;
  for (size_t k = cover_candidates_.size(); k-- > 0 && !covered;) {
    const size_t i = cover_candidates_[k];
    if (overlap(bounds_[i], region) && covers(list_->quads[i], region)) first = i, covered = true;
  }
  // The still layers are laid over in one step where they reach into the region (a cover among
  // them is in their pixels, so they start there).
  bool clear = false;  // the still layers' pixels in the region are all clear
  const bool still = run.on && first < run.end && overlap(run.bounds, region) &&
                     still_.ready(region, pass.beside, clear,
                                  [this](SDL_Surface* into, const SDL_Rect& tile, int& quads) {
                                    return compose_tile(into, tile, quads);
                                  });
  if (still && first > run.first) first = run.first;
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
    } else if (i >= list_->quads.size()) {
      break;
    }
    if (i >= run.first && i < run.end && run.on && !whole && !overlap(run.bounds, region)) {
      i = run.end - 1;  // none of the still layers reaches into the region
      if (!meeting.all) pick = std::lower_bound(pick, meeting.end, static_cast<unsigned>(run.end));
      continue;
    }
    if (still && i >= run.first && i < run.end) {
      // Where none of the run's quads meets the region's cells, its pixels there are clear.
      SDL_Rect part;
      if (clear) {
        ++pass.cached;  // nothing of them shows there
      } else if (SDL_IntersectRect(&region, &run.bounds, &part) && direct(pass) &&
                 still_.lay_over(target_, part))
        ++pass.drawn, ++pass.cached;
      i = run.end - 1;
      if (!meeting.all) pick = std::lower_bound(pick, meeting.end, static_cast<unsigned>(run.end));
      continue;
    }
    if (!whole && !overlap(bounds_[i], region)) continue;
    const Quad& q = list_->quads[i];
    if (q.clip != current) {
      current = q.clip;
      hidden = false;
      if (q.clip < 0) {
        clip_to(whole ? nullptr : &region);
      } else {
        SDL_Rect c = list_->clips[static_cast<size_t>(q.clip)];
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

}  // namespace engine::sdl
