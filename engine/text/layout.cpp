/*
 * Turns tagged label text into positioned runs in two stages. The parser walks the bytes once,
 * keeping style stacks, and yields styled runs plus the shown text; breaks and sprites become runs
 * without text. The layouter flattens those runs into items with advances stored at size 1, so
 * trying another font size takes multiplications, not new glyph lookups. A measuring pass sets run
 * sizes, breaks lines and adds up heights, and auto size repeats it in a search. The emitting pass
 * relies on what the last measuring pass left behind, so both must use the same base size.
 */
#include "engine/text/layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/text/font.h"

namespace engine {
namespace {
constexpr char32_t kReplacement = 0xFFFD;
}  // namespace

// ---- UTF-8 -------------------------------------------------------------------------------

char32_t decode_utf8(std::string_view s, size_t& i) {
  // There is no bounds check here: the caller must ensure i < s.size(). The loops in this file
  // test that before each call.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len;
  char32_t cp;
  // C0 and C1 could only begin overlong forms and F5 upward would pass U+10FFFF, so they fall to
  // the last branch with stray continuation bytes. Example: E2 82 AC starts as 0x02, becomes 0x82,
  // then 0x20AC.
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, cp = b0 & 0x1F;
  else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, cp = b0 & 0x0F;
  else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, cp = b0 & 0x07;
  else {
    ++i;
    return kReplacement;
  }
  // A sequence cut off by the end of the text gives up its lead byte alone, so E2 82 at the end
  // yields two replacements over two calls.
  if (i + len > s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    // Advancing by one rather than past the bad byte keeps a good character that follows: E2 41 42
    // gives U+FFFD, then 'A', then 'B'.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Two-byte forms need no overlong test, since the smallest accepted lead, C2, already gives at
  // least 0x80.
  const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += len;
  return cp;
}

namespace {

// Does not validate cp; the parser uses it to write U+FFFD, which comes out as EF BF BD.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ---- tags --------------------------------------------------------------------------------

enum class TagKind {
  none,
  bold_on,
  bold_off,
  under_on,
  under_off,
  br,
  size_on,
  size_off,
  color_on,
  color_off,
  sprite
};

struct Tag {
  TagKind kind = TagKind::none;
  float size = 0;
  Color color;
  int sprite = -1;
};

// Upper-case digits are refused here; match_tag lowers the whole tag body before a colour gets
// this far.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Strips one pair of matching quotes around a tag value.
std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Writes `out` only on success. Both the hex digits and the names are matched in lower case, which
// the caller must provide.
bool parse_color(std::string_view v, Color& out) {
  v = unquote(v);
  if (!v.empty() && v[0] == '#') {
    v.remove_prefix(1);
    int d[8];
    if (v.size() != 3 && v.size() != 4 && v.size() != 6 && v.size() != 8) return false;
    for (size_t k = 0; k < v.size(); ++k)
      if ((d[k] = hex_digit(v[k])) < 0) return false;
    // Alpha starts at 255, so forms without an alpha part are opaque.
    int c[4] = {0, 0, 0, 255};
    if (v.size() <= 4) {
      // Multiplying by 17 repeats the digit: 'f' gives 15 * 17 = 255 and '8' gives 136, the same
      // as "88".
      for (size_t k = 0; k < v.size(); ++k) c[k] = d[k] * 17;
    } else {
      for (size_t k = 0; k < v.size() / 2; ++k) c[k] = d[2 * k] * 16 + d[2 * k + 1];
    }
    out = Color::rgb8(c[0], c[1], c[2], c[3]);
    return true;
  }
  struct Named {
    std::string_view name;
    int r, g, b;
  };
  static constexpr Named kNamed[] = {
      {"black", 0, 0, 0},       {"blue", 0, 0, 255},      {"green", 0, 255, 0},
      {"orange", 255, 128, 0},  {"purple", 160, 32, 240}, {"red", 255, 0, 0},
      {"white", 255, 255, 255}, {"yellow", 255, 255, 0},
  };
  for (const auto& n : kNamed)
    if (n.name == v) {
      out = Color::rgb8(n.r, n.g, n.b);
      return true;
    }
  return false;
}

// Reads the tag that starts at s[i] == '<'. Returns its length including both brackets, or 0
// when the text there is not a tag this renderer knows (it is then shown as it stands).
size_t match_tag(std::string_view s, size_t i, Tag& tag) {
  // Bounds both the scan and the buffer. The scan stops with j - i at 65 at the latest, so the
  // body is at most 64 bytes and fits in buf. It also keeps a lone '<' from searching the rest of
  // a long text.
  constexpr size_t kMaxTag = 64;
  size_t j = i + 1;
  while (j < s.size() && j - i <= kMaxTag && s[j] != '>' && s[j] != '<' && s[j] != '\n') ++j;
  if (j >= s.size() || s[j] != '>') return 0;
  char buf[kMaxTag + 1];
  size_t n = j - i - 1;
  for (size_t k = 0; k < n; ++k) {
    char c = s[i + 1 + k];
    buf[k] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::string_view body(buf, n);
  const size_t len = j - i + 1;

  if (body == "b") tag.kind = TagKind::bold_on;
  else if (body == "/b") tag.kind = TagKind::bold_off;
  else if (body == "u") tag.kind = TagKind::under_on;
  else if (body == "/u") tag.kind = TagKind::under_off;
  else if (body == "br") tag.kind = TagKind::br;
  else if (body == "/size") tag.kind = TagKind::size_off;
  else if (body == "/color") tag.kind = TagKind::color_off;
  else if (body.starts_with("size=")) {
    std::string_view v = unquote(body.substr(5));
    float f = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
    // The number must use up the whole value: "12px" stops before the end and is refused, so the
    // tag is shown as text. Infinity, NaN, zero and negative sizes are refused too.
    if (ec != std::errc() || p != v.data() + v.size() || !std::isfinite(f) || f <= 0) return 0;
    tag.kind = TagKind::size_on;
    tag.size = std::min(f, 1000.f);
  } else if (body.starts_with("color=")) {
    if (!parse_color(body.substr(6), tag.color)) return 0;
    tag.kind = TagKind::color_on;
  } else if (body.starts_with("sprite=")) {
    std::string_view v = unquote(body.substr(7));
    int idx = -1;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), idx);
    if (ec != std::errc() || p != v.data() + v.size() || idx < 0) return 0;
    tag.kind = TagKind::sprite;
    tag.sprite = idx;
  } else {
    return 0;
  }
  return len;
}

}  // namespace

// Styles nest through the two stacks and two counters, and `cur` holds the run being filled with
// the style now in force. Text is copied in stretches: plain_from marks where the pending stretch
// began, and it must be moved whenever bytes are to be skipped.
RichText parse_rich_text(std::string_view s) {
  RichText out;
  out.plain.reserve(s.size());
  std::vector<float> sizes;
  std::vector<Color> colors;
  int bold = 0, under = 0;
  RichRun cur;

  auto flush = [&] {
    if (!cur.text.empty()) {
      out.runs.push_back(cur);
      cur.text.clear();
    }
  };
  // The pending text must be flushed before the fields change, or it would take on the new style.
  auto restyle = [&] {
    flush();
    cur.size = sizes.empty() ? 0 : sizes.back();
    cur.bold = bold > 0;
    cur.underline = under > 0;
    cur.has_color = !colors.empty();
    cur.color = colors.empty() ? Color{} : colors.back();
  };
  // The marker copies the current style, which matters later: a break on an empty line sets that
  // line's height, and a sprite takes its size from its run.
  auto push_marker = [&](bool line_break, int sprite) {
    flush();
    RichRun m = cur;
    m.text.clear();
    m.line_break = line_break;
    m.sprite = sprite;
    out.runs.push_back(std::move(m));
  };

  size_t i = 0;
  size_t plain_from = 0;      // start of a stretch of bytes that are copied unchanged
  bool in_plain_run = false;  // between kPlainOpen and kPlainClose: no tags
  auto copy_plain = [&] {
    if (i > plain_from) {
      cur.text.append(s.data() + plain_from, i - plain_from);
      out.plain.append(s.data() + plain_from, i - plain_from);
    }
  };
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Printable ASCII only moves i; nothing is copied until something special turns up, so
    // ordinary text is appended in large pieces.
    if (c >= 0x20 && c < 0x7F && (c != '<' || in_plain_run)) {  // the common case
      ++i;
      continue;
    }
    copy_plain();
    // Markers switch the mode without flushing, so a plain run keeps the surrounding style and can
    // share one RichRun with the text around it.
    if (c == static_cast<unsigned char>(kPlainOpen) || c == static_cast<unsigned char>(kPlainClose)) {
      in_plain_run = c == static_cast<unsigned char>(kPlainOpen);
      plain_from = ++i;
      continue;
    }
    if (c == '<') {
      Tag t;
      if (size_t len = match_tag(s, i, t)) {
        i += len;
        plain_from = i;
        switch (t.kind) {
          case TagKind::bold_on: ++bold; break;
          // The floor at zero stops a surplus closing tag from cancelling a later opening one.
          case TagKind::bold_off: bold = std::max(0, bold - 1); break;
          case TagKind::under_on: ++under; break;
          case TagKind::under_off: under = std::max(0, under - 1); break;
          case TagKind::size_on: sizes.push_back(t.size); break;
          case TagKind::size_off:
            if (!sizes.empty()) sizes.pop_back();
            break;
          case TagKind::color_on: colors.push_back(t.color); break;
          case TagKind::color_off:
            if (!colors.empty()) colors.pop_back();
            break;
          case TagKind::br:
            // The `continue` skips restyle(), as a break or sprite leaves the style stacks as they
            // were.
            push_marker(true, -1);
            out.plain += '\n';
            continue;
          case TagKind::sprite: push_marker(false, t.sprite); continue;
          case TagKind::none: break;
        }
        restyle();
        continue;
      }
      plain_from = i;  // not a tag: the '<' is shown
      ++i;
      continue;
    }
    if (c == '\n') {
      push_marker(true, -1);
      out.plain += '\n';
      plain_from = ++i;
      continue;
    }
    const size_t at = i;
    const char32_t cp = decode_utf8(s, i);
    // A genuine U+FFFD in the input takes three bytes, so the advance of one byte tells a decoding
    // failure from it.
    if (cp == kReplacement && i == at + 1) {  // a malformed byte
      append_utf8(cur.text, cp);
      append_utf8(out.plain, cp);
      plain_from = i;
    } else if ((cp < 0x20 && cp != '\t') || cp == 0x7F) {
      plain_from = i;  // other control characters are not shown
    } else {
      // copy_plain() has already copied everything before `at`, so the next stretch starts with
      // this character's own bytes.
      plain_from = at;  // a well-formed character joins the stretch
    }
  }
  copy_plain();
  flush();
  return out;
}

