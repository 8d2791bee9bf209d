// The question screen of scene "tests": title, prompt, player tab, exit / previous / next and
// the card area, whose 15 test objects and 69 cards are generated from the card table. Each
// answer has its picture (with the answer-image relay), its arrow image or images, its mark
// and its cursor spot, named after the card table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <initializer_list>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/platform/paths.h"
#include "engine/platform/platform.h"
#include "engine/ui/layout.h"
#include "src/core/card_table.h"
#include "src/core/input_codes.h"
#include "src/scenes/kit.h"
#include "src/scenes/tests_parts.h"
#include "src/tests/app_2_testing.h"
#include "src/tests/image_collider.h"

namespace vellmira::scenes::tests_scene {

using engine::clip;
using engine::Object;
using engine::trigger;
using engine::Vec2;

namespace {

constexpr Vec2 kCardArea{1440, 780};  // where the pictures go (centred under the prompt)
constexpr float kCardY = -88;
constexpr float kPlateMargin = 40;
// The none answer's badge: a `share` of the pictures' shorter side, never less than `least`
// (canvas units). Where keys move the highlight it is 0.6 of that side, so that the moves to
// and from it keep their room as the pictures grow, and never less than a finger's width on a
// phone; by finger it keeps the size the keys give it, whatever the pictures beside it, and
// they take the room it leaves.
struct BadgeRule {
  float share = 0.6f, least = 175;
  float side(Vec2 size) const { return std::max(std::min(size.x, size.y) * share, least); }
};
// The pictures keep this far inside the card area, clear of the plate's rim.
constexpr float kInset = 12;
// A drawing is never shown more than kMaxZoom times its picture's longer side.
constexpr float kMaxZoom = 3.f;
// What a picture keeps in view stays this far (a fraction of the drawing) inside its edges.
constexpr float kKeepMargin = 0.03f;
// The longer and shorter sides below which a picture is too small to compare with a hand
// (200 and 80 px at 1280 x 720, a unit of slack on the shorter).
constexpr Vec2 kReadable{300, 119};

// Where each arrow image of an answer points inside its picture (fractions, top left 0,0) and
// from which side (degrees clockwise from standing above the point), then the other sides from
// which it covers none of the feature, from the art's list; a missing list or row points at
// the picture's centre from above.
struct Aim {
  Vec2 at{0.5f, 0.5f};
  float direction = 0;
  std::vector<float> clear;  // the other sides
};
using Aims = std::vector<Aim>;
// A part of a drawing (fractions, top left 0,0).
struct Box {
  Vec2 lo{0, 0}, hi{1, 1};
  Vec2 span() const { return hi - lo; }
};
// What the art's list says of a picture: its arrows, and the part of the drawing that a crop
// keeps in view (its feature and what the answer is compared against; none for the badge).
struct PictureArt {
  Aims aims;
  bool has_keep = false;
  Box keep;
};
// Read once, by the first thread that asks, and kept to the end of the run: the thread that
// works out the cards' places may still read it while the program exits.
const std::map<std::string, PictureArt>& picture_art() {
  static const std::map<std::string, PictureArt>* const art = [] {
    auto* held = new std::map<std::string, PictureArt>;
    std::map<std::string, PictureArt>& m = *held;
    std::ifstream in(engine::data_root() / "data" / "art" / "answers" / "pictures.tsv");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#' || line.rfind("test\t", 0) == 0) continue;
      std::istringstream s(line);
      std::string t, c, a, suffix, sprite, arrows, pts, dirs, keep;
      std::getline(s, t, '\t'), std::getline(s, c, '\t'), std::getline(s, a, '\t');
      std::getline(s, suffix, '\t'), std::getline(s, sprite, '\t'), std::getline(s, arrows, '\t');
      std::getline(s, pts, '\t'), std::getline(s, dirs, '\t'), std::getline(s, keep);
      PictureArt& art = m[sprite];
      std::istringstream ps(pts), ds(dirs);
      std::string xy;
      while (ps >> xy) {
        Aim aim;
        if (std::sscanf(xy.c_str(), "%f,%f", &aim.at.x, &aim.at.y) != 2) continue;
        std::string sides;
        if (ds >> sides) {
          std::istringstream one(sides);
          std::string side;
          for (bool first = true; std::getline(one, side, '/'); first = false) {
            char* end = nullptr;
            const float d = std::strtof(side.c_str(), &end);
            if (end == side.c_str() || !std::isfinite(d)) continue;
            if (first) aim.direction = d;
            else aim.clear.push_back(d);
          }
        }
        art.aims.push_back(aim);
      }
      Box k;
      if (std::sscanf(keep.c_str(), "%f,%f,%f,%f", &k.lo.x, &k.lo.y, &k.hi.x, &k.hi.y) == 4 &&
          std::isfinite(k.lo.x + k.lo.y + k.hi.x + k.hi.y) && k.lo.x <= k.hi.x && k.lo.y <= k.hi.y)
        art.has_keep = true, art.keep = k;
    }
    return held;
  }();
  return *art;
}

std::string picture_sprite(const cards::Card& c, int answer) {
  return "t" + std::to_string(c.test) + "_q" + std::to_string(c.card) + "_a" + std::to_string(answer);
}

const PictureArt& art_of(const cards::Card& c, int a) {
  static const PictureArt none;
  auto it = picture_art().find(picture_sprite(c, a));
  return it != picture_art().end() ? it->second : none;
}

// A part grown by kKeepMargin on every side, within the drawing, and to at least 1 / kMaxZoom
// of it (a thinner part would be zoomed past kMaxZoom anyway).
Box with_margin(Box k) {
  for (int axis = 0; axis < 2; ++axis) {
    float& lo = axis == 0 ? k.lo.x : k.lo.y;
    float& hi = axis == 0 ? k.hi.x : k.hi.y;
    lo -= kKeepMargin, hi += kKeepMargin;
    const float grow = std::max(0.f, 1 / kMaxZoom - (hi - lo)) / 2;
    lo -= grow, hi += grow;
    if (lo < 0) hi -= lo, lo = 0;
    if (hi > 1) lo -= hi - 1, hi = 1;
    lo = std::max(0.f, lo);
  }
  return k;
}

// What the pictures of a card keep in view: each answer's part with its margin (the whole
// drawing where the art names none), all of them together, and the largest span among them.
struct CardKeep {
  std::vector<Box> own;  // per answer
  Box all{{1, 1}, {0, 0}};
  Vec2 span{0, 0};
};
CardKeep card_keep(const cards::Card& c) {
  CardKeep k;
  for (int a = 1; a <= c.answers && a <= cards::kMaxAnswers; ++a) {
    const PictureArt& art = art_of(c, a);
    const Box own = with_margin(art.has_keep ? art.keep : Box{});
    k.own.push_back(own);
    if (c.answer[a - 1].none()) continue;
    k.all.lo = {std::min(k.all.lo.x, own.lo.x), std::min(k.all.lo.y, own.lo.y)};
    k.all.hi = {std::max(k.all.hi.x, own.hi.x), std::max(k.all.hi.y, own.hi.y)};
    k.span = {std::max(k.span.x, own.span().x), std::max(k.span.y, own.span().y)};
  }
  if (k.all.lo.x > k.all.hi.x) k.all = Box{}, k.span = {1, 1};
  return k;
}

// The side at which a picture of `size` shows its drawing so that the part `keep` (its span,
// fractions of the drawing) fills it along one axis; never less than covers the picture.
float drawing_side(Vec2 size, Vec2 keep) {
  const float fit = std::min(size.x / std::max(keep.x, 1e-3f), size.y / std::max(keep.y, 1e-3f));
  const float longer = std::max(size.x, size.y);
  return std::clamp(fit, longer, longer * kMaxZoom);
}

// A picture of `size` no wider or taller than the drawing that shows `keep` in it: beyond the
// drawing there is nothing to show.
Vec2 trimmed(Vec2 size, Vec2 keep) {
  const float fit = std::min(size.x / std::max(keep.x, 1e-3f), size.y / std::max(keep.y, 1e-3f));
  return {std::min(size.x, fit), std::min(size.y, fit)};
}

// Pictures of `size` made wider, then taller, as far as `fits` takes them and their drawing
// reaches (the side that shows `keep` does not change).
template <class Fits>
Vec2 grown_while(Vec2 size, Vec2 keep, Fits fits) {
  const float side = drawing_side(size, keep);
  for (int axis = 0; axis < 2; ++axis) {
    float lo = axis == 0 ? size.x : size.y, hi = std::max(lo, side);
    for (int i = 0; i < 30 && hi - lo > 0.5f; ++i) {
      const float mid = (lo + hi) / 2;
      const Vec2 s = axis == 0 ? Vec2{mid, size.y} : Vec2{size.x, mid};
      (fits(s) && drawing_side(s, keep) >= side - 0.5f ? lo : hi) = mid;
    }
    (axis == 0 ? size.x : size.y) = lo;
  }
  return size;
}

// ---------------------------------------------------------------- answer layout
//
// Where the answers of a card sit follows from the card's navigation graph: a move right from
// answer a to answer b puts b right of a, a move down puts b below a, and so on. Answers joined
// by a move along one axis and not ordered along the other share a row (or a column); the
// suffixes TL, TR, BL, BR, T1 .. B3 add the rows and columns they name where the graph leaves
// them open. Each answer gets a column rank and a row rank; the pictures are then made as
// large as the card area allows, each pair apart along the axis that has the more room.

// One axis of the card: a strict order "i before j" (left of / above) and classes of answers
// that share a rank.
struct AxisOrder {
  int n = 0;
  bool before[cards::kMaxAnswers][cards::kMaxAnswers] = {};
  int cls[cards::kMaxAnswers] = {};

