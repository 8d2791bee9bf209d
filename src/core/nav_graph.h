#pragma once
// Navigation graphs: the items a screen's highlight moves over (by their highlight numbers)
// and, for each item, the item each of the four directions leads to. A screen keeps its graph
// as a constant table of nodes and asks it for the next highlight; what confirm and back do
// stays with the screen.
//
//   constexpr nav::Node kGraph[] = {{1, {.down = 2}}, {2, {.up = 1, .right = 3}}, {3, {.left = 2}}};
//   static_assert(nav::targets_exist(kGraph));
//   if (const int to = nav::Graph(kGraph).to(globals::joystickno, direction)) SelectButton(to);
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

#include "src/core/input_codes.h"

namespace vellmira::nav {

// The target of a direction that leads nowhere.
inline constexpr int kNoMove = 0;

// The moves out of one item: the item each direction leads to, or kNoMove.
struct Moves {
  int up = kNoMove, down = kNoMove, left = kNoMove, right = kNoMove;

  // The target of a direction code; kNoMove for confirm, back and any other code.
  constexpr int to(int direction) const {
    switch (direction) {
      case kUp: return up;
      case kDown: return down;
      case kLeft: return left;
      case kRight: return right;
      default: return kNoMove;
    }
  }
};

// One item of a graph and its moves.
struct Node {
  int item;
  Moves moves;
};

// A view of a table of nodes, each item at most once.
class Graph {
 public:
  constexpr Graph() = default;
  constexpr Graph(std::span<const Node> nodes) : nodes_(nodes) {}
  template <std::size_t N>
  constexpr Graph(const Node (&nodes)[N]) : nodes_(nodes) {}
  template <std::size_t N>
  constexpr Graph(const std::array<Node, N>& nodes) : nodes_(nodes) {}

  // The node of `item`, or null when the graph has none.
  constexpr const Node* find(int item) const {
    for (const Node& n : nodes_)
      if (n.item == item) return &n;
    return nullptr;
  }
  // The item a direction code leads to from `item`; kNoMove when the graph has no such item
  // or that way leads nowhere.
  constexpr int to(int item, int direction) const {
    const Node* n = find(item);
    return n ? n->moves.to(direction) : kNoMove;
  }
  constexpr std::span<const Node> nodes() const { return nodes_; }

 private:
  std::span<const Node> nodes_;
};

// The graphs of items in a line, in the order given: a row (left and right step along it), a
// column (up and down, the first item at the top) and a ring (a row whose ends lead to each
// other).
template <std::size_t N>
constexpr std::array<Node, N> line(const int (&items)[N], bool across, bool wrap) {
  std::array<Node, N> nodes{};
  for (std::size_t i = 0; i < N; ++i) {
    const int before = i > 0 ? items[i - 1] : wrap ? items[N - 1] : kNoMove;
    const int after = i + 1 < N ? items[i + 1] : wrap ? items[0] : kNoMove;
    nodes[i].item = items[i];
    (across ? nodes[i].moves.left : nodes[i].moves.up) = before;
    (across ? nodes[i].moves.right : nodes[i].moves.down) = after;
  }
  return nodes;
}
template <std::size_t N>
constexpr std::array<Node, N> row(const int (&items)[N]) {
  return line(items, true, false);
}
template <std::size_t N>
constexpr std::array<Node, N> column(const int (&items)[N]) {
  return line(items, false, false);
}
template <std::size_t N>
constexpr std::array<Node, N> ring(const int (&items)[N]) {
  return line(items, true, true);
}

// The table check: every target is kNoMove, an item of the graph or one of `outside` (targets
// the screen resolves itself, such as items of another graph), and no item is there twice.
constexpr bool targets_exist(Graph g, std::initializer_list<int> outside = {}) {
  for (const Node& n : g.nodes()) {
    if (g.find(n.item) != &n) return false;
    for (const int target : {n.moves.up, n.moves.down, n.moves.left, n.moves.right}) {
      if (target == kNoMove || g.find(target)) continue;
      bool resolved = false;
      for (const int o : outside) resolved = resolved || o == target;
      if (!resolved) return false;
    }
  }
  return true;
}

}  // namespace vellmira::nav
