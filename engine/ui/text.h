#pragma once
// Text label component: rich text laid out inside its object's rect.
//
// The layout is computed lazily and cached; it is redone when the text, the style, the rect
// size or the fonts change. Every query (line_count(), preferred_height(), layout(), version())
// brings it up to date first, so a count read right after set_text() is exact.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/text/layout.h"

namespace engine {
namespace ui {
struct Affine;
}

// Which kind of label this is; the text resolver writes to the label of the kind it names.
enum class TextKind {
  interface_text = 0,  // canvas label of the text renderer
  scene_text = 1,      // label placed in the scene itself
  legacy_text = 2,     // the basic interface text
};

class Text : public Component {
 public:
  Text() = default;
  explicit Text(std::string_view text) { set_text(text); }

  // The text as set, tags included.
  const std::string& text() const { return text_; }
  void set_text(std::string_view t);
  // The text as shown: tags removed, <br> as a line feed, sprites left out.
  const std::string& shown_text() const;

  Color color() const { return color_; }
  void set_color(Color c);

  float font_size() const { return style_.font_size; }
  void set_font_size(float s);
  // With auto size the label takes the largest size up to max_font_size at which its text
  // fits the rect (down to min_font_size).
  bool auto_size() const { return style_.auto_size; }
  void set_auto_size(bool on);
  float max_font_size() const { return style_.max_font_size; }
  void set_max_font_size(float s);
  float min_font_size() const { return style_.min_font_size; }
  void set_min_font_size(float s);
  // Extra space between lines in hundredths of the font size.
  float line_spacing() const { return style_.line_spacing; }
  void set_line_spacing(float s);
  TextAlignment alignment() const { return style_.alignment; }
  void set_alignment(TextAlignment a);
  bool wrap() const { return style_.wrap; }
  void set_wrap(bool on);
  bool bold() const { return style_.bold; }
  void set_bold(bool on);
  // Sheet whose images the <sprite=N> tags show: image "<sheet>_<N>".
  const std::string& sprite_sheet() const { return sprite_sheet_; }
  void set_sprite_sheet(std::string name);
  // Image name of inline sprite N: "<sheet>_<N>".
  std::string sprite_image(int index) const { return sprite_sheet_ + "_" + std::to_string(index); }
  const TextStyle& style() const { return style_; }

  TextKind kind = TextKind::interface_text;
  bool raycast_target = false;

  // Lines of the laid-out text (0 for an empty text) and its height in canvas units.
  int line_count() const { return layout().line_count; }
  float preferred_height() const { return layout().height; }
  // The laid-out text in the rect's space (top-left origin, y down), for drawing.
  const TextLayout& layout() const;
  // Bumped at every change of what the label shows (text, style, colour, rect, fonts), so a
  // renderer can keep its texture while the number stays the same.
  unsigned version() const;

 private:
  void changed(bool relayout);
  template <class T>
  void set_style_field(T TextStyle::*field, T v);
  Vec2 current_size() const;

  std::string text_;
  TextStyle style_;
  Color color_{0, 0, 0, 1};
  std::string sprite_sheet_;

  mutable RichText rich_;
  mutable bool parsed_ = true;
  mutable TextLayout layout_;
  mutable bool dirty_ = true;
  mutable Vec2 laid_size_{-1, -1};
  mutable unsigned laid_fonts_ = 0;
  mutable unsigned version_ = 1;
};

// Pixels to one unit of an object's own space as its label is drawn: the canvas scale times
// the object's scale in eighths, so a label that pulses or turns is not drawn again at every
// step of it.
float label_pixel_scale(const Object& o);
// The same from the object's local-to-canvas transform.
float label_pixel_scale(const ui::Affine& to_canvas);

// Caret places of a label: where an insertion point before character k (code points of its
// shown text, 0..length) stands, in the layout's space (the rect's top-left, y down): x, the
// top of its line and the line's height. Across a line the places are where the glyphs stand
// as drawn, at the whole pixel size the label is drawn at. A line feed or a space that wrapped the line sits at
// the end of its line; an empty label has one place, where its first line would start.
struct CaretPlace {
  float x = 0, y = 0, height = 0;
};
std::vector<CaretPlace> caret_places(const Text& label);
// The character boundary nearest a point in the layout's space: on the nearest line, the
// nearest place across.
size_t caret_index_at(const Text& label, Vec2 p);

}  // namespace engine