  explicit AxisOrder(int count) : n(count) {
    for (int i = 0; i < n; ++i) cls[i] = i;
  }
  int root(int i) const {
    while (cls[i] != i) i = cls[i];
    return i;
  }
  bool ordered(int i, int j) const { return before[i][j] || before[j][i]; }
  // Adds i before j with its consequences, unless j is already before i.
  void order(int i, int j) {
    if (i == j || before[j][i] || before[i][j]) return;
    before[i][j] = true;
    for (int k = 0; k < n; ++k)
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
          if (before[a][k] && before[k][b]) before[a][b] = true;
  }
  // Puts i and j on one rank unless some members of their classes are ordered.
  void align(int i, int j) {
    const int ri = root(i), rj = root(j);
    if (ri == rj) return;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        if (root(a) == ri && root(b) == rj && ordered(a, b)) return;
    cls[rj] = ri;
  }
  // Longest-path rank of each class (0 first), from `least` on.
  void longest_paths(const int* least, int* out) const {
    for (int i = 0; i < n; ++i) out[i] = least[root(i)];
    for (int pass = 0; pass < n; ++pass)
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
          if (before[a][b] && out[root(b)] < out[root(a)] + 1) out[root(b)] = out[root(a)] + 1;
    for (int i = 0; i < n; ++i) out[i] = out[root(i)];
  }
  // Rank of each class: after everything before it, and a class that nothing is before as late
  // as the classes after it allow, so that it stands beside the ones it leads to, not at the
  // start of a chain it has no part in.
  void ranks(int* out) const {
    int zero[cards::kMaxAnswers] = {}, first[cards::kMaxAnswers], to_end[cards::kMaxAnswers] = {};
    longest_paths(zero, first);
    int last = 0;
    for (int i = 0; i < n; ++i) last = std::max(last, first[i]);
    for (int pass = 0; pass < n; ++pass)
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
          if (before[a][b] && to_end[root(a)] < to_end[root(b)] + 1)
            to_end[root(a)] = to_end[root(b)] + 1;
    int least[cards::kMaxAnswers] = {};
    for (int i = 0; i < n; ++i) {
      bool source = true;
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
          if (before[a][b] && root(b) == root(i)) source = false;
      if (source) least[root(i)] = last - to_end[root(i)];
    }
    longest_paths(least, out);
  }
};

// Row letter ('T' top, 'B' bottom, 0 none) and column order (-1 none) named by a suffix.
struct SuffixPlace {
  char row = 0;
  int col = -1;
};
SuffixPlace suffix_place(std::string_view s) {
  if (s.size() != 2 || (s[0] != 'T' && s[0] != 'B')) return {};
  if (s[1] == 'L' || s[1] == 'R') return {s[0], s[1] == 'L' ? 0 : 1};
  if (s[1] >= '1' && s[1] <= '9') return {s[0], s[1] - '1'};
  return {};
}

struct AnswerLayout {
  std::vector<Vec2> centre;  // per answer, in the card's space
  Vec2 size;                 // the pictures' size
  float badge = 0;           // the none answer's badge's side
};

// The two answers of a row, side by side, from which alone one key (up or down) leads to the
// none answer m: it stands between their columns, not under one of them, so that the key goes its
// way from both. {-1, -1} where there are none such.
std::pair<int, int> badge_between(const cards::Card& c, const cards::Graph& g, int n, int m) {
  if (m < 0 || m >= n || !c.answer[m].none()) return {-1, -1};
  for (int p = 0; p < n; ++p) {
    const int q = g.graph().to(p + 1, nav::kRight) - 1;
    if (q < 0 || q >= n || q == m || p == m || g.graph().to(q + 1, nav::kLeft) != p + 1) continue;
    for (int key : {nav::kUp, nav::kDown}) {
      int leading = 0;
      for (int k = 0; k < n; ++k) leading += g.graph().to(k + 1, key) == m + 1;
      if (leading == 2 && g.graph().to(p + 1, key) == m + 1 && g.graph().to(q + 1, key) == m + 1)
        return {p, q};
    }
  }
  return {-1, -1};
}

// Column and row ranks of a card's answers; `side_by_side` are extra pairs put left to right.
void answer_ranks(const cards::Card& c, const cards::Graph& g, int n,
                  const std::vector<std::pair<int, int>>& side_by_side, int* col, int* row) {
  AxisOrder x(n), y(n);
  std::vector<std::pair<int, int>> along_x, along_y;  // answer pairs joined by a move
  for (int a = 0; a < n; ++a)
    for (int d : {nav::kUp, nav::kDown, nav::kLeft, nav::kRight}) {
      const int b = g.graph().to(a + 1, d) - 1;
      if (b < 0 || b >= n || b == a) continue;
      if (d == nav::kUp) y.order(b, a);
      if (d == nav::kDown) y.order(a, b);
      if (d == nav::kLeft) x.order(b, a);
      if (d == nav::kRight) x.order(a, b);
      (d == nav::kUp || d == nav::kDown ? along_y : along_x).push_back({a, b});
    }
  for (auto [a, b] : side_by_side) x.order(a, b);
  SuffixPlace place[cards::kMaxAnswers];
  for (int a = 0; a < n; ++a) place[a] = suffix_place(c.answer[a].suffix);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      if (!place[a].row || !place[b].row) continue;
      if (place[a].row == 'T' && place[b].row == 'B') y.order(a, b);
      if (place[a].col < place[b].col) x.order(a, b);
    }
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) {
      if (!place[a].row || !place[b].row) continue;
      if (place[a].row == place[b].row) y.align(a, b);
      if (place[a].col == place[b].col) x.align(a, b);
    }
  // Answers that lead to each other both ways share their line first: of three answers that
  // all lead down to one, it stands under the one it leads back up to.
  auto both_ways_first = [](std::vector<std::pair<int, int>>& pairs) {
    std::vector<std::pair<int, int>> all = pairs;
    std::stable_partition(pairs.begin(), pairs.end(), [&](std::pair<int, int> p) {
      return std::find(all.begin(), all.end(), std::pair{p.second, p.first}) != all.end();
    });
  };
  both_ways_first(along_x), both_ways_first(along_y);
  // Two answers that lead to (or are led to from) the none answer from its two sides by left
  // and right stand level about it: the ends of a row that the badge between them joins.
  for (int m = 0; m < n; ++m)
    for (int p = 0; p < n && c.answer[m].none(); ++p)
      for (int q = 0; q < n; ++q) {
        if (p == m || q == m || p == q) continue;
        const bool left = g.graph().to(p + 1, nav::kRight) == m + 1 ||
                          g.graph().to(m + 1, nav::kLeft) == p + 1;
        const bool right = g.graph().to(q + 1, nav::kLeft) == m + 1 ||
                           g.graph().to(m + 1, nav::kRight) == q + 1;
        if (left && right) y.align(p, q);
      }
  for (int m = 0; m < n; ++m)
    if (const auto [p, q] = badge_between(c, g, n, m); p >= 0) x.order(p, m), x.order(m, q);
  for (auto [a, b] : along_x) y.align(a, b);
  for (auto [a, b] : along_y) x.align(a, b);
  x.ranks(col), y.ranks(row);
}

// How many times larger pictures of `size` may grow about their centres before two come nearer
// than `gap` or one leaves `room` (centred on the card); the badge grows with them where its
// rule makes it a share of their size, else it keeps its size. The moves between them keep
// their ways, since the centres stay.
template <class IsBadge>
float room_to_grow(const std::vector<Vec2>& centre, Vec2 size, IsBadge is_badge, Vec2 room,
                   float gap, BadgeRule rule) {
  const int n = static_cast<int>(centre.size());
  const float b = rule.side(size);
  const bool badge_grows = rule.share > 0;
  auto half = [&](int a) { return is_badge(a) ? Vec2{b / 2, b / 2} : size * 0.5f; };
  // How much of an item's half grows.
  auto growing = [&](int a) { return is_badge(a) && !badge_grows ? Vec2{0, 0} : half(a); };
  float f = 1e6f;
  for (int a = 0; a < n; ++a) {
    const Vec2 h = half(a), g = growing(a);
    if (g.x > 0)
      f = std::min({f, (room.x / 2 - std::fabs(centre[a].x)) / g.x,
                    (room.y / 2 - std::fabs(centre[a].y)) / g.y});
    for (int k = a + 1; k < n; ++k) {
      const Vec2 hk = half(k), gk = growing(k);
      if (g.x + gk.x <= 0) continue;
      const float by_x = (std::fabs(centre[a].x - centre[k].x) - gap - (h.x - g.x) - (hk.x - gk.x)) /
                         (g.x + gk.x);
      const float by_y = (std::fabs(centre[a].y - centre[k].y) - gap - (h.y - g.y) - (hk.y - gk.y)) /
                         (g.y + gk.y);
      f = std::min(f, std::max(by_x, by_y));
    }
  }
  // A hair short of touching, so that whether they keep apart does not rest on rounding.
  return std::max(1.f, f * 0.999f);
}

