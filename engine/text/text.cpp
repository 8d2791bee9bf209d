/*
 * Keeps a label's text and style and lays them out on demand. Setters ignore equal values,
 * otherwise raise a version number and, where positions may change, mark the layout stale. Reading
 * the layout or version does the pending work, with parsing cached apart from layout so that a
 * style change does not parse again.
 */
#include "engine/text/text.h"

#include "engine/text/font.h"
#include "engine/ui/layout.h"

namespace engine {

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
  return rich_.plain;
}

void Text::set_color(Color c) {
  if (c == color_) return;
  color_ = c;
  changed(false);
}

// A NaN never equals itself, so setting one counts as a change every time.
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
  // No new layout is needed, because a sprite's box depends on the font size and not on its sheet.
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
    // A stale label was already counted by changed(), so counting here too would raise the version
    // twice.
    if (!dirty_) ++version_;  // the rect or the fonts changed under an unchanged label
    dirty_ = false;
    laid_size_ = size;
    laid_fonts_ = fonts;
  }
  return layout_;
}

unsigned Text::version() const {
  // Must come first, so that a resized rect or changed fonts show in the number returned.
  layout();
  return version_;
}

}  // namespace engine
