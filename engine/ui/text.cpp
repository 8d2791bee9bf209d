/*
 * Keeps a label's text, style and cached layout, and turns character positions into caret places
 * and back. Setters return early when nothing changes; otherwise they bump the version and, where
 * it matters, mark the layout stale. The work waits until layout() or version() is asked, which
 * parses the tags if needed and lays the text out for the rect as it is then. Since the caches are
 * filled from const methods, a const query can still write to the label.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/ui/layout.h"

namespace engine {

// Colour and sprite sheet changes pass false: they alter what is drawn but not where, so the
// layout is kept and only the version moves.
void Text::changed(bool relayout) {
  ++version_;
  if (relayout) dirty_ = true;
}

void Text::set_text(std::string_view t) {
  if (t == text_) return;
  text_.assign(t);
  parsed_ = false;
  changed(true);
}

const std::string& Text::shown_text() const {
  if (!parsed_) {
    rich_ = parse_rich_text(text_);
    parsed_ = true;
  }
  // The reference points into the parse cache, whose contents are replaced by the first query
  // after a later set_text().
  return rich_.plain;
}

void Text::set_color(Color c) {
  if (c == color_) return;
  color_ = c;
  changed(false);
}

template <class T>
void Text::set_style_field(T TextStyle::*field, T v) {
  if (style_.*field == v) return;
  style_.*field = v;
  changed(true);
}

void Text::set_font_size(float s) { set_style_field(&TextStyle::font_size, s); }
void Text::set_auto_size(bool on) { set_style_field(&TextStyle::auto_size, on); }
void Text::set_max_font_size(float s) { set_style_field(&TextStyle::max_font_size, s); }
void Text::set_min_font_size(float s) { set_style_field(&TextStyle::min_font_size, s); }
void Text::set_line_spacing(float s) { set_style_field(&TextStyle::line_spacing, s); }
void Text::set_alignment(TextAlignment a) { set_style_field(&TextStyle::alignment, a); }
void Text::set_wrap(bool on) { set_style_field(&TextStyle::wrap, on); }
void Text::set_bold(bool on) { set_style_field(&TextStyle::bold, on); }

void Text::set_sprite_sheet(std::string name) {
  if (name == sprite_sheet_) return;
  sprite_sheet_ = std::move(name);
  changed(false);
}

Vec2 Text::current_size() const {
  if (!object()) return {0, 0};
  return ui::rect_size(*object());
}

const TextLayout& Text::layout() const {
  const Vec2 size = current_size();
  const unsigned fonts = font_generation();
  if (dirty_ || !(size == laid_size_) || fonts != laid_fonts_) {
    shown_text();  // parses the text if it changed
    layout_ = layout_rich_text(style_, rich_, size.x, size.y);
    // A dirty label was already counted by changed(), so this must be tested before dirty_ is
    // cleared.
    if (!dirty_) ++version_;  // the rect or the fonts changed under an unchanged label
    dirty_ = false;
    laid_size_ = size;
    laid_fonts_ = fonts;
  }
  return layout_;
}

unsigned Text::version() const {
  // A resized rect or changed fonts are noticed only in layout(), so the number would be out of
  // date without this call.
  layout();
  return version_;
}

float label_pixel_scale(const Object& o) { return label_pixel_scale(ui::local_to_canvas(o)); }

float label_pixel_scale(const ui::Affine& m) {
  // The root of the determinant is the mean scale of both axes, untouched by rotation or
  // mirroring. A scale of 1.3 gives 10.4 eighths, rounded to 10, so 1.25; a scale of zero is
  // raised to 0.125.
  float s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  s = std::isfinite(s) ? std::clamp(std::round(s * 8.f) / 8.f, 0.125f, 8.f) : 1.f;
  return ui::canvas().scale * s;
}

// Walks the shown characters (k) and the laid-out runs side by side. `at` holds the last known
// place, which characters missing from the runs inherit.
std::vector<CaretPlace> caret_places(const Text& label) {
  const std::string& shown = label.shown_text();
  const TextLayout& lay = label.layout();
  std::vector<char32_t> cps;
  for (size_t i = 0; i < shown.size();) cps.push_back(decode_utf8(shown, i));
  std::vector<CaretPlace> out(cps.size() + 1);
  // Before any run: where the first line starts (an empty label keeps its alignment).
  CaretPlace at;
  const float size = lay.font_size > 0 ? lay.font_size : label.font_size();
  if (!lay.lines.empty()) {
    at = {lay.lines[0].x, lay.lines[0].y, lay.lines[0].height};
  } else {
    const Vec2 box = label.object() ? ui::rect_size(*label.object()) : Vec2{};
    const float h = size * 1.2f;
    // Alignment values count row by row, three columns each: value 5 gives column 2 and row 1, the
    // right edge at mid-height.
    const int col = static_cast<int>(label.alignment()) % 3,
              row = static_cast<int>(label.alignment()) / 3;
    at = {col == 0   ? 0.f
          : col == 1 ? box.x / 2
                     : box.x,
          row == 0   ? 0.f
          : row == 1 ? (box.y - h) / 2
                     : box.y - h,
          h};
  }
  const float ps = label.object() ? label_pixel_scale(*label.object()) : 0.f;
  // A run that goes on where the one before it ended is drawn from where that one's glyphs
  // ended, as the renderer draws it.
  float pen_end = -1, pen_y = 0, pen_x = 0;
  size_t k = 0;
  for (size_t l = 0; l < lay.lines.size(); ++l) {
    const TextLine& line = lay.lines[l];
    // The break or space that ended the line before stands at that line's end, as do the
    // other characters the layout left out.
    if (l > 0 && k < cps.size() && (cps[k] == U'\n' || cps[k] == U' ')) out[k++] = at;
    bool first = true;
    for (uint32_t r = line.first_run; r < line.first_run + line.run_count && r < lay.runs.size(); ++r) {
      const LaidRun& run = lay.runs[r];
      // Sprites have no character in the shown text, so k must not advance for them.
      if (run.sprite >= 0) continue;
      const bool goes_on = run.y == pen_y && std::fabs(run.x - pen_end) < 0.01f;
      const float x0 = goes_on ? pen_x : ps > 0 ? std::round(run.x * ps) / ps : run.x;
      float x = x0;
      for (size_t i = 0; i < run.text.size();) {
        const char32_t cp = decode_utf8(run.text, i);
        while (k < cps.size() && cps[k] != cp) out[k++] = at;
        if (first) at = {x, line.y, line.height}, first = false;
        if (k < cps.size()) out[k++] = {x, line.y, line.height};
        x = x0 + drawn_width(run.bold, run.face, run.font_size, ps, run.text.substr(0, i));
        at = {x, line.y, line.height};
      }
      pen_end = run.x + run.width, pen_y = run.y, pen_x = x;
    }
    // A line that yielded no characters, empty or holding sprites only, still moves the place to
    // its start.
    if (first) at = {line.x, line.y, line.height};
  }
  while (k < cps.size()) out[k++] = at;
  out[cps.size()] = at;
  return out;
}

size_t caret_index_at(const Text& label, Vec2 p) {
  const std::vector<CaretPlace> places = caret_places(label);
  size_t best = 0;
  float best_dy = INFINITY, best_dx = INFINITY;
  for (size_t k = 0; k < places.size(); ++k) {
    const CaretPlace& c = places[k];
    const float dy = p.y < c.y ? c.y - p.y : p.y > c.y + c.height ? p.y - c.y - c.height : 0.f;
    const float dx = std::fabs(p.x - c.x);
    if (dy < best_dy || (dy == best_dy && dx < best_dx)) best = k, best_dy = dy, best_dx = dx;
  }
  return best;
}

}  // namespace engine