// Pictures of `size` about those centres made wider, then taller, into the room beside them,
// as far as their drawing reaches (the side that shows `keep`, which does not change) and no
// two come nearer than `gap`: they show more of the hand around what they keep in view.
template <class IsBadge>
Vec2 widened(const std::vector<Vec2>& centre, Vec2 size, Vec2 keep, IsBadge is_badge, Vec2 room,
             float gap, BadgeRule rule) {
  const int n = static_cast<int>(centre.size());
  auto apart = [&](Vec2 s) {
    const float b = rule.side(s);
    auto half = [&](int a) { return is_badge(a) ? Vec2{b / 2, b / 2} : s * 0.5f; };
    for (int a = 0; a < n; ++a) {
      const Vec2 h = half(a);
      if (std::fabs(centre[a].x) + h.x > room.x / 2 + 0.01f ||
          std::fabs(centre[a].y) + h.y > room.y / 2 + 0.01f)
        return false;
      for (int b2 = a + 1; b2 < n; ++b2) {
        const Vec2 hb = half(b2);
        if (std::fabs(centre[a].x - centre[b2].x) < h.x + hb.x + gap - 0.01f &&
            std::fabs(centre[a].y - centre[b2].y) < h.y + hb.y + gap - 0.01f)
          return false;
      }
    }
    return true;
  };
  return apart(size) ? grown_while(size, keep, apart) : size;
}

// How large pictures of `size` show what they keep in view (the side of their drawing), halved
// where they are too small to compare with a hand.
float picture_score(Vec2 size, Vec2 keep) {
  const bool readable = std::max(size.x, size.y) >= kReadable.x &&
                        std::min(size.x, size.y) >= kReadable.y;
  return drawing_side(size, keep) * (readable ? 1.f : 0.5f);
}

// Of the shapes from upright to wide, and the kept part's own, the pictures that `fits` takes
// (each shape as large as it takes it, no larger than its drawing) that show the part `keep`
// the largest; of shapes that show it as large, the one that shows most of the drawing around
// it. `reach` bounds the search.
template <class Fits>
Vec2 largest_shape(float reach, Vec2 keep, Fits fits) {
  Vec2 chosen;
  float best = -1, most = 0;
  for (const float aspect : {0.6f, 0.8f, 1.f, 1.5f, 2.f, 3.f, 4.f, keep.x / keep.y}) {
    if (!(aspect >= 0.25f && aspect <= 4.f)) continue;
    const Vec2 unit{std::sqrt(aspect), 1 / std::sqrt(aspect)};
    float lo = 1, hi = reach * 2;
    for (int i = 0; i < 40 && hi - lo > 0.5f; ++i) {
      const float mid = (lo + hi) / 2;
      (fits(unit * mid) ? lo : hi) = mid;
    }
    const Vec2 size = trimmed(unit * lo, keep);
    const float score = picture_score(size, keep);
    if (score > best * 1.01f || (score >= best * 0.99f && size.x * size.y > most))
      best = std::max(best, score), most = size.x * size.y, chosen = size;
  }
  return chosen;
}

