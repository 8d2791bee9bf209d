#include "engine/backend/sdl/change_tracker.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/backend/sdl/rects.h"

namespace engine::sdl {

std::vector<SDL_Rect> ChangeTracker::changed_regions(DrawList& list, int out_w, int out_h) {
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
           same_rect(clip_of(list.clips, a.clip), clip_of(last_.clips, b.clip));
  };
  const SDL_Rect screen{0, 0, out_w, out_h};
  RectSet set;
  auto add = [&](const SDL_Rect& r) {
    SDL_Rect on;
    if (SDL_IntersectRect(&r, &screen, &on)) add_drawn(set, on);
  };
  const std::vector<Quad>& before = last_.quads;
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
  constexpr size_t kNone = kNewQuad;
  auto& changes = changes_;
  changes.clear();
  auto& then = then_;  // each quad's index in the last frame, kNone for one that came
  then.assign(list.quads.size(), kNone);
  size_t last = 0;
  bool any = false;
  for (size_t i = 0; i < list.quads.size(); ++i) {
    Quad& q = list.quads[i];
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
  for (size_t i = 0; i < list.quads.size(); ++i) {
    const Quad& q = list.quads[i];
    if (q.still > 0 && hides_its_rect(q) && q.at.w > 0 && q.at.h > 0) covers.push_back(i);
  }
  auto hidden = [&](const SDL_Rect& r, size_t now, size_t was) {
    SDL_Rect on;
    if (!SDL_IntersectRect(&r, &screen, &on)) return true;  // off the target
    for (size_t k = covers.size(); k-- > 0;) {
      const size_t c = covers[k];
      if (now != kNone && c <= now) return false;  // the rest lie beneath it now
      if ((was == kNone || then[c] > was) && sdl::covers(list.quads[c], on)) return true;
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
// Whether the region shows one colour, and which: the topmost quad reaching into it is an
// opaque plain fill over all of it. Only fills with a few quads above them are looked at.
bool one_fill(const std::vector<Quad>& quads, const SDL_Rect& region, SDL_Color& color) {
  constexpr size_t kMostAbove = 64;
  for (size_t k = quads.size(), above = 0; k-- > 0 && above <= kMostAbove; ++above) {
    const Quad& q = quads[k];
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

void ChangeTracker::drop_unchanged_fills(const DrawList& list, std::vector<SDL_Rect>& regions) const {
  // Only a frame that lists such a fill has a region showing one (most list none: a screen
  // drawn over a picture).
  if (std::none_of(list.quads.begin(), list.quads.end(), [](const Quad& q) { return plain_fill(q); }))
    return;
  std::vector<SDL_Rect> kept, parts;
  kept.reserve(regions.size());
  SDL_Color now{};
  for (const SDL_Rect& r : regions) {
    parts.clear();
    if (one_fill(list.quads, r, now) && filled_before(r, now, parts))
      kept.insert(kept.end(), parts.begin(), parts.end());
    else kept.push_back(r);
  }
  regions.swap(kept);
}

bool ChangeTracker::filled_before(const SDL_Rect& region, SDL_Color c, std::vector<SDL_Rect>& out) const {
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
  for (size_t k = last_.quads.size(); k-- > 0 && !open.empty();) {
    const Quad& q = last_.quads[k];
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

}  // namespace engine::sdl