std::string plain_run(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += kPlainOpen;
  for (char c : text)
    if (c != kPlainOpen && c != kPlainClose) out += c;
  out += kPlainClose;
  return out;
}

// ---- layout ------------------------------------------------------------------------------

namespace {

enum : uint8_t { kGlyph, kSpace, kBreak, kSprite };

// What a glyph is to the line breaker.
enum : uint8_t { kOther, kLetter, kDigit, kCloser };

// The switch must come before the range test: U+00BB and U+2026 lie inside the sign ranges and
// would otherwise be kOther.
uint8_t char_class(char32_t cp) {
  if (cp >= U'0' && cp <= U'9') return kDigit;
  if ((cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z')) return kLetter;
  switch (cp) {
    case U'.':
    case U',':
    case U';':
    case U':':
    case U'!':
    case U'?':
    case U')':
    case U'%':
    case U'\u00BB':
    case U'\u2026': return kCloser;
    default: break;
  }
  // Latin letters with marks, Greek, Cyrillic and the scripts after them; not the signs and
  // punctuation among them.
  const bool sign = cp < 0xC0 || cp == 0xD7 || cp == 0xF7 || (cp >= 0x2000 && cp <= 0x2BFF) ||
                    (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFE30 && cp <= 0xFE6F) ||
                    (cp >= 0xFF00 && cp <= 0xFF20) || cp >= 0x1F000;
  return sign ? kOther : kLetter;
}

// One character, sprite or break. Items keep the order of the runs, and the byte offset lets
// emit() copy text straight from the source run.
struct Item {
  uint32_t run;
  uint32_t byte;  // offset of the character in its run's text
  float em;       // advance at size 1
  uint8_t kind;
  uint8_t face = 0;      // the font face that draws it (font.h)
  uint8_t cls = kOther;  // glyphs: char_class
  bool bind = false;     // spaces: no line break here (a word and the number after it)
};

// A span with begin == end is an empty line or one holding nothing but spaces. The next line
// starts at raw_end.
struct Span {
  size_t begin, end;  // items of the line; end leaves out trailing spaces
  size_t raw_end;     // end including trailing spaces (and the break item, if any)
  float width;
  bool cut_word;  // a word was split because it was wider than the line
};

struct Measure {
  std::vector<Span> spans;
  std::vector<float> heights, ascents;
  float height = 0, width = 0;
  bool cut = false;
};

// NaN and negative infinity give the fallback, positive infinity gives hi, and finite values are
// clamped.
float sane(float v, float lo, float hi, float fallback) {
  if (!std::isfinite(v)) return v > 0 ? hi : fallback;
  return std::clamp(v, lo, hi);
}

// Holds references to the style and the parsed text, so both must outlive it. Items are built once
// in the constructor; run() may then measure them at several sizes.
class Layouter {
 public:
  Layouter(const TextStyle& st, const RichText& rt, float width, float height)
      : style_(st), rt_(rt) {
    width_ = sane(width, 0, 1e7f, 0);
    height_ = sane(height, 0, 1e7f, 0);
    metrics_[0] = &font_metrics(false);
    metrics_[1] = &font_metrics(true);
    run_size_.resize(rt.runs.size());
    build_items();
  }

  TextLayout run() {
    TextLayout out;
    const float min_s = sane(style_.min_font_size, 0.5f, 1000, 10);
    const float max_s = sane(style_.max_font_size, 0.5f, 1000, 72);
    float base;
    Measure m;
    if (!style_.auto_size) {
      base = sane(style_.font_size, 0.5f, 1000, 36);
      measure(base, m);
    } else {
      float lo = std::min(min_s, max_s), hi = std::max(min_s, max_s);
      // The largest size is tried first, then the smallest. If even the smallest does not fit, it
      // is used anyway and the text overflows. In both cases `m` already belongs to the chosen
      // base.
      if (measure(hi, m)) {
        base = hi;
      } else if (!measure(lo, m)) {
        base = lo;
      } else {
        // `lo` fits and `hi` does not, throughout the search. From 10 to 72, 13 halvings bring the
        // gap to about 0.008, which ends the loop.
        for (int k = 0; k < 14 && hi - lo > 0.01f; ++k) {
          float mid = 0.5f * (lo + hi);
          (measure(mid, m) ? lo : hi) = mid;
        }
        base = lo;
        // The last probe may have been a size that failed, so `m` and run_size_ must be rebuilt
        // for `lo`.
        measure(base, m);
      }
    }
    emit(base, m, out);
    return out;
  }

 private:
  // A bold label stays bold whatever its tags say, since a tag can only add weight.
  bool face(uint32_t run) const { return style_.bold || rt_.runs[run].bold; }

  void build_items() {
    items_.reserve(rt_.plain.size() + 8);
    for (uint32_t r = 0; r < rt_.runs.size(); ++r) {
      const RichRun& run = rt_.runs[r];
      if (run.line_break) {
        items_.push_back({r, 0, 0, kBreak});
        continue;
      }
      if (run.sprite >= 0) {
        // An advance of 1 makes a sprite one em wide at its run's size.
        items_.push_back({r, 0, 1, kSprite});
        continue;
      }
      FontMetrics& fm = *metrics_[face(r)];
      const float space = fm.advance(U' ');
      std::string_view t = run.text;
      size_t i = 0;
      while (i < t.size()) {
        const auto at = static_cast<uint32_t>(i);
        const char32_t cp = decode_utf8(t, i);
        if (cp == U' ') {
          items_.push_back({r, at, space, kSpace});
        } else if (cp == U'\t') {
          items_.push_back({r, at, 4 * space, kSpace});
        } else {
          // A character the main face lacks is measured, and drawn, with a face that has it.
          const int f = cp < 0x80 ? 0 : std::max(0, face_for(cp, face(r)));
          FontMetrics& m = f == 0 ? fm : font_metrics(face(r), f);
          items_.push_back({r, at, m.advance(cp), kGlyph, static_cast<uint8_t>(f), char_class(cp)});
        }
      }
    }
    bind_numbers();
  }

  // A number does not start a line after the word it counts or labels ("Player 2", "of 6"):
  // the spaces between a word that ends in a letter and a word of digits, closed by
  // punctuation at most, are no break.
  void bind_numbers() {
    const size_t n = items_.size();
    for (size_t j = 1; j < n; ++j) {
      // Starting from the first space after the letter is enough, since the whole stretch of
      // spaces is marked at once.
      if (items_[j].kind != kSpace || items_[j - 1].kind != kGlyph || items_[j - 1].cls != kLetter)
        continue;
      size_t k = j;
      while (k < n && items_[k].kind == kSpace) ++k;
      size_t w = k;
      while (w < n && items_[w].kind == kGlyph && items_[w].cls == kDigit) ++w;
      if (w == k) continue;
      while (w < n && items_[w].kind == kGlyph && items_[w].cls == kCloser) ++w;
      // Another glyph right after the number makes it part of a longer word: "page 2nd" may break,
      // "page 2)," may not.
      if (w < n && items_[w].kind == kGlyph) continue;
      for (size_t s = j; s < k; ++s) items_[s].bind = true;
    }
  }

  // With a maximum of 72 and a base of 36 the ratio is 0.5, so a run tagged 60 is laid out at 30.
  // Must run before adv() is used for that base.
  void set_sizes(float base) {
    // Sizes from tags shrink with the label when auto size brings it below its maximum.
    const float ratio = style_.auto_size ? base / sane(style_.max_font_size, 0.5f, 1000, 72) : 1;
    for (size_t r = 0; r < rt_.runs.size(); ++r) {
      float s = rt_.runs[r].size;
      run_size_[r] = s > 0 ? std::clamp(s * ratio, 0.1f, 10000.f) : base;
    }
  }

  float adv(size_t j) const { return items_[j].em * run_size_[items_[j].run]; }

  // Greedy breaking: a line takes items until one overflows, then falls back to the last space
  // seen. Say glyphs and spaces are 5 wide and the limit is 16: in "ab cd" the 'c' would reach 20,
  // so the line ends after "ab" with width 10 and the next starts at 'c'.
  void break_lines(std::vector<Span>& spans) const {
    spans.clear();
    const size_t n = items_.size();
    if (n == 0) return;
    constexpr size_t npos = static_cast<size_t>(-1);
    const float limit = width_ + 1e-3f;
    size_t i = 0;
    for (;;) {
      const size_t begin = i;
      float x = 0, content_x = 0;
      size_t content_end = begin;
      size_t bp = npos;
      float bp_width = 0;
      bool prev_space = false;
      size_t j = begin;
      bool wrapped = false;
      for (; j < n; ++j) {
        const Item& it = items_[j];
        if (it.kind == kBreak) break;
        const float a = adv(j);
        if (it.kind == kSpace) {
          // The break point is the first space after content, so leading spaces offer none. The
          // width is saved without the spaces.
          if (content_end > begin && !prev_space && !it.bind) bp = j, bp_width = content_x;
          prev_space = true;
          x += a;
          continue;
        }
        prev_space = false;
        // Requiring j > begin lets one item stand on a line however narrow the rect is; without it
        // the loop would never advance. Spaces are not tested, so trailing ones may hang over the
        // edge.
        if (style_.wrap && j > begin && x + a > limit) {
          if (bp != npos) {
            size_t next = bp;
            while (next < n && items_[next].kind == kSpace) ++next;
            spans.push_back({begin, bp, next, bp_width, false});
            i = next;
          } else {
            // With no break point the line is split before item j. This also happens at a bound
            // number, which then counts as a cut word and makes auto size try smaller. A line of
            // leading spaces alone is not a cut.
            spans.push_back({begin, content_end, j, content_x, content_end > begin});
            i = j;
          }
          wrapped = true;
          break;
        }
        x += a;
        content_x = x;
        content_end = j + 1;
      }
      if (wrapped) continue;
      if (j < n) {  // ended by a line break: the break belongs to this line
        spans.push_back({begin, content_end, j + 1, content_x, false});
        i = j + 1;
        if (i == n) {  // a trailing break opens one more, empty line
          spans.push_back({n, n, n, 0, false});
          return;
        }
        continue;
      }
      spans.push_back({begin, content_end, n, content_x, false});
      return;
    }
  }

  // Line metrics: the tallest size on the line; an empty line takes the size of the break
  // that ends it, or of the break before it.
  void line_metrics(const Span& sp, float base, float& asc, float& desc, float& gap) const {
    asc = desc = gap = 0;
    bool any = false;
    auto take = [&](uint32_t run) {
      const FontMetrics& fm = *metrics_[face(run)];
      const float s = run_size_[run];
      asc = std::max(asc, fm.ascent() * s);
      desc = std::max(desc, fm.descent() * s);
      gap = std::max(gap, fm.line_gap() * s);
      any = true;
    };
    // Going to raw_end takes in the break item, which gives an empty line its height. Fallback
    // faces are not consulted, so a borrowed character does not alter the line height.
    for (size_t k = sp.begin; k < sp.raw_end; ++k)
      if (k == sp.begin || items_[k].run != items_[k - 1].run) take(items_[k].run);
    if (!any && sp.begin > 0) take(items_[sp.begin - 1].run);
    if (!any) {
      const FontMetrics& fm = *metrics_[style_.bold];
      asc = fm.ascent() * base, desc = fm.descent() * base, gap = fm.line_gap() * base;
    }
  }

  // Lays the text out at a base size; true when it fits the rect.
  bool measure(float base, Measure& m) {
    set_sizes(base);
    break_lines(m.spans);
    m.heights.clear();
    m.ascents.clear();
    m.height = m.width = 0;
    m.cut = false;
    // Spacing follows the base size, not the tagged sizes: 20 at base 50 adds 10 units.
    const float spacing = sane(style_.line_spacing, -1e4f, 1e4f, 0) * base / 100.f;
    for (size_t l = 0; l < m.spans.size(); ++l) {
      float asc, desc, gap;
      line_metrics(m.spans[l], base, asc, desc, gap);
      const float h = asc + desc + gap;
      m.heights.push_back(h);
      m.ascents.push_back(asc);
      // Lines never step backwards, however negative the spacing.
      if (l > 0) m.height += std::max(0.f, m.heights[l - 1] + spacing) - m.heights[l - 1];
      // Together with the correction above, this gives the last line's height plus the steps
      // between lines. Heights 40 and 40 with spacing -10 give 40 - 10 + 40 = 70, matching the y
      // positions in emit().
      m.height += h;
      m.width = std::max(m.width, m.spans[l].width);
      m.cut = m.cut || m.spans[l].cut_word;
    }
    const float eps = 1e-3f;
    return !m.cut && m.height <= height_ + eps && (style_.wrap || m.width <= width_ + eps);
  }

  void emit(float base, Measure& m, TextLayout& out) {
    out.font_size = base;
    out.line_count = static_cast<int>(m.spans.size());
    out.height = m.height;
    out.width = m.width;
    const float eps = 1e-3f;
    out.fits = !m.cut && m.height <= height_ + eps && (style_.wrap || m.width <= width_ + eps);

    const int a = static_cast<int>(style_.alignment);
    // Relies on the enum's order, three columns per row: middle_right is 5, giving column 2 and
    // row 1.
    const int h_align = a % 3, v_align = a / 3;
    float y = 0;
    // Text taller than the rect gets a negative y here, so it overflows at both ends when centred
    // and at the top when bottom-aligned.
    if (v_align == 1) y = (height_ - m.height) * 0.5f;
    else if (v_align == 2) y = height_ - m.height;
    const float spacing = sane(style_.line_spacing, -1e4f, 1e4f, 0) * base / 100.f;

    out.lines.reserve(m.spans.size());
    for (size_t l = 0; l < m.spans.size(); ++l) {
      const Span& sp = m.spans[l];
      if (l > 0) y += std::max(0.f, m.heights[l - 1] + spacing);
      TextLine line;
      line.y = y;
      line.height = m.heights[l];
      line.baseline = y + m.ascents[l];
      line.width = sp.width;
      line.x = h_align == 1 ? (width_ - sp.width) * 0.5f : h_align == 2 ? width_ - sp.width : 0;
      line.first_run = static_cast<uint32_t>(out.runs.size());

      float pen = line.x;
      size_t k = sp.begin;
      while (k < sp.end) {
        const Item& first = items_[k];
        const RichRun& rr = rt_.runs[first.run];
        LaidRun run;
        run.x = pen;
        run.font_size = run_size_[first.run];
        run.bold = face(first.run);
        run.underline = rr.underline;
        run.has_color = rr.has_color;
        run.color = rr.color;
        const FontMetrics& fm = *metrics_[run.bold];
        run.baseline = line.baseline;
        // Smaller runs start lower, so that mixed sizes share the line's baseline.
        run.y = line.baseline - fm.ascent() * run.font_size;
        if (first.kind == kSprite) {
          run.sprite = rr.sprite;
          run.width = adv(k);
          run.height = run.font_size;
          ++k;
        } else {
          run.height = (fm.ascent() + fm.descent()) * run.font_size;
          // One run per face; spaces go with the glyphs around them.
          int run_face = -1;
          auto same = [&](size_t j) {
            if (items_[j].run != first.run) return false;
            if (items_[j].kind == kSpace) return true;
            // The first glyph fixes the face, so spaces before it join its run. A run of spaces
            // alone keeps -1 and is given face 0 below.
            if (run_face < 0) run_face = items_[j].face;
            return items_[j].face == run_face;
          };
          float w = 0;
          while (k < sp.end && same(k)) w += adv(k++);
          run.face = std::max(0, run_face);
          // The text ends where the next item of the same source run begins, be it a trailing
          // space, the next line or another face. Otherwise it reaches the end of the source run.
          const size_t to = k < items_.size() && items_[k].run == first.run ? items_[k].byte
                                                                            : rr.text.size();
          run.text.assign(rr.text, first.byte, to - first.byte);
          run.width = w;
        }
        pen += run.width;
        out.runs.push_back(std::move(run));
      }
      line.run_count = static_cast<uint32_t>(out.runs.size()) - line.first_run;
      out.lines.push_back(line);
    }
  }

  const TextStyle& style_;
  const RichText& rt_;
  float width_ = 0, height_ = 0;
  // Indexed by the bold flag: 0 regular, 1 bold.
  FontMetrics* metrics_[2];
  std::vector<Item> items_;
  // Parallel to rt_.runs; refilled at each measured size.
  std::vector<float> run_size_;
};

}  // namespace

TextLayout layout_rich_text(const TextStyle& style, const RichText& text, float width, float height) {
  return Layouter(style, text, width, height).run();
}

TextLayout layout_text(const TextStyle& style, std::string_view text, float width, float height) {
  RichText rt = parse_rich_text(text);
  return layout_rich_text(style, rt, width, height);
}

}  // namespace engine