// One layout for each of `looses`: how much farther apart than they need the ranks may stand
// at most, room allowing; the pictures' size is the same in all. With `wrap`, a card whose
// answers all stand in one column has it wrapped into two (none where it has no such column);
// with `tight`, a row or column of the none answer's badge alone at the card's edge takes only
// the badge's room. `rule` sizes the badge.
std::vector<AnswerLayout> place_answers(const cards::Card& c, const cards::Graph& g, Vec2 area,
                                        Vec2 keep, std::initializer_list<float> looses, bool tight,
                                        BadgeRule rule, bool wrap = false) {
  const int n = std::clamp(c.answers, 0, cards::kMaxAnswers);
  int col[cards::kMaxAnswers], row[cards::kMaxAnswers];
  // Two answers that the graph leaves in one spot go side by side in answer order. A move by
  // left or right to an answer on another row that stands in the column of one on the mover's
  // row would pass that one, nearer: the target takes a column of its own between the two.
  std::vector<std::pair<int, int>> side_by_side;
  auto add = [&](std::pair<int, int> p) {
    if (std::find(side_by_side.begin(), side_by_side.end(), p) != side_by_side.end()) return false;
    side_by_side.push_back(p);
    return true;
  };
  for (bool again = true; again;) {
    again = false;
    answer_ranks(c, g, n, side_by_side, col, row);
    for (int a = 0; a < n && !again; ++a)
      for (int b = a + 1; b < n && !again; ++b)
        if (col[a] == col[b] && row[a] == row[b]) again = add({a, b});
    for (int a = 0; a < n && !again; ++a)
      for (int key : {nav::kLeft, nav::kRight}) {
        const int b = g.graph().to(a + 1, key) - 1;
        if (b < 0 || b >= n || row[b] == row[a]) continue;
        for (int k = 0; k < n && !again; ++k)
          if (k != a && k != b && row[k] == row[a] && col[k] == col[b]) {
            // Both orders are added, whether or not the first was new.
            const bool first = key == nav::kLeft ? add({k, b}) : add({a, b});
            const bool second = key == nav::kLeft ? add({b, a}) : add({b, k});
            again = first || second;
          }
      }
  }
  // A column of answers that up and down chain one under another, too long for the card to show
  // them large enough to compare with a hand, wraps into a second column as a text does: its
  // lower half stands at the top of the column beside it. The moves by up and down between the
  // halves then go across (the graph's order stays).
  std::vector<std::pair<int, int>> wrapped;
  if (wrap) {
    std::vector<int> column(static_cast<size_t>(n));
    for (int a = 0; a < n; ++a) column[static_cast<size_t>(a)] = a;
    std::sort(column.begin(), column.end(), [&](int a, int b) { return row[a] < row[b]; });
    bool chained = n >= 4;
    for (int i = 1; i < n && chained; ++i) {
      const int a = column[static_cast<size_t>(i - 1)], b = column[static_cast<size_t>(i)];
      chained = col[a] == col[b] && row[a] < row[b];
    }
    if (!chained) return {};
    const int half = (n + 1) / 2, lift = row[column[static_cast<size_t>(half)]] - row[column[0]];
    for (int i = half; i < n; ++i) {
      const int a = column[static_cast<size_t>(i)];
      ++col[a], row[a] -= lift;
    }
    for (int a = 0; a < n; ++a)
      for (int key : {nav::kUp, nav::kDown}) {
        const int b = g.graph().to(a + 1, key) - 1;
        if (b >= 0 && b < n && col[a] != col[b]) wrapped.push_back({a, b});
      }
  }
  int cols = 1, rows = 1;
  for (int a = 0; a < n; ++a) cols = std::max(cols, col[a] + 1), rows = std::max(rows, row[a] + 1);

  // Each pair of pictures stays apart along one axis: the one where its ranks differ, or, when
  // both do, the one with more room between them.
  struct Apart {
    int axis, lo, hi;  // ranks on that axis
    int badges;        // how many of the two are the none answer's badge
  };
  auto is_badge = [&](int a) { return c.answer[a].none(); };
  // Whether m stands in a column between the ends of a move by left or right from a, on
  // another row: it is to keep out of that move's way, above or below.
  auto in_the_way = [&](int a, int m) {
    for (int key : {nav::kLeft, nav::kRight}) {
      const int b = g.graph().to(a + 1, key) - 1;
      if (b >= 0 && b < n && m != b && row[m] != row[a] && std::min(col[a], col[b]) < col[m] &&
          col[m] < std::max(col[a], col[b]))
        return true;
    }
    return false;
  };
  // The none answer's badge, on another row and column than an answer, keeps apart from it
  // along the axis that leaves the pictures more room: both are tried.
  auto apart_of = [&](bool badge_by_y) {
    std::vector<Apart> out;
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b) {
        const int dc = std::abs(col[a] - col[b]), dr = std::abs(row[a] - row[b]);
        const int badges = is_badge(a) + is_badge(b);
        const bool by_x = dr == 0 ||
                          (dc != 0 && !in_the_way(a, b) && !in_the_way(b, a) &&
                           (badges == 1 ? !badge_by_y : dc * area.x / cols >= dr * area.y / rows));
        if (by_x) out.push_back({0, std::min(col[a], col[b]), std::max(col[a], col[b]), badges});
        else out.push_back({1, std::min(row[a], row[b]), std::max(row[a], row[b]), badges});
      }
    return out;
  };
  std::vector<Apart> apart = apart_of(false);
  constexpr float kGap = 10;
  // Moves by up or down alone from one answer to another in another column: the rows keep at
  // least as far apart as the columns, so that each goes within 45 degrees of its key.
  struct Slope {
    int a, b;
    float more;  // beyond 45 degrees
  };
  std::vector<Slope> slopes;
  for (int a = 0; a < n; ++a)
    for (int key : {nav::kUp, nav::kDown}) {
      const int b = g.graph().to(a + 1, key) - 1;
      if (b < 0 || b >= n || col[a] == col[b]) continue;
      if (std::find(wrapped.begin(), wrapped.end(), std::pair{a, b}) != wrapped.end()) continue;
      bool corner = false;
      for (int k : {nav::kLeft, nav::kRight})
        corner = corner || g.graph().to(a + 1, k) == b + 1 || g.graph().to(b + 1, k) == a + 1;
      if (!corner) slopes.push_back({a, b, 0});
    }
  // A move by left or right alone passes no answer in a column between: such an answer keeps
  // farther above or below than aside, out of the move's way.
  std::vector<Slope> clears;
  for (int a = 0; a < n; ++a)
    for (int m = 0; m < n; ++m)
      if (m != a && in_the_way(a, m)) clears.push_back({a, m, kGap});
  // Where the answers in the way of a move by left or right keep out of it, the column of each
  // stands at least midway between the move's ends, so that it rises no more than half the
  // move: {its column, the ends' columns}.
  struct Middle {
    int at, lo, hi;
  };
  // Whether an answer on another row leads to m by left or right: m then keeps the column the
  // ranks give it, so that the move reaches it within 45 degrees.
  auto led_to_across = [&](int m) {
    for (int k = 0; k < n; ++k)
      for (int key : {nav::kLeft, nav::kRight})
        if (row[k] != row[m] && g.graph().to(k + 1, key) == m + 1) return true;
    return false;
  };
  std::vector<Middle> middles;
  for (int a = 0; a < n; ++a)
    for (int key : {nav::kLeft, nav::kRight}) {
      const int b = g.graph().to(a + 1, key) - 1;
      if (b < 0 || b >= n) continue;
      const int lo = std::min(col[a], col[b]), hi = std::max(col[a], col[b]);
      for (int m = 0; m < n; ++m)
        if (m != b && row[m] != row[a] && lo < col[m] && col[m] < hi && !led_to_across(m))
          middles.push_back({col[m], lo, hi});
    }
  bool centre_middles = false;  // while the answers in the way keep out of it
  // A none answer alone in its row and column, between two rows and two columns, stands
  // midway between the columns, as it stands between the rows; so does one between the two
  // answers of a row that lead to it by one key.
  std::vector<Middle> badge_middles;
  for (int m = 0; m < n; ++m) {
    const bool between = badge_between(c, g, n, m).first >= 0;
    bool alone = c.answer[m].none() && col[m] > 0 && col[m] + 1 < cols &&
                 ((row[m] > 0 && row[m] + 1 < rows) || between);
    for (int k = 0; k < n && alone; ++k) alone = k == m || (col[k] != col[m] && row[k] != row[m]);
    if (alone) badge_middles.push_back({col[m], col[m] - 1, col[m] + 1});
  }
  // Offsets of the ranks of one axis for pictures `s` long on it (0 for the first rank); the
  // none answer's badge has its own size (its rule). `xs`, the columns' places, raise the rows
  // under slopes.
  float badge = 0;
  auto offsets = [&](int axis, int count, float s, const std::vector<float>* xs = nullptr) {
    std::vector<float> at(count, 0), least(count, 0);
    for (int pass = 0; pass <= count; ++pass) {
      for (int k = 1; k < count; ++k) {
        at[k] = std::max(least[k], at[k - 1] + s * 0.25f);  // ordered ranks stay visibly apart
        for (const Apart& p : apart)
          if (p.axis == axis && p.hi == k)
            at[k] = std::max(at[k], at[p.lo] + s - p.badges * (s - badge) / 2 + kGap);
        if (xs)
          for (const Slope& sl : slopes)
            if (std::max(row[sl.a], row[sl.b]) == k)
              at[k] = std::max(at[k], at[std::min(row[sl.a], row[sl.b])] +
                                          std::fabs((*xs)[col[sl.a]] - (*xs)[col[sl.b]]) + sl.more);
      }
      bool moved = false;
      for (const std::vector<Middle>* list : {&middles, &badge_middles})
        if (axis == 0 && (centre_middles || list == &badge_middles))
          for (const Middle& m : *list)
            if (at[m.at] < (at[m.lo] + at[m.hi]) / 2 - 0.5f)
              least[m.at] = (at[m.lo] + at[m.hi]) / 2, moved = true;
      if (!moved) break;
    }
    return at;
  };
  const float room[2] = {area.x - 2 * kInset, area.y - 2 * kInset};
  // The ranks spread out over the room, at most half as far again as they need (or `loose`
  // times, where the answers are placed), so the pictures of a card stay together; the order
  // and the distances only grow.
  // Half the largest item of each end rank of an axis: with `tight`, a rank of badges alone is
  // smaller.
  auto end_halves = [&](int axis, int count, float s) {
    if (!tight) return std::pair{s / 2, s / 2};
    std::pair<float, float> h{0, 0};
    for (int a = 0; a < n; ++a) {
      const int k = axis == 0 ? col[a] : row[a];
      const float half = is_badge(a) ? badge / 2 : s / 2;
      if (k == 0) h.first = std::max(h.first, half);
      if (k == count - 1) h.second = std::max(h.second, half);
    }
    return h;
  };
  auto spread = [&](std::vector<float> at, float s, int axis, float most = 1.5f) {
    const auto [first, last] = end_halves(axis, static_cast<int>(at.size()), s);
    const float span = std::min(room[axis] - first - last, at.back() * most);
    const float from = -span / 2 + (first - last) / 2;
    for (float& v : at) v = at.back() > 0 ? from + v * span / at.back() : 0;
    return at;
  };
  auto rows_for = [&](Vec2 size) {
    const std::vector<float> xs = spread(offsets(0, cols, size.x), size.x, 0);
    return offsets(1, rows, size.y, &xs);
  };
  auto fits = [&](Vec2 size) {
    badge = rule.side(size);
    const auto [left, right] = end_halves(0, cols, size.x);
    const auto [top, bottom] = end_halves(1, rows, size.y);
    return offsets(0, cols, size.x).back() + left + right <= room[0] &&
           rows_for(size).back() + top + bottom <= room[1];
  };
  // How large a size shows what the card's pictures keep in view (the side of its drawing),
  // halved where the pictures are too small to compare with a hand.
  auto score_of = [&](Vec2 size) { return picture_score(size, keep); };
  // The pictures take the shape that shows the part they keep in view the largest: a column
  // of answers holds wide ones, a row tall ones, each as wide as its drawing then reaches. The
  // shapes tried run from upright to wide, and the part's own shape among them.
  auto best_size = [&] { return largest_shape(std::max(room[0], room[1]), keep, fits); };
  AnswerLayout out;
  out.size = best_size();
  // Where keeping the slopes would show the pictures' drawings at less than 0.7 of their
  // side without them, the graph asks more than the card can show (answers in a row that all
  // lead up to one beside them): the slopes across the most columns go first, until the rest
  // cost no more, and the pictures take the size that leaves.
  if (!slopes.empty()) {
    std::vector<Slope> all_slopes = slopes;
    slopes.clear();
    const float free = score_of(best_size());
    slopes = all_slopes;
    auto across = [&](const Slope& sl) { return std::abs(col[sl.a] - col[sl.b]); };
    for (Vec2 kept = out.size; !slopes.empty(); kept = best_size()) {
      if (score_of(kept) >= free * 0.7f) {
        out.size = kept;
        break;
      }
      int widest = 0;
      for (const Slope& sl : slopes) widest = std::max(widest, across(sl));
      std::erase_if(slopes, [&](const Slope& sl) { return across(sl) == widest; });
      if (slopes.empty()) out.size = best_size();
    }
  }
  // The same for the answers kept out of a move's way, at no more than a third of the room.
  if (!clears.empty()) {
    const std::vector<Slope> kept = slopes;
    slopes.insert(slopes.end(), clears.begin(), clears.end());
    centre_middles = true;
    const Vec2 cleared = best_size();
    if (score_of(cleared) >= score_of(out.size) * 0.82f) out.size = cleared;
    else slopes = kept, centre_middles = false;
  }
  // The badge's other way apart, where it gives the pictures more room.
  if (std::any_of(c.answer.begin(), c.answer.begin() + n,
                  [](const cards::Answer& a) { return a.none(); })) {
    const std::vector<Apart> by_x = apart;
    apart = apart_of(true);
    const Vec2 by_y = best_size();
    if (score_of(by_y) > score_of(out.size)) out.size = by_y;
    else apart = by_x;
  }
  badge = rule.side(out.size);
  std::vector<AnswerLayout> all;
  for (const float loose : looses) {
    const std::vector<float> xs = spread(offsets(0, cols, out.size.x), out.size.x, 0, loose);
    const std::vector<float> ys = spread(rows_for(out.size), out.size.y, 1, loose);
    AnswerLayout& o = all.emplace_back(AnswerLayout{{}, out.size});
    for (int a = 0; a < n; ++a) o.centre.push_back({xs[col[a]], -ys[row[a]]});
    o.size = out.size * room_to_grow(o.centre, out.size, is_badge, Vec2{room[0], room[1]}, kGap, rule);
    o.size = widened(o.centre, o.size, keep, is_badge, Vec2{room[0], room[1]}, kGap, rule);
    o.badge = rule.side(o.size);
  }
  // Pictures too small to compare with a hand, in a column that can wrap, wrap where that shows
  // them larger.
  if (!wrap && !all.empty() && score_of(all.front().size) < drawing_side(all.front().size, keep)) {
    std::vector<AnswerLayout> two = place_answers(c, g, area, keep, looses, tight, rule, true);
    if (!two.empty() && score_of(two.front().size) > score_of(all.front().size)) return two;
  }
  return all;
}

// ---------------------------------------------------------------- answers for a finger
//
// Where a finger picks the answers, on a phone or tablet, the pictures need not stand where a
// key's move would look for them: the answers stand in rows in their order, as the words of a
// text, each row centred under the one above. Answers named for the top row (T1, TL ...) keep
// to rows above those named for the bottom. Each length of row is tried, from all the answers
// in one row to one in each, the pictures as large as the room then allows, beside a badge
// `badge` wide.

// Answer indices row by row, at most `per_row` in a row.
std::vector<std::vector<int>> rows_of(const cards::Card& c, int n, int per_row) {
  std::vector<std::vector<int>> rows;
  char named = 0;  // the row that the answers of the last row are named for
  for (int a = 0; a < n; ++a) {
    const char row = suffix_place(c.answer[a].suffix).row;
    if (rows.empty() || static_cast<int>(rows.back().size()) >= per_row || (row && named && row != named))
      rows.emplace_back(), named = 0;
    rows.back().push_back(a);
    if (row) named = row;
  }
  return rows;
}

