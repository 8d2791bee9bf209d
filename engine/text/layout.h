#pragma once
// Rich-text parsing and line layout for labels. Pure functions over the font metrics; no
// object, window or renderer is involved. All lengths are canvas units: font size N means an
// em of N units.
//
// Tags understood (names case-insensitive): <size=N> </size>, <br>, <color=NAME>,
// <color=#RGB[A]> <color=#RRGGBB[AA]> </color>, <sprite=N>, <b> </b>, <u> </u>. Anything else
// that looks like a tag, and a '<' without a closing '>', is shown as plain text. A closing tag
// with nothing open is dropped.
//
// Plain runs: the bytes between kPlainOpen and kPlainClose are shown as they stand; no tag is
// read inside them (line feeds still break the line). The markers are control characters and
// are never shown. A run left open reaches to the end of the text. Text a user typed goes into
// a label through plain_run(), so whatever it holds shows as typed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"

namespace engine {

// One stretch of uniformly styled content of a parsed text.
struct RichRun {
  std::string text;  // valid UTF-8 (broken input bytes become U+FFFD); empty for sprite/break
  float size = 0;    // 0: the label's font size; otherwise the size from <size=N>
  bool bold = false;
  bool underline = false;
  bool has_color = false;  // false: the label's colour
  Color color;
  int sprite = -1;          // >= 0: inline image N of the label's sprite sheet
  bool line_break = false;  // <br> or '\n'
};

struct RichText {
  std::vector<RichRun> runs;
  std::string plain;  // the shown text: tags removed, breaks as '\n', sprites left out
};

RichText parse_rich_text(std::string_view text);

// Decodes one code point at s[i], advancing i; malformed bytes yield U+FFFD one byte at a time.
char32_t decode_utf8(std::string_view s, size_t& i);

// Characters (code points) of UTF-8 text: every byte that does not continue a sequence.
inline size_t code_point_count(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

inline constexpr char kPlainOpen = '\x0E';
inline constexpr char kPlainClose = '\x0F';

// `text` as one plain run. Marker bytes inside it are dropped (a label never shows them), so
// the run cannot be closed early.
std::string plain_run(std::string_view text);
// `text` with each plain run replaced by escape(run) and the markers removed; the rest is
// copied unchanged. Turns a label's text into another markup (an e-mail body) in which the
// plain runs must be escaped in that markup's own way.
template <class Escape>
std::string map_plain_runs(std::string_view text, Escape&& escape) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find(kPlainOpen, i);
    const size_t stray = text.find(kPlainClose, i);
    const size_t stop = std::min(open, stray);
    out.append(text.substr(i, stop == std::string_view::npos ? std::string_view::npos : stop - i));
    if (stop == std::string_view::npos) break;
    if (stop == stray) {  // a close without an open: dropped
      i = stray + 1;
      continue;
    }
    const size_t close = text.find(kPlainClose, open + 1);
    const size_t end = close == std::string_view::npos ? text.size() : close;
    out += escape(text.substr(open + 1, end - open - 1));
    i = close == std::string_view::npos ? text.size() : close + 1;
  }
  return out;
}

enum class TextAlignment {
  top_left,
  top_center,
  top_right,
  middle_left,
  middle_center,
  middle_right,
  bottom_left,
  bottom_center,
  bottom_right,
};

struct TextStyle {
  float font_size = 36;
  // Auto size: the largest size in [min_font_size, max_font_size] at which the text fits the
  // rect (no word cut, height within the rect); font_size is then not used.
  bool auto_size = false;
  float min_font_size = 10;
  float max_font_size = 72;
  // Extra space between lines, in hundredths of the font size (negative draws lines closer).
  float line_spacing = 0;
  TextAlignment alignment = TextAlignment::top_left;
  bool wrap = true;   // word wrap inside the rect width
  bool bold = false;  // the label's face is the bold one
};

// A positioned run. Coordinates are relative to the rect's top-left corner, x to the right and
// y downward.
struct LaidRun {
  float x = 0, y = 0;  // top-left of the run's box (the line's top)
  float width = 0;
  float height = 0;    // the line height of this run's size
  float baseline = 0;  // y of the line's baseline
  float font_size = 0;
  bool bold = false;
  int face = 0;  // the font face that draws it: 0 the main face, 1.. a fallback (font.h)
  bool underline = false;
  bool has_color = false;
  Color color;
  int sprite = -1;   // >= 0: a sprite one em wide and one em high, ending at the baseline
  std::string text;  // UTF-8, empty for a sprite
};

struct TextLine {
  float y = 0;  // top of the line
  float height = 0;
  float baseline = 0;
  float x = 0;      // left of the line's content after alignment
  float width = 0;  // content width, trailing spaces left out
  uint32_t first_run = 0, run_count = 0;
};

struct TextLayout {
  std::vector<TextLine> lines;
  std::vector<LaidRun> runs;
  int line_count = 0;
  float height = 0;     // laid-out height of all lines (the preferred height)
  float width = 0;      // widest line
  float font_size = 0;  // the label size used (after auto size)
  bool fits = true;     // within the rect: no word cut, height and (without wrap) width inside
};

TextLayout layout_text(const TextStyle& style, std::string_view text, float width, float height);
TextLayout layout_rich_text(const TextStyle& style, const RichText& text, float width, float height);

}  // namespace engine
