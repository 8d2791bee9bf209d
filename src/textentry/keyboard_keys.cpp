#include "src/textentry/keyboard_keys.h"

#include <array>

#include "src/core/nav_graph.h"

namespace vellmira::keys {

namespace {

using K = Kind;

// Rows left to right; the neighbour graph is derived from the row shapes below.
constexpr std::array<Key, kKeyCount> kKeys = {{
    // Letters page, row 1
    {"q", 1, 1, 1, 0, K::Letter, "q"},
    {"w", 2, 1, 1, 1, K::Letter, "w"},
    {"e", 3, 1, 1, 2, K::Letter, "e"},
    {"r", 4, 1, 1, 3, K::Letter, "r"},
    {"t", 5, 1, 1, 4, K::Letter, "t"},
    {"y", 6, 1, 1, 5, K::Letter, "y"},
    {"u", 7, 1, 1, 6, K::Letter, "u"},
    {"i", 8, 1, 1, 7, K::Letter, "i"},
    {"o", 9, 1, 1, 8, K::Letter, "o"},
    {"p", 10, 1, 1, 9, K::Letter, "p"},
    {"back1", 11, 1, 1, 10, K::Function, ""},
    // row 2
    {"a", 12, 1, 2, 0, K::Letter, "a"},
    {"s", 13, 1, 2, 1, K::Letter, "s"},
    {"d", 14, 1, 2, 2, K::Letter, "d"},
    {"f", 15, 1, 2, 3, K::Letter, "f"},
    {"g", 16, 1, 2, 4, K::Letter, "g"},
    {"h", 17, 1, 2, 5, K::Letter, "h"},
    {"j", 18, 1, 2, 6, K::Letter, "j"},
    {"k", 19, 1, 2, 7, K::Letter, "k"},
    {"l", 20, 1, 2, 8, K::Letter, "l"},
    {"return1", 21, 1, 2, 9, K::Function, ""},
    // row 3
    {"caps1", 22, 1, 3, 0, K::Caps, ""},
    {"z", 23, 1, 3, 1, K::Letter, "z"},
    {"x", 24, 1, 3, 2, K::Letter, "x"},
    {"c", 25, 1, 3, 3, K::Letter, "c"},
    {"v", 26, 1, 3, 4, K::Letter, "v"},
    {"b", 27, 1, 3, 5, K::Letter, "b"},
    {"n", 28, 1, 3, 6, K::Letter, "n"},
    {"m", 29, 1, 3, 7, K::Letter, "m"},
    {"papaki", 30, 1, 3, 8, K::Character, "@"},
    {"dot1", 31, 1, 3, 9, K::Character, "."},
    {"caps2", 32, 1, 3, 10, K::Caps, ""},
    // row 4
    {"numbers", 100, 1, 4, 0, K::Function, ""},
    {"space1", 33, 1, 4, 1, K::Character, " "},
    {"line1a", 34, 1, 4, 2, K::Character, "_"},
    {"line2a", 35, 1, 4, 3, K::Character, "-"},
    {"exit1", 36, 1, 4, 4, K::Function, ""},
    // Numbers page, row 1
    {"1", 50, 2, 1, 0, K::Character, "1"},
    {"2", 51, 2, 1, 1, K::Character, "2"},
    {"3", 52, 2, 1, 2, K::Character, "3"},
    {"4", 53, 2, 1, 3, K::Character, "4"},
    {"5", 54, 2, 1, 4, K::Character, "5"},
    {"6", 55, 2, 1, 5, K::Character, "6"},
    {"7", 56, 2, 1, 6, K::Character, "7"},
    {"8", 57, 2, 1, 7, K::Character, "8"},
    {"9", 58, 2, 1, 8, K::Character, "9"},
    {"0", 59, 2, 1, 9, K::Character, "0"},
    {"back2", 60, 2, 1, 10, K::Function, ""},
    // row 2
    {"quote", 61, 2, 2, 0, K::Character, "'"},
    {"verticalline", 62, 2, 2, 1, K::Character, "|"},
    {"parethesisleft", 63, 2, 2, 2, K::Character, "("},
    {"parenthesisright", 64, 2, 2, 3, K::Character, ")"},
    {"percent", 65, 2, 2, 4, K::Character, "%"},
    {"arrowup", 66, 2, 2, 5, K::Character, "^"},
    {"asterisk", 67, 2, 2, 6, K::Character, "*"},
    {"pavlaright", 68, 2, 2, 7, K::Character, "/"},
    {"doublequote", 69, 2, 2, 8, K::Character, "\""},
    {"return2", 70, 2, 2, 9, K::Function, ""},
    // row 3
    {"thafmastiko", 71, 2, 3, 0, K::Character, "!"},
    {"hash", 72, 2, 3, 1, K::Character, "#"},
    {"dollar", 73, 2, 3, 2, K::Character, "$"},
    {"and", 74, 2, 3, 3, K::Character, "&"},
    {"sea", 75, 2, 3, 4, K::Character, "~"},
    {"equal", 76, 2, 3, 5, K::Character, "="},
    {"plus", 77, 2, 3, 6, K::Character, "+"},
    {"dot2", 78, 2, 3, 7, K::Character, "."},
    {"comma", 79, 2, 3, 8, K::Character, ","},
    {"question", 80, 2, 3, 9, K::Character, "?"},
    {"pavlaleft", 81, 2, 3, 10, K::Character, "\\"},
    // row 4
    {"letters", 100, 2, 4, 0, K::Function, ""},
    {"space2", 82, 2, 4, 1, K::Character, " "},
    {"line1b", 83, 2, 4, 2, K::Character, "_"},
    {"line2b", 84, 2, 4, 3, K::Character, "-"},
    {"exit2", 85, 2, 4, 4, K::Function, ""},
}};

// Keys per row (rows 1..4), the same on both pages.
constexpr int kRowLength[5] = {0, 11, 10, 11, 5};
// Row 2's return key sits at position 9, under row 1's last letter; row 1's delete key (10)
// and row 3's last two keys (9, 10) reach it.
constexpr int kReturnPos = 9;

// The navigation graph over a page's keys, the same on both pages. Its items are the keys'
// places, row * 100 + position.
constexpr int place(int row, int position) { return row * 100 + position; }
constexpr int place_or_none(int row, int position) {
  const bool on_page = row >= 1 && row <= 4 && position >= 0 && position < kRowLength[row];
  return on_page ? place(row, position) : nav::kNoMove;
}
// Left and right move along the row. Up and down keep the position between the rows of ten
// and eleven keys; row 3's keys 1..7 go down to the space bar, the others to the key below
// them, and row 4 goes up to the keys it sits under.
constexpr nav::Moves moves_of(int row, int pos) {
  nav::Moves m{.left = place_or_none(row, pos - 1), .right = place_or_none(row, pos + 1)};
  if (row == 1) m.down = place_or_none(2, pos == 10 ? kReturnPos : pos);
  if (row == 2) {
    m.up = place_or_none(1, pos == kReturnPos ? 10 : pos);
    m.down = place_or_none(3, pos == kReturnPos ? 10 : pos);
  }
  if (row == 3) {
    m.up = place_or_none(2, pos >= kReturnPos ? kReturnPos : pos);
    m.down = place_or_none(4, pos == 0 ? 0 : pos <= 7 ? 1 : pos - 6);
  }
  if (row == 4) m.up = place_or_none(3, pos == 0 ? 0 : pos == 1 ? 5 : pos + 6);
  return m;
}
constexpr std::array<nav::Node, kKeysPerPage> kPageGraph = [] {
  std::array<nav::Node, kKeysPerPage> nodes{};
  int i = 0;
  for (int row = 1; row <= 4; ++row)
    for (int pos = 0; pos < kRowLength[row]; ++pos)
      nodes[i++] = {place(row, pos), moves_of(row, pos)};
  return nodes;
}();
static_assert(nav::targets_exist(kPageGraph));

const Key* at(int page, int row, int position) {
  if (row < 1 || row > 4 || position < 0 || position >= kRowLength[row]) return nullptr;
  for (const Key& k : kKeys)
    if (k.page == page && k.row == row && k.position == position) return &k;
  return nullptr;
}

}  // namespace

const Key* all_keys() { return kKeys.data(); }

const Key* find(std::string_view name) {
  for (const Key& k : kKeys)
    if (name == k.name) return &k;
  return nullptr;
}

const Key* by_number(int number, int page) {
  for (const Key& k : kKeys)
    if (k.number == number && (number != kPageKeyNumber || k.page == page)) return &k;
  return nullptr;
}

const Key* neighbour(const Key& key, int direction) {
  const int to = nav::Graph(kPageGraph).to(place(key.row, key.position), direction);
  return to == nav::kNoMove ? nullptr : at(key.page, to / 100, to % 100);
}

std::string typed_text(const Key& key, bool capslock) {
  std::string s = key.types;
  if (key.kind == Kind::Letter && capslock)
    for (char& c : s) c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace vellmira::keys