std::vector<AnswerLayout> rows_for_a_finger(const cards::Card& c, Vec2 area, Vec2 keep, float badge,
                                            std::initializer_list<float> looses) {
  const int n = std::clamp(c.answers, 0, cards::kMaxAnswers);
  constexpr float kGap = 10;
  // A hair short of the card area's inset, so that whether they fit does not rest on rounding.
  const Vec2 room{area.x - 2 * kInset - 0.5f, area.y - 2 * kInset - 0.5f};
  auto is_badge = [&](int a) { return c.answer[a].none(); };
  std::vector<AnswerLayout> all;
  for (int per_row = n; per_row >= 1; --per_row) {
    const std::vector<std::vector<int>> rows = rows_of(c, n, per_row);
    if (per_row > 1 && rows_of(c, n, per_row - 1).size() == rows.size())
      continue;  // as many rows as one fewer in a row makes, less evenly filled
    // Each item's size, for pictures of `s` (the badge of its own size).
    auto item = [&](int a, Vec2 s) { return is_badge(a) ? Vec2{badge, badge} : s; };
    // Each row's width and height.
    auto extent = [&](const std::vector<int>& row, Vec2 s) {
      Vec2 e{kGap * static_cast<float>(row.size() - 1), 0};
      for (int a : row) e.x += item(a, s).x, e.y = std::max(e.y, item(a, s).y);
      return e;
    };
    auto fits = [&](Vec2 s) {
      float h = kGap * static_cast<float>(rows.size() - 1);
      for (const auto& row : rows) {
        const Vec2 e = extent(row, s);
        if (e.x > room.x) return false;
        h += e.y;
      }
      return h <= room.y;
    };
    Vec2 size = largest_shape(std::max(room.x, room.y), keep, fits);
    // They take the room left across and down as far as their drawing reaches, before the rows
    // spread.
    size = grown_while(size, keep, fits);
    // The answers of each row and the rows spread over the room, at most `loose` times as far
    // apart as they need; every row spreads alike, so that full rows keep their columns.
    float need_y = 0;
    for (size_t r = 0; r + 1 < rows.size(); ++r)
      need_y += (extent(rows[r], size).y + extent(rows[r + 1], size).y) / 2 + kGap;
    const float first_y = extent(rows.front(), size).y / 2, last_y = extent(rows.back(), size).y / 2;
    for (const float loose : looses) {
      float f = loose;
      for (const auto& row : rows) {
        float need = 0;
        for (size_t i = 0; i + 1 < row.size(); ++i)
          need += (item(row[i], size).x + item(row[i + 1], size).x) / 2 + kGap;
        const float ends = (item(row.front(), size).x + item(row.back(), size).x) / 2;
        if (need > 0) f = std::min(f, (room.x - ends) / need);
      }
      const float fy = need_y > 0 ? std::min(loose, (room.y - first_y - last_y) / need_y) : 1;
      const float across_y = need_y * fy;
      AnswerLayout& o = all.emplace_back(AnswerLayout{std::vector<Vec2>(static_cast<size_t>(n)), size});
      // The block of rows centred on the card, top row first.
      float y = across_y / 2 + (last_y - first_y) / 2;
      for (size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        float span = 0;
        for (size_t i = 0; i + 1 < row.size(); ++i)
          span += ((item(row[i], size).x + item(row[i + 1], size).x) / 2 + kGap) * f;
        const float left = item(row.front(), size).x / 2, right = item(row.back(), size).x / 2;
        float x = -span / 2 + (left - right) / 2;
        for (size_t i = 0; i < row.size(); ++i) {
          o.centre[static_cast<size_t>(row[i])] = {x, y};
          if (i + 1 < row.size())
            x += ((item(row[i], size).x + item(row[i + 1], size).x) / 2 + kGap) * f;
        }
        if (r + 1 < rows.size())
          y -= ((extent(row, size).y + extent(rows[r + 1], size).y) / 2 + kGap) * fy;
      }
      o.size = size * room_to_grow(o.centre, size, is_badge, room, kGap, {0, badge});
      o.size = widened(o.centre, o.size, keep, is_badge, room, kGap, {0, badge});
      o.badge = badge;
    }
  }
  return all;
}

// ---------------------------------------------------------------- answer objects

// How a picture of `size` shows its square drawing: the drawing's side on the card and the
// part of it in view, about the part `keep` that the card's pictures keep in view.
struct Crop {
  float scale = 0;  // the drawing's side
  float zoom = 1;   // the cover zoom that makes it that large
  Vec2 from;        // top left of the part in view (fractions of the drawing)
  Vec2 focus;       // the cover focus that shows that part
  // Where a point of the drawing (fractions, top left 0,0) lies, from the picture's centre.
  Vec2 place(Vec2 at, Vec2 size) const {
    return {(at.x - from.x) * scale - size.x / 2, size.y / 2 - (at.y - from.y) * scale};
  }
};
// The pictures of a card show their drawings alike, at the side that holds the largest part an
// answer keeps in view, about the middle of all of them; a picture whose own part that frame
// leaves out is moved as far as it must to show it.
Crop crop_of(Vec2 size, const CardKeep& keep, const Box& own) {
  Crop k;
  k.scale = drawing_side(size, keep.span);
  k.zoom = k.scale / std::max(size.x, size.y);
  const float span[2] = {size.x / k.scale, size.y / k.scale};
  float from[2], focus[2];
  for (int axis = 0; axis < 2; ++axis) {
    auto coord = [axis](Vec2 v) { return axis == 0 ? v.x : v.y; };
    float mid = (coord(keep.all.lo) + coord(keep.all.hi)) / 2;
    mid = std::max(mid, coord(own.hi) - span[axis] / 2);
    mid = std::min(mid, coord(own.lo) + span[axis] / 2);
    from[axis] = span[axis] >= 1 ? 0 : std::clamp(mid - span[axis] / 2, 0.f, 1 - span[axis]);
    focus[axis] = span[axis] >= 1 ? 0.5f : from[axis] + span[axis] / 2;
  }
  k.from = {from[0], from[1]};
  k.focus = {focus[0], focus[1]};
  return k;
}

// The corners of an arrow image `length` long (its width three quarters of that) whose tip is
// at `tip` and whose body goes from there toward `body` (a unit vector, y up).
std::array<Vec2, 4> arrow_corners(Vec2 tip, Vec2 body, float length) {
  const Vec2 across{body.y * length * 0.375f, -body.x * length * 0.375f};
  const Vec2 tail = tip + body * length;
  return {tip + across, tip - across, tail - across, tail + across};
}

// The arrow image or images of a picture of `size` centred at `centre`, aimed as the art's
// list says, and the answer's cursor spot. An arrow is as large as its picture allows, stops
// short of its point, so that the feature it shows stays in the clear, and lies wholly on its
// own picture: shorter where it would reach past the edge, or from another side where even a
// short one would.
void add_arrows(Object& card, const cards::Card& c, int a, Vec2 centre, Vec2 size, const Crop& crop) {
  const cards::Answer& ans = c.answer[a - 1];
  Aims aims = art_of(c, a).aims;
  aims.resize(std::max(ans.arrows, 1));
  const float full = std::clamp(std::min(size.x, size.y) * 0.26f, 24.f, 72.f);
  const float gap = crop.scale * 0.03f + 4;
  auto body_of = [](float direction) {
    const float rad = direction * 3.14159265f / 180.f;
    return Vec2{std::sin(rad), std::cos(rad)};
  };
  // The longest arrow up to `full` that stays on the picture from that side.
  auto fitting = [&](const Aim& aim, float direction) {
    const Vec2 at = crop.place(aim.at, size);
    const Vec2 tip = at + body_of(direction) * gap;
    const Vec2 half = size * 0.5f - Vec2{2, 2};
    float length = full;
    for (; length >= full * 0.5f; length -= 2) {
      bool inside = true;
      for (const Vec2 p : arrow_corners(tip, body_of(direction), length))
        inside = inside && std::fabs(p.x) <= half.x && std::fabs(p.y) <= half.y;
      if (inside) return length;
    }
    return 0.f;
  };
  struct Placed {
    Vec2 tip;
    float direction, length;
  };
  std::vector<Placed> placed;
  for (const Aim& aim : aims) {
    // The art's side, then the other sides clear of the feature, the first where the arrow is
    // at least 0.6 of its length, else the longest; where none of them has room, the side
    // nearest the art's that has.
    Placed best{{}, aim.direction, 0};
    auto consider = [&](float direction) {
      const float length = fitting(aim, direction);
      if (length > best.length)
        best = {centre + crop.place(aim.at, size) + body_of(direction) * gap, direction, length};
      return length >= full * 0.6f;
    };
    bool done = consider(aim.direction);
    for (size_t i = 0; i < aim.clear.size() && !done; ++i) done = consider(aim.clear[i]);
    for (const float turn : {45.f, -45.f, 90.f, -90.f, 135.f, -135.f, 180.f})
      if (best.length <= 0) consider(aim.direction + turn);
    if (best.length <= 0)  // nowhere in the clear: the art's side, short
      best = {centre + crop.place(aim.at, size) + body_of(aim.direction) * gap, aim.direction, full * 0.5f};
    placed.push_back(best);
  }
  for (int k = 0; k < ans.arrows; ++k) {
    const Placed& p = placed[static_cast<size_t>(k)];
    Object* arrow = kit::node(card, cards::arrow_name(c, a, k), p.tip, {p.length * 0.75f, p.length});
    arrow->rect().pivot = {0.5f, 0};
    arrow->rect().rotation = -p.direction;
    kit::image(*arrow, kit::kButtonNormal, "arrow_gray", false);
  }
  const Vec2 spot_at = ans.arrows > 1
                           ? centre
                           : placed[0].tip + body_of(placed[0].direction) * (placed[0].length * 0.5f);
  kit::node(card, cards::spot_name(c, a), spot_at, {10, 10});
}

