#pragma once
// The moves of a navigation graph against where its items stand on screen, as drawn. A move
// goes where it looks when some part of its target lies within 45 degrees of its key's
// direction from the middle of the item it starts from (a target that two keys at right angles
// both lead to, within 22.5 degrees of the diagonal between them), and the middle of no other
// item lies nearer that way: a wide key below a row of narrow ones lies below each of them.
// Moves the graph makes impossible are excused one by one, each with its reason; a move that
// turns back (more than 90 degrees off) needs an excuse that says so. An excuse that a move no
// longer needs is a fault too, so the list stays true, except for a standing excuse, which
// covers a kind of move that the graph and the screen's fixed parts (corner buttons, rows)
// decide whatever the layout does.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/platform/platform.h"
#include "engine/ui/layout.h"
#include "src/core/input_codes.h"
#include "src/core/nav_graph.h"

namespace screen_moves {

namespace nav = vellmira::nav;

// A move from one item to another by one key, or by two keys at right angles.
struct Move {
  int from, to;
  std::vector<int> keys;
};

// A move the graph makes impossible to show, and why.
struct Excuse {
  int from, to;
  const char* reason;
  bool standing = false;
  bool backwards = false;  // the move turns back, more than 90 degrees off its way
};

// Where an item stands: its centre and half its size (screen pixels, y down).
struct Spot {
  engine::Vec2 at;
  engine::Vec2 half{};
  Spot() = default;
  Spot(engine::Vec2 centre, engine::Vec2 half_size = {}) : at(centre), half(half_size) {}
};

// An object's spot on screen: the box around its rect's corners.
inline Spot spot_of(const engine::Object& o) {
  const auto k = engine::ui::canvas_corners(o);
  engine::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (const engine::Vec2& c : k) {
    const engine::Vec2 s = engine::ui::canvas_to_screen(c);
    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
  }
  return {engine::ui::screen_center(o), (hi - lo) * 0.5f};
}

inline engine::Vec2 key_direction(int key) {  // screen pixels, y down
  switch (key) {
    case nav::kUp: return {0, -1};
    case nav::kDown: return {0, 1};
    case nav::kLeft: return {-1, 0};
    default: return {1, 0};
  }
}

inline int opposite(int key) {
  switch (key) {
    case nav::kUp: return nav::kDown;
    case nav::kDown: return nav::kUp;
    case nav::kLeft: return nav::kRight;
    default: return nav::kLeft;
  }
}

// The graph a screen makes, found by highlighting each item and pressing each of `keys` on it;
// `highlight` returns whether the item took the highlight (an item keys never reach makes no
// moves), `press` the highlight the key left. A key that leaves the highlight where it was
// makes no move.
inline std::vector<nav::Node> probe(const std::vector<int>& items, const std::function<bool(int)>& highlight,
                                    const std::function<int(int key)>& press,
                                    const std::vector<int>& keys = {nav::kUp, nav::kDown,
                                                                    nav::kLeft, nav::kRight}) {
  std::vector<nav::Node> nodes;
  for (int item : items) {
    nav::Node n{item, {}};
    int* to[] = {&n.moves.up, &n.moves.down, &n.moves.left, &n.moves.right};
    for (int key : keys) {
      if (!highlight(item)) break;
      if (const int now = press(key); now != item) *to[key - 1] = now;
    }
    nodes.push_back(n);
  }
  return nodes;
}

// The graph's moves, the keys that lead from one item to the same target taken together.
// Where the way back goes by a key at right angles (up to an item whose right comes back),
// the two moves are one corner: the target lies between the key and the way back's reverse.
// `resolve` maps a target the screen resolves itself (such as "into the hand") to an item.
inline std::vector<Move> moves_of(nav::Graph g, const std::map<int, int>& resolve = {}) {
  std::vector<Move> out;
  for (const nav::Node& n : g.nodes())
    for (int key : {nav::kUp, nav::kDown, nav::kLeft, nav::kRight}) {
      int to = n.moves.to(key);
      if (auto it = resolve.find(to); it != resolve.end()) to = it->second;
      if (to == nav::kNoMove) continue;
      bool joined = false;
      for (Move& m : out)
        if (m.from == n.item && m.to == to) m.keys.push_back(key), joined = true;
      if (!joined) out.push_back({n.item, to, {key}});
    }
  std::vector<Move> cornered = out;
  for (Move& m : cornered)
    for (const Move& back : out) {
      if (back.from != m.to || back.to != m.from) continue;
      for (int key : back.keys) {
        const int reverse = opposite(key);
        bool across = true;
        for (int k : m.keys) across = across && k != key && k != reverse;
        if (across && m.keys.size() == 1) m.keys.push_back(reverse);
      }
    }
  return cornered;
}
inline std::vector<Move> moves_of(const std::vector<nav::Node>& nodes) {
  return moves_of(nav::Graph(std::span<const nav::Node>(nodes)));
}

// The way of a move's keys: the key's direction, or the diagonal between a pair's.
inline engine::Vec2 way_of(const std::vector<int>& keys) {
  engine::Vec2 d{};
  for (int key : keys) d = d + key_direction(key);
  const float n = std::hypot(d.x, d.y);
  return n > 0 ? d * (1 / n) : engine::Vec2{1, 0};
}

// How far off its way a move to `v` goes, in degrees.
inline float degrees_off(engine::Vec2 v, const std::vector<int>& keys) {
  const engine::Vec2 u = way_of(keys);
  return std::atan2(std::fabs(v.x * u.y - v.y * u.x), v.x * u.x + v.y * u.y) * 180 / 3.14159265f;
}

// Whether `v` (from the move's start) lies that way: within 45 degrees of a single key's
// direction, within 22.5 of a pair's diagonal. A pixel of slack keeps a point on the edge
// inside.
inline bool that_way(engine::Vec2 v, const std::vector<int>& keys) {
  constexpr float kSlack = 1;
  const float limit = keys.size() == 1 ? 1.0f : 0.41421356f;  // tan 45, tan 22.5
  const engine::Vec2 u = way_of(keys);
  const float along = v.x * u.x + v.y * u.y, across = std::fabs(v.x * u.y - v.y * u.x);
  return along > 0 && across <= limit * along + kSlack;
}

// How a spot is seen from the centre of another along a move's way: whether some part of it
// lies that way, how near the nearest such part is, and how far off the way its least-off
// part lies (degrees). The box is sampled on a grid, corners and centre included.
struct Seen {
  bool that_way = false;
  float dist = 0, off = 180;
};
inline Seen seen(const Spot& from, const Spot& to, const std::vector<int>& keys) {
  constexpr int kSteps = 8;
  Seen out;
  out.dist = 1e30f;
  for (int i = 0; i <= kSteps; ++i)
    for (int j = 0; j <= kSteps; ++j) {
      const engine::Vec2 p{to.at.x + to.half.x * (2.0f * i / kSteps - 1),
                           to.at.y + to.half.y * (2.0f * j / kSteps - 1)};
      const engine::Vec2 v = p - from.at;
      if (v.x == 0 && v.y == 0) continue;
      out.off = std::min(out.off, degrees_off(v, keys));
      if (that_way(v, keys))
        out.that_way = true, out.dist = std::min(out.dist, std::hypot(v.x, v.y));
    }
  return out;
}

// What is wrong with each move that does not go where it looks and is not excused, and each
// excuse that no move needs. `at` holds every item on screen; moves between items that are
// not on screen are skipped.
inline std::vector<std::string> faults(const std::vector<Move>& moves, const std::map<int, Spot>& at,
                                       const std::vector<Excuse>& excuses) {
  static const char* const kKey = "-UDLR";
  std::vector<std::string> out;
  std::vector<bool> used(excuses.size(), false);
  for (const Move& m : moves) {
    auto a = at.find(m.from), b = at.find(m.to);
    if (a == at.end() || b == at.end()) continue;
    const Seen target = seen(a->second, b->second, m.keys);
    const bool back = target.off > 90;
    std::ostringstream what;
    if (!target.that_way) {
      const engine::Vec2 v = b->second.at - a->second.at;
      what << (back ? "turns back, " : "") << "goes (" << v.x << ", " << v.y << "), "
           << std::lround(target.off) << " degrees off";
    } else {
      for (const auto& [item, p] : at) {
        if (item == m.from || item == m.to) continue;
        const engine::Vec2 w = p.at - a->second.at;
        if (that_way(w, m.keys) && std::hypot(w.x, w.y) < target.dist)
          what << "passes " << item << " ";
      }
    }
    if (what.str().empty()) continue;
    bool excused = false;
    for (size_t i = 0; i < excuses.size(); ++i)
      if (excuses[i].from == m.from && excuses[i].to == m.to && (excuses[i].backwards || !back))
        excused = used[i] = true;
    if (excused) continue;
    std::ostringstream line;
    line << m.from << " ";
    for (int k : m.keys) line << kKey[k];
    line << " -> " << m.to << " " << what.str();
    out.push_back(line.str());
  }
  for (size_t i = 0; i < excuses.size(); ++i)
    if (!used[i] && !excuses[i].standing)
      out.push_back("excuse " + std::to_string(excuses[i].from) + " -> " +
                    std::to_string(excuses[i].to) + " not needed (" + excuses[i].reason + ")");
  return out;
}

// The window sizes every screen is checked at (pixels): the layout changes with the shape.
inline constexpr int kWindows[][2] = {{1280, 720}, {1920, 1080}, {1024, 768}, {1680, 1050}};

// Lays the app out for a window (or screen) of that size; before the boot.
inline void use_window(int w, int h) {
  engine::platform().override_screen(w, h);
  engine::ui::set_screen_size(static_cast<float>(w), static_cast<float>(h));
}

}  // namespace screen_moves
