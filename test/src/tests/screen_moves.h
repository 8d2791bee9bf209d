#pragma once
// The moves of a navigation graph against where its items stand on screen. A move goes where
// it looks when its target lies within 45 degrees of its key's direction (a target that two
// keys at right angles both lead to lies between the two) and no other item lies nearer that
// way. Moves the graph makes impossible are excused one by one, each with its reason; an
// excuse that a move no longer needs is a fault too, so the list stays true, except for a
// standing excuse, which covers a kind of move that the graph and the screen's fixed parts
// (corner buttons, rows) decide whatever the layout does.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/types.h"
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
};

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

// Whether `v` (from the move's start) lies that way: in the 45-degree cone of a single key, or
// on the far side of both keys of a pair. A pixel of slack keeps a point on the edge inside.
inline bool that_way(engine::Vec2 v, const std::vector<int>& keys) {
  constexpr float kSlack = 1;
  if (keys.size() == 1) {
    const engine::Vec2 u = key_direction(keys[0]);
    const float along = v.x * u.x + v.y * u.y, across = std::fabs(v.x * u.y - v.y * u.x);
    return along > 0 && across <= along + kSlack;
  }
  for (int key : keys) {
    const engine::Vec2 u = key_direction(key);
    if (!(v.x * u.x + v.y * u.y > 0)) return false;
  }
  return true;
}

// What is wrong with each move that does not go where it looks and is not excused, and each
// excuse that no move needs. `at` holds every item on screen (screen pixels, y down); moves
// between items that are not on screen are skipped.
inline std::vector<std::string> faults(const std::vector<Move>& moves,
                                       const std::map<int, engine::Vec2>& at,
                                       const std::vector<Excuse>& excuses) {
  static const char* const kKey = "-UDLR";
  std::vector<std::string> out;
  std::vector<bool> used(excuses.size(), false);
  for (const Move& m : moves) {
    auto a = at.find(m.from), b = at.find(m.to);
    if (a == at.end() || b == at.end()) continue;
    const engine::Vec2 v = b->second - a->second;
    const float dist = std::hypot(v.x, v.y);
    std::ostringstream what;
    if (!that_way(v, m.keys)) {
      what << "goes (" << v.x << ", " << v.y << ")";
    } else {
      for (const auto& [item, p] : at) {
        if (item == m.from || item == m.to) continue;
        const engine::Vec2 w = p - a->second;
        if (that_way(w, m.keys) && std::hypot(w.x, w.y) < dist) what << "passes " << item << " ";
      }
    }
    if (what.str().empty()) continue;
    bool excused = false;
    for (size_t i = 0; i < excuses.size(); ++i)
      if (excuses[i].from == m.from && excuses[i].to == m.to) excused = used[i] = true;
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

}  // namespace screen_moves