// ---------------------------------------------------------------- the buttons beside a card
//
// Exit and previous stand at the screen's left edge, next at its right; how high each stands
// follows from the card, as the answers' places do. A move goes where it looks when its
// target lies within 45 degrees of its key's direction (within 22.5 degrees of the diagonal
// between two keys at right angles that lead from one item to the same target, or where the
// way back crosses the way there) and no other item lies nearer that way. Exit and previous take the pair of
// heights, and next the height, at which the fewest of the card's moves go astray; among
// equals, the one nearest their corners (exit top, previous and next bottom), so that a
// button stands where it stood on the card before unless a move needs it elsewhere.

constexpr float kButtonX = 840;     // the buttons' distance from the screen's centre line
constexpr float kButtonRise = 35;   // the circle above its part's centre (the label below it)
constexpr float kSideRoom = 100;    // from a button's centre to the screen's side, by finger
constexpr float kButtonHalf = 95;   // half a button's part, as wide as the label under its circle
constexpr float kButtonClear = 10;  // from a button's part to the card beside it
// The circles' heights: exit and previous keep a part's height apart (the circle at its
// largest and the label under the upper one), next keeps under the player tab.
constexpr float kExitTop = 425, kButtonBottom = -415, kNextTop = 300, kButtonsApart = 240;

struct Way {
  int from, to;
  std::vector<int> keys;
};

// The card's moves, the keys that lead from one item to the same target taken together, and
// a move whose way back goes by a key at right angles taken with that key's reverse.
std::vector<Way> ways_of(nav::Graph g) {
  std::vector<Way> out;
  for (const nav::Node& n : g.nodes())
    for (int key : {nav::kUp, nav::kDown, nav::kLeft, nav::kRight}) {
      const int to = n.moves.to(key);
      if (to == nav::kNoMove) continue;
      auto same = std::find_if(out.begin(), out.end(),
                               [&](const Way& w) { return w.from == n.item && w.to == to; });
      if (same != out.end()) same->keys.push_back(key);
      else out.push_back({n.item, to, {key}});
    }
  auto reverse = [](int key) {
    return key == nav::kUp     ? nav::kDown
           : key == nav::kDown ? nav::kUp
           : key == nav::kLeft ? nav::kRight
                               : nav::kLeft;
  };
  std::vector<Way> cornered = out;
  for (Way& w : cornered)
    for (const Way& back : out) {
      if (back.from != w.to || back.to != w.from) continue;
      for (int key : back.keys) {
        const bool across = std::none_of(w.keys.begin(), w.keys.end(),
                                         [&](int k) { return k == key || k == reverse(key); });
        if (across && w.keys.size() == 1) w.keys.push_back(reverse(key));
      }
    }
  return cornered;
}

Vec2 key_way(int key) {  // canvas units, y up
  return key == nav::kUp     ? Vec2{0, 1}
         : key == nav::kDown ? Vec2{0, -1}
         : key == nav::kLeft ? Vec2{-1, 0}
                             : Vec2{1, 0};
}

bool lies_that_way(Vec2 v, const std::vector<int>& keys) {
  Vec2 u{};
  for (int k : keys) u = u + key_way(k);
  const float n = std::hypot(u.x, u.y);
  if (n == 0) return false;
  u = u * (1 / n);
  const float limit = keys.size() == 1 ? 1.0f : 0.41421356f;  // tan 45, tan 22.5
  const float along = v.x * u.x + v.y * u.y, across = std::fabs(v.x * u.y - v.y * u.x);
  return along > 0 && across <= limit * along;
}

// Where the items of a card stand (canvas units): its answers and the three buttons.
struct Items {
  std::vector<int> present;
  std::array<Vec2, cards::kNext + 1> at{};
};

// Whether a move goes astray: its target is not that way, or an item of `among` (other than
// its ends) lies that way nearer.
bool astray(const Way& w, const Items& items, const std::vector<int>& among) {
  const Vec2 v = items.at[w.to] - items.at[w.from];
  if (!lies_that_way(v, w.keys)) return true;
  const float reach = std::hypot(v.x, v.y);
  for (int i : among) {
    if (i == w.from || i == w.to) continue;
    const Vec2 u = items.at[i] - items.at[w.from];
    if (lies_that_way(u, w.keys) && std::hypot(u.x, u.y) < reach) return true;
  }
  return false;
}

// How many of the moves go astray as `moving` items take one place after another; the moves
// that do not touch them are checked against the others once and then against them alone.
struct Astray {
  const Items& items;
  std::vector<int> moving, still;
  std::vector<const Way*> touching, passing;  // moves from or to a moving item; the others
  int fixed = 0;                              // the others that go astray whatever moves

  Astray(const std::vector<Way>& ways, const Items& it, std::vector<int> m)
      : items(it), moving(std::move(m)) {
    auto is_moving = [&](int i) {
      return std::find(moving.begin(), moving.end(), i) != moving.end();
    };
    for (int i : items.present)
      if (!is_moving(i)) still.push_back(i);
    for (const Way& w : ways)
      if (is_moving(w.from) || is_moving(w.to)) touching.push_back(&w);
      else if (astray(w, items, still)) ++fixed;
      else passing.push_back(&w);
  }
  int count() const {
    int n = fixed;
    for (const Way* w : touching) n += astray(*w, items, items.present);
    for (const Way* w : passing) n += astray(*w, items, moving);
    return n;
  }
};

// The heights of the circles of exit, previous and next beside a card whose answers stand at
// `centre` (the card's space), searched in steps, and how many moves still go astray.
struct ButtonHeights {
  std::array<float, 3> h;
  int astray;
};
ButtonHeights button_heights(const cards::Graph& g, const std::vector<Vec2>& centre) {
  const std::vector<Way> ways = ways_of(g.graph());
  Items items;
  for (int a = 1; a <= static_cast<int>(centre.size()); ++a)
    items.present.push_back(a), items.at[a] = centre[a - 1] + Vec2{0, kCardY};
  for (int b : {cards::kExit, cards::kPrevious, cards::kNext}) items.present.push_back(b);
  std::array<float, 3> h = {kExitTop, kButtonBottom, kButtonBottom};
  auto place = [&] {
    items.at[cards::kExit] = {-kButtonX, h[0]};
    items.at[cards::kPrevious] = {-kButtonX, h[1]};
    items.at[cards::kNext] = {kButtonX, h[2]};
  };
  auto off_corner = [&](const std::array<float, 3>& c) {
    return (kExitTop - c[0]) + (c[1] - kButtonBottom) + (c[2] - kButtonBottom);
  };
  // Steps of 60 over the whole range, then of 20 about the best; exit and previous together,
  // then next.
  std::array<float, 3> best = h;
  int fewest = 1 << 30;
  auto consider = [&](const Astray& moves) {
    place();
    const int n = moves.count();
    if (n < fewest || (n == fewest && off_corner(h) < off_corner(best))) fewest = n, best = h;
  };
  place();
  const Astray pair(ways, items, {cards::kExit, cards::kPrevious});
  for (const float step : {60.f, 20.f}) {
    const std::array<float, 3> about = best;
    const float reach = step == 60.f ? 2000.f : 40.f;
    for (float exit = kExitTop; exit >= kButtonBottom + kButtonsApart; exit -= step)
      for (float previous = kButtonBottom; previous <= exit - kButtonsApart; previous += step)
        if (std::fabs(exit - about[0]) <= reach && std::fabs(previous - about[1]) <= reach)
          h[0] = exit, h[1] = previous, consider(pair);
  }
  h = best, place(), fewest = 1 << 30;
  const Astray next_one(ways, items, {cards::kNext});
  for (float next = kButtonBottom; next <= kNextTop; next += 20) h[2] = next, consider(next_one);
  h = best;
  place();
  return {h, Astray(ways, items, {}).count()};
}

// Where a card's answers and buttons stand follows from the card table alone: worked out once
// a card, by the first thread that asks (prepare_card_places() asks for every card at start-up,
// on a thread of its own), not again each time the scene is built.
// The answers stand as far apart as their room allows, up to half as far again as they need,
// or closer where fewer moves then go astray.
struct CardPlaces {
  std::once_flag once;
  AnswerLayout layout;
  std::array<float, 3> heights{};
};

std::array<CardPlaces, cards::kCardCount>& card_places_table() {
  static std::array<CardPlaces, cards::kCardCount> all;
  return all;
}

const CardPlaces& card_places(int index) {
  CardPlaces& p = card_places_table()[static_cast<size_t>(index)];
  std::call_once(p.once, [&] {
    const cards::Card& c = cards::card_table()[index];
    const cards::Graph& graph = cards::graphs()[std::clamp(c.graph, 0, cards::kGraphCount - 1)];
    // A badge between two answers of a row takes only its own room in its row at the card's
    // edge, where that sends no more moves astray (the others keep a picture's room there, which
    // the moves to the buttons beside them are laid out for).
    bool between = false;
    for (int m = 0; m < c.answers; ++m)
      between = between || badge_between(c, graph, c.answers, m).first >= 0;
    int fewest = 1 << 30;
    for (const bool tight : {true, false})
      for (AnswerLayout& tried : !tight || between
                                     ? place_answers(c, graph, kCardArea, card_keep(c).span,
                                                     {1.5f, 1.25f, 1.f}, tight, BadgeRule{})
                                     : std::vector<AnswerLayout>{}) {
        const ButtonHeights b = button_heights(graph, tried.centre);
        if (b.astray < fewest) fewest = b.astray, p.layout = std::move(tried), p.heights = b.h;
      }
  });
  return p;
}

// On a phone or tablet, used by finger, the buttons keep their corners on every card, under the
// thumbs, so a finger finds them where it found them on the card before; where keys move the
// highlight (desktop, television) they stand where the card's moves need them.
bool by_finger() {
  const auto platform = engine::platform().runtime_platform();
  return !tv_build() && (platform == engine::RuntimePlatform::Android ||
                         platform == engine::RuntimePlatform::IPhonePlayer);
}

// By finger the buttons stand at the screen's sides, however wide it is.
float button_x() {
  return by_finger() ? std::max(kButtonX, engine::ui::canvas().width / 2 - kSideRoom) : kButtonX;
}

// The title and prompt above the card (the prompt's box in their part). By finger they stand
// nearer the screen's top, and the card reaches from just under the prompt to near the screen's
// foot.
constexpr float kQuestionY = 430, kFingerQuestionY = 450;
constexpr float kPromptY = -40, kPromptHeight = 124;
constexpr float kUnderPrompt = 6;  // from the prompt's box to the card's plate, by finger
constexpr float kAboveFoot = 10;   // from the card's plate to the screen's foot, by finger

float question_y() { return by_finger() ? kFingerQuestionY : kQuestionY; }

// The top and foot of the card's plate by finger.
std::pair<float, float> finger_plate() {
  const float top = kFingerQuestionY + kPromptY - kPromptHeight / 2 - kUnderPrompt;
  const float foot = std::min(-engine::ui::canvas().height / 2 + kAboveFoot,
                              top - kCardArea.y - kPlateMargin);
  return {top, foot};
}

// Where the pictures go: by finger, the whole width between the buttons' parts and the height
// between the prompt and the screen's foot.
Vec2 card_area() {
  if (!by_finger()) return kCardArea;
  const auto [top, foot] = finger_plate();
  return {std::max(kCardArea.x, 2 * (button_x() - kButtonHalf - kButtonClear) - kPlateMargin),
          top - foot - kPlateMargin};
}

// The height of the card's centre.
float card_y() {
  if (!by_finger()) return kCardY;
  const auto [top, foot] = finger_plate();
  return (top + foot) / 2;
}

// By finger the answers stand where their pictures show the largest: in rows in their order,
// or where the card's moves put them, in the width between the buttons or in the card's own
// room (as keys have them), whichever shows the part they keep in view the largest; of those
// that show it alike, the one with the largest pictures. A key still moves the highlight by
// the card's graph, which no longer shows on the card. Worked out once a card and room.
struct FingerPlaces {
  std::once_flag once;
  AnswerLayout layout;
};

const AnswerLayout& finger_layout(int index, Vec2 area) {
  constexpr float kHair = 0.5f;
  static std::mutex m;
  // Kept to the end of the run, as the art's list is.
  static auto* const all = new std::map<std::pair<long, long>, std::array<FingerPlaces, cards::kCardCount>>;
  FingerPlaces* p = nullptr;
  {
    std::lock_guard<std::mutex> held(m);
    p = &(*all)[{std::lround(area.x), std::lround(area.y)}][static_cast<size_t>(index)];
  }
  std::call_once(p->once, [&] {
    const cards::Card& c = cards::card_table()[index];
    const cards::Graph& graph = cards::graphs()[std::clamp(c.graph, 0, cards::kGraphCount - 1)];
    const Vec2 keep = card_keep(c).span;
    // The badge keeps the size the keys give it.
    const float badge = card_places(index).layout.badge;
    std::vector<AnswerLayout> tried = rows_for_a_finger(c, area, keep, badge, {1.5f, 1.25f, 1.f});
    // Where the card's moves put them, the badge as the keys size it or as they leave it.
    for (const bool tight : {true, false})
      for (const BadgeRule rule : {BadgeRule{0, badge}, BadgeRule{}})
        for (AnswerLayout& l : place_answers(c, graph, area, keep, {1.5f, 1.25f, 1.f}, tight, rule))
          tried.push_back(std::move(l));
    // Never smaller than as keys have them: not drawn smaller, not narrower on either side,
    // not less to touch.
    p->layout = card_places(index).layout;
    const Vec2 keys = p->layout.size;
    const float least = picture_score(keys, keep);
    float best = least;
    for (AnswerLayout& l : tried) {
      const float score = picture_score(l.size, keep);
      const float most = p->layout.size.x * p->layout.size.y;
      // Up to a hair: the layouts keep a hair short of their room, each its own way.
      const bool no_smaller = score >= least - kHair &&
                              std::min(l.size.x, l.size.y) >= std::min(keys.x, keys.y) - kHair &&
                              l.size.x * l.size.y >= keys.x * keys.y * 0.999f;
      if (no_smaller && (score > best * 1.01f || (score >= best * 0.99f && l.size.x * l.size.y > most)))
        best = std::max(best, score), p->layout = std::move(l);
    }
  });
  return p->layout;
}

void build_card(Object& test_obj, int index, app_2_testing& screen) {
  const cards::Card& c = cards::card_table()[index];
  const bool finger = by_finger();
  const Vec2 area = card_area();
  Object* card = kit::node(test_obj, cards::card_name(c), {0, 0}, area);
  const CardPlaces& places = card_places(index);
  const AnswerLayout& layout = finger ? finger_layout(index, area) : places.layout;
  // By finger the bottom buttons stand high enough for the label under their circle as the
  // phones' size classes grow it.
  static constexpr std::array<float, 3> kCorners = {kExitTop, kButtonBottom + 30, kButtonBottom + 30};
  const std::array<float, 3>& heights = finger ? kCorners : places.heights;
  const float x = button_x();
  screen.button_places.resize(cards::kCardCount);
  screen.button_places[index] = {Vec2{-x, heights[0] - kButtonRise}, Vec2{-x, heights[1] - kButtonRise},
                                 Vec2{x, heights[2] - kButtonRise}};
  const Vec2 size = layout.size;
  const CardKeep keep = card_keep(c);
  for (int a = 1; a <= static_cast<int>(layout.centre.size()); ++a) {
    const cards::Answer& ans = c.answer[a - 1];
    const Vec2 centre = layout.centre[a - 1];
    const std::string sprite = picture_sprite(c, a);
    // The mark frames the chosen picture, its tick in the frame's corner; made right after the
    // picture so the picture's arrows lie on top of it.
    auto add_mark = [&](Object* pic) {
      const Vec2 mark_size = pic->rect().size_delta + Vec2{16, 16};
      Object* mark = kit::image_object(*card, cards::mark_name(c, a), centre, mark_size, kit::kArt,
                                       "answer_mark");
      mark->get<engine::Image>()->raycast_target = false;
      mark->set_active(false);
    };
    Object* pic = nullptr;
    if (ans.none()) {
      // The none answer's picture is its arrow image: a round badge, highlighted by its colour.
      const float badge = layout.badge;
      pic = kit::image_object(*card, cards::arrow_name(c, a), centre, {badge, badge},
                              kit::kButtonNormal, sprite);
      pic->get<engine::Image>()->preserve_aspect = true;
      add_mark(pic);
      kit::node(*card, cards::spot_name(c, a), {centre.x, centre.y - badge * 0.3f}, {10, 10});
    } else {
      const Crop crop = crop_of(size, keep, keep.own[static_cast<size_t>(a - 1)]);
      pic = kit::image_object(*card, "pic" + cards::spot_name(c, a).substr(10), centre, size,
                              kit::kButtonNormal, sprite);
      pic->get<engine::Image>()->cover = true;
      pic->get<engine::Image>()->cover_focus = crop.focus;
      pic->get<engine::Image>()->cover_zoom = crop.zoom;
      add_mark(pic);
      add_arrows(*card, c, a, centre, size, crop);
    }
    auto* relay = pic->add<image_collider>();
    relay->Capp_2_testing = &screen;
    relay->WhichOne = a;
    relay->bind_pointer_events();
  }
  card->set_active(false);
}

engine::AnimTrack track_xy(bool x, std::vector<engine::Keyframe> keys) {
  return x ? engine::track_pos_x("", std::move(keys)) : engine::track_pos_y("", std::move(keys));
}

// The card's animations and their events.
engine::Animator* card_animator(Object& holder, app_2_testing& s) {
  using engine::AnimEvent;
  auto* an = holder.add<engine::Animator>();
  auto& l = an->add_layer();
  // Far enough aside for the card to leave the screen, however wide both are.
  const float out = 1300,
              side = std::max(2200.f, (engine::ui::canvas().width + holder.rect().size_delta.x) / 2 + 20);
  int hidden = an->add_state(
      l, "hidden", clip("hidden", 0, {track_xy(true, {{0, 0}}), track_xy(false, {{0, -out}})}));
  int up = an->add_state(l, "card_up",
                         clip("card_up", 0.5f,
                              {track_xy(true, {{0, 0}}), track_xy(false, {{0, -out}, {0.5f, 0}})},
                              {AnimEvent{0, "PlaySlide"}, AnimEvent{0.5f, "CardJustStarted"}}));
  int shown = an->add_state(l, "shown",
                            clip("shown", 0, {track_xy(true, {{0, 0}}), track_xy(false, {{0, 0}})}));
  auto swap = [&](const char* name, float dir, const char* end_event) {
    return an->add_state(
        l, name,
        clip(name, 0.7f,
             {track_xy(true, {{0, 0}, {0.3f, -dir * side}, {0.3001f, dir * side}, {0.7f, 0}}),
              track_xy(false, {{0, 0}})},
             {AnimEvent{0, "PlaySlide"}, AnimEvent{0.31f, "SetCorrectQuestion"},
              AnimEvent{0.7f, end_event}}));
  };
  int next = swap("card_next", 1, "ClickNextFinished");
  int previous = swap("card_previous", -1, "ClickPreviousFinished");
  int upleave = an->add_state(l, "card_upleave",
                              clip("card_upleave", 0.5f, {track_xy(false, {{0, 0}, {0.5f, out}})},
                                   {AnimEvent{0, "PlaySlide"}, AnimEvent{0.5f, "CardJustUp"}}));
  int gone = an->add_state(l, "gone", clip("gone", 0, {track_xy(false, {{0, out}})}));
  int exit = an->add_state(l, "card_exit",
                           clip("card_exit", 0.5f, {track_xy(false, {{0, 0}, {0.5f, -out}})},
                                {AnimEvent{0, "PlaySlide"}, AnimEvent{0.5f, "CardJustDown"}}));
  an->add_transition(l, hidden, up, {trigger("card_up")});
  an->add_transition(l, up, shown, {}, true);
  an->add_transition(l, shown, next, {trigger("card_next")});
  an->add_transition(l, next, shown, {}, true);
  an->add_transition(l, shown, previous, {trigger("card_previous")});
  an->add_transition(l, previous, shown, {}, true);
  an->add_transition(l, shown, upleave, {trigger("card_upleave")});
  an->add_transition(l, upleave, gone, {}, true);
  an->add_transition(l, shown, exit, {trigger("card_exit")});
  an->add_transition(l, exit, gone, {}, true);
  any_state(l, hidden, "reset");
  l.default_state = hidden;

  an->bind_event("CardJustStarted", &s, &app_2_testing::CardJustStarted);
  an->bind_event("SetCorrectQuestion", &s, &app_2_testing::SetCorrectQuestion);
  an->bind_event("ClickNextFinished", &s, &app_2_testing::ClickNextFinished);
  an->bind_event("ClickPreviousFinished", &s, &app_2_testing::ClickPreviousFinished);
  an->bind_event("CardJustUp", &s, &app_2_testing::CardJustUp);
  an->bind_event("CardJustDown", &s, &app_2_testing::CardJustDown);
  an->bind_event("PlaySlide", &s, &app_2_testing::PlaySlide);
  return an;
}

// A round button of the question screen: image, cursor spot, pointer and touch bindings.
Object* screen_button(Object& parent, const std::string& name, Vec2 pos, const std::string& icon,
                      const std::string& code, app_2_testing& s, void (app_2_testing::*enter)(),
                      void (app_2_testing::*exit)(), void (app_2_testing::*down)(),
                      void (app_2_testing::*touch)(), engine::Handle<engine::Image>& img,
                      engine::Handle<Object>& spot) {
  Object* part = kit::node(parent, "obj_" + name, pos, {200, 170});
  // The circle grows about its centre in the larger size classes (up to 1.3): its label keeps
  // clear of it below.
  Object* b = kit::image_object(*part, name, {0, 35}, {130, 130}, kit::kButtonNormal, "button_round");
  kit::image_object(*b, name + "_icon", {0, 0}, {70, 70}, kit::kInk, icon)->get<engine::Image>()->raycast_target = false;
  if (!code.empty()) kit::code_label(*part, name + "_text", {0, -72}, {220, 36}, code, 28);
  Object* sp = kit::node(*part, name + "_spot", {0, -10}, {10, 10});
  engine::Handle<app_2_testing> h = &s;
  kit::on_pointer(*b, {.enter =
                           [h, enter] {
                             if (h) (h.get()->*enter)();
                           },
                       .exit =
                           [h, exit] {
                             if (h) (h.get()->*exit)();
                           },
                       .click =
                           [h, touch] {
                             if (h) (h.get()->*touch)();
                           },
                       .down =
                           [h, down] {
                             if (h) (h.get()->*down)();
                           }});
  img = b->get<engine::Image>();
  spot = sp;
  return part;
}

}  // namespace

app_2_testing* build_question_screen(Object& canvas) {
  Object* root = kit::stretched(canvas, "testing_card");
  auto* s = root->add<app_2_testing>();
  s->Canvas = &canvas;

  s->obj_mask = kit::backdrop(*root, "obj_mask", engine::Color{0.02f, 0.03f, 0.08f, 0.82f});

  // Card area: a card plate, and the holder the card animator moves.
  const Vec2 area = card_area(), plate = area + Vec2{kPlateMargin, kPlateMargin};
  Object* all = kit::node(*root, "obj_all_test", {0, card_y()}, plate);
  s->obj_all_test = all;
  Object* holder = kit::node(*all, "CardHolder", {0, 0}, plate);
  kit::image_object(*holder, "CardPlate", {0, 0}, plate, kit::kArt, "card")->get<engine::Image>()->raycast_target =
      false;
  for (int t = 1; t <= cards::kTestCount; ++t) {
    Object* test_obj = kit::node(*holder, cards::test_object_name(t), {0, 0}, area);
    for (int i = 0; i < cards::kCardCount; ++i)
      if (cards::card_table()[i].test == t) build_card(*test_obj, i, *s);
    test_obj->set_active(false);
  }
  s->card_animator = card_animator(*holder, *s);

  // Title and prompt above the card.
  Object* q = kit::node(*root, "obj_question", {0, question_y()}, {1500, 170});
  s->obj_question = q;
  // The prompt has room for two lines at the largest size class's font.
  Object* title = kit::code_label(*q, "question_title", {0, 50}, {1300, 64}, "", 52, kit::kGold);
  s->question_title_text = title->get<languageSet>();
  s->question_title_txt = title->get<engine::Text>();
  s->question_title_txt->set_auto_size(true);
  s->question_title_txt->set_max_font_size(56);
  // Clear of the player tab at the top right (x from 590), narrowed on both sides to stay
  // centred; a long prompt shrinks to keep to its two lines, never below what a phone reads.
  Object* prompt = kit::code_label(*q, "question_main", {0, kPromptY}, {1160, kPromptHeight}, "",
                                   42, kit::kCream);
  s->question_main_text = prompt->get<languageSet>();
  s->question_main_txt = prompt->get<engine::Text>();
  kit::shrink_to_fit(*s->question_main_txt, 37);

  // Exit top left, previous bottom left, next bottom right, in reach of both thumbs; each card
  // moves them up or down their edge to where its keys lead (button_heights).
  s->obj_exit = screen_button(*root, "exit_btn", {-kButtonX, kExitTop - kButtonRise}, "icon_exit",
                              "201|16", *s, &app_2_testing::Event_Leave_Enter,
                              &app_2_testing::Event_Leave_Exit, &app_2_testing::Event_Leave_click,
                              &app_2_testing::Touch_ClickExit, s->exit_btn_img, s->exit_spot);
  s->obj_prev = screen_button(*root, "previous_btn", {-kButtonX, kButtonBottom - kButtonRise},
                              "icon_left", "201|15", *s, &app_2_testing::Event_Previous_Enter,
                              &app_2_testing::Event_Previous_Exit, &app_2_testing::Event_Previous_click,
                              &app_2_testing::Touch_ClickPreviousArrow, s->previous_btn_img,
                              s->previous_spot);
  s->obj_next = screen_button(*root, "next_btn", {kButtonX, kButtonBottom - kButtonRise},
                              "icon_right", "201|14", *s, &app_2_testing::Event_Next_Enter,
                              &app_2_testing::Event_Next_Exit, &app_2_testing::Event_Next_click,
                              &app_2_testing::Touch_ClickNextArrow, s->next_btn_img, s->next_spot);
  s->exit_rect = s->exit_btn_img->object();
  s->previous_rect = s->previous_btn_img->object();
  s->next_rect = s->next_btn_img->object();

  // Player tab top right.
  Object* tab = kit::node(*root, "obj_tab", {760, 460}, {340, 90});
  s->obj_tab = tab;
  Object* tab_img = kit::image_object(*tab, "tabname", {0, 0}, {340, 90}, kit::kButtonNormal, "tab");
  tab_img->get<engine::Image>()->raycast_target = false;
  s->tabname_img = tab_img->get<engine::Image>();
  Object* tab_label = kit::code_label(*tab, "bara_players", {0, 0}, {300, 70}, "", 36, kit::kInk);
  s->bara_players_text = tab_label->get<languageSet>();
  s->bara_players_txt = tab_label->get<engine::Text>();
  s->bara_players_txt->set_auto_size(true);
  s->bara_players_txt->set_max_font_size(38);

  s->mouse_out_spot = kit::node(*root, "testing_mouse_out_spot", {0, -900}, {10, 10});

  s->sound_select = kit::sound(*root, "testing_sound_select", "select");
  s->sound_ok = kit::sound(*root, "testing_sound_ok", "ok");
  s->sound_slide = kit::sound(*root, "testing_sound_slide", "slide");
  s->sound_wrong = kit::sound(*root, "testing_sound_wrong", "wrong");
  s->sound_click = kit::sound(*root, "testing_sound_click", "click");
  s->sound_choice1 = kit::sound(*root, "testing_sound_choice1", "choice1");
  s->sound_choice2 = kit::sound(*root, "testing_sound_choice2", "choice2");
  s->sound_choice3 = kit::sound(*root, "testing_sound_choice3", "choice3");

  s->but_normal = kit::kButtonNormal;
  s->but_selected = kit::kButtonSelected;
  s->but_pressed = kit::kButtonPressed;
  s->but_deactivated = kit::kButtonDeactivated;
  s->but_deselected = engine::Color{0.75f, 0.64f, 0.42f, 1};
  s->but_depressed = engine::Color{0.55f, 0.3f, 0.28f, 1};
  s->cursor_speed = -16;
  return s;
}

void prepare_card_places() {
  static std::once_flag started;
  std::call_once(started, [] {
    card_places_table();  // made before the thread, so it outlives it at exit
    // The future's end at exit waits for the thread.
    static std::future<void> done = std::async(std::launch::async, [] {
      picture_art();  // the art's list is read here too, not in the frame that builds the scene
      for (int i = 0; i < cards::kCardCount; ++i) card_places(i);
    });
  });
}

}  // namespace vellmira::scenes::tests_scene
