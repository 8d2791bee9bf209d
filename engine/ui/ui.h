#pragma once
// Interface components: images, canvas groups, buttons, pointer handlers, scroll views and
// input fields. Their behaviour (hit-testing, events, dragging, editing) is run by the event
// system (engine/ui/event_system.h).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/object/object.h"

namespace engine {

// A coloured rectangle, optionally showing a sprite (file stem under data/art/).
class Image : public Component {
 public:
  Color color{1, 1, 1, 1};
  std::string sprite;            // "" draws a plain colour
  bool raycast_target = true;    // takes pointer hits
  bool preserve_aspect = false;  // the whole sprite, at its own proportions, inside the rect
  // The sprite, at its own proportions, covers the whole rect; what lies beyond the rect is
  // cut off evenly on both sides (backgrounds), or, as far as the sprite reaches, so that
  // `cover_focus` (fractions of the sprite, top left 0,0) stays at the rect's centre.
  bool cover = false;
  Vec2 cover_focus{0.5f, 0.5f};
  float cover_zoom = 1;  // with cover, the sprite drawn this many times larger still (1 or more)
  // Fill (for bars): 0..1 of the width shown from the left; 1 shows all.
  float fill = 1;
};

// Alpha that multiplies down the subtree; turning off interactable or blocks_raycasts stops
// hits inside it.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocks_raycasts = true;
};

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<std::function<void()>> on_click;
};

// Pointer event bindings of one object. Handlers with an int argument get `arg`.
//
// Enter and exit reach every object between the hit raycast target and the top of the tree
// (so a handler on a parent sees the pointer over any of its children); down and click go to
// the nearest object, from the hit upward, that has a PointerHandlers or a Button.
class PointerHandlers : public Component {
 public:
  std::function<void()> enter, exit, down, click;
  int arg = 0;
  std::function<void(int)> enter_i, exit_i, down_i, click_i;
  // Drag (scroll views use it): pointer delta in canvas units.
  std::function<void(Vec2)> drag;

  void fire_enter() {
    if (enter) enter();
    if (enter_i) enter_i(arg);
  }
  void fire_exit() {
    if (exit) exit();
    if (exit_i) exit_i(arg);
  }
  void fire_down() {
    if (down) down();
    if (down_i) down_i(arg);
  }
  void fire_click() {
    if (click) click();
    if (click_i) click_i(arg);
  }
};

class Scrollbar;

// Content (a descendant object, usually anchored to the top) moving inside this object's rect,
// the viewport. Hits and drawing of the view's children are clipped to the viewport. The
// content is kept within its limits: it never uncovers the viewport along a scrolled axis, and
// along an axis where it is not larger than the viewport it does not move at all.
class ScrollView : public Behaviour {
 public:
  Handle<Object> content;
  bool vertical = true;
  bool horizontal = false;
  float wheel_step = 60;  // canvas units per wheel notch
  Handle<Scrollbar> vertical_bar;
  Handle<Scrollbar> horizontal_bar;
  // Called with (horizontal value, vertical value) whenever the content has moved.
  std::function<void(Vec2)> on_value_changed;

  // 1 = top (vertical) / 0 = left (horizontal), as the bars read.
  float vertical_value() const;
  void set_vertical_value(float v);
  float horizontal_value() const;
  void set_horizontal_value(float v);
  // Moves content by a delta in canvas units, clamped to its limits.
  void scroll_by(Vec2 delta);
  // Content positions clamped so the content never leaves its limits; along an axis without
  // scroll range (or not scrolled) the content is put back where its anchors place it.
  void clamp_content();
  // The scroll view whose content this object is, or null.
  static ScrollView* holding(Object& content);
  // Clamps and brings the bars up to date with the content (also run every frame in the late
  // phase, so content moved by code is clamped before drawing).
  void sync();
  void start() override;
  void update() override;

 private:
  Vec2 last_values_{-1, -1};
};

// Scrolls content by a delta in canvas units through the scroll view that holds it, so the
// view's limits apply to every way of scrolling; content of no scroll view moves freely.
void scroll_content(Object* content, Vec2 delta);

class Scrollbar : public Component {
 public:
  float value = 1;  // 0..1
  float size = 0.2f;
  bool interactable = true;
  Handle<ScrollView> view;
  // The thumb: a child whose anchors the bar sets so that it spans `size` of the bar's length
  // at the place `value` says (dragging it drags the bar).
  Handle<Object> handle;
  std::function<void(float)> on_value_changed;
  // Sets the value (clamped), notifies on_value_changed and moves the linked view's content.
  void set_value(float v);
  // Sets the value without any notification (the view uses it when content moves).
  void set_value_silent(float v);
  // Sets the thumb's share of the bar (clamped to 0..1).
  void set_size(float s);
  // Whether the bar runs up and down: the linked view's horizontal bar runs across; an
  // unlinked bar follows the shape of its rect.
  bool is_vertical() const;

 private:
  void place_handle();
};

// A single-line (or multi-line) text field. Events are queued and delivered after the current
// callback returns, never inside the call that caused them.
//
// While focused the event system types into it: typed text is inserted at the caret (control
// characters dropped), Backspace and Delete remove the character before and after it, Left,
// Right, Home and End move it, SelectAll selects the whole text (typing then replaces it), a
// press on the field puts the caret at the nearest character, and Return ends the edit of a
// single-line field (inserts a line break in a multi-line one). The system text input's
// composition shows underlined at the caret. A focused field draws a blinking caret over its
// label. A pointer press outside it, or a change of the current selection away from it, ends
// the edit as well.
class InputField : public Behaviour {
 public:
  std::string text;
  int character_limit = 0;  // 0 = none (characters, not bytes)
  bool interactable = true;
  bool multi_line = false;
  bool use_system_keyboard = true;  // editing starts the system text input
  Handle<Component> text_label;     // the Text showing the value (engine/text)
  Handle<Component> placeholder;    // the Text shown while empty

  std::function<void(const std::string&)> on_select, on_deselect, on_end_edit, on_value_changed;

  bool is_focused() const { return focused_; }
  // Editing starts (select event queued); the field becomes the current selection.
  void activate();
  // Editing ends (end-edit and deselect events queued).
  void deactivate();
  void set_text(const std::string& t);  // no events; cut to the character limit
  // Typing paths (the event system feeds typed text and editing keys while focused).
  void insert(const std::string& utf8);
  void backspace();
  void delete_forward();
  // The insertion point, in characters from the start (0..length). Text set with set_text or
  // assigned to `text` puts it at the end.
  size_t caret() const;
  void set_caret(size_t chars);
  void move_caret(int chars);
  void select_all();
  bool all_selected() const { return all_selected_; }
  // Puts the caret at the character boundary nearest a canvas point (over the label).
  void place_caret(Vec2 canvas_point);
  // The system text input's text being composed, shown at the caret ("" when none).
  void set_composition(const std::string& utf8);
  const std::string& composition() const { return composition_; }
  // The caret's object (a child of the label, made on the first update), or null.
  Object* caret_object() const { return caret_obj_.get(); }
  float caret_blink = 0.53f;  // seconds shown, then as long hidden
  void update() override;
  void on_destroy() override;

 private:
  friend void ui_begin_edit(InputField& f);
  friend void ui_end_edit(InputField& f);
  void refresh_label();
  void edited();  // after a change by typing: label, caret, value-changed event
  void show_caret();
  bool focused_ = false;
  size_t caret_ = 0;
  bool all_selected_ = false;
  std::string composition_;
  std::string seen_text_;  // the text when last shown: another value came from outside
  double blink_from_ = 0;
  Handle<Object> caret_obj_, selection_obj_;
};

namespace ui {
// Whether any focused input field wants the system text input (the backend starts SDL text
// input while true).
bool text_input_wanted();
// The input field being edited, or null.
InputField* focused_field();
// Queues a callback to run after the current callback returns (end of this frame's event
// work, or at the start of the next frame's event dispatch). A callback queued while the
// selection is changing runs with selection_changing() true.
void post(std::function<void()> fn);
// Runs the queued callbacks (the event system calls it; callbacks queued meanwhile run too).
void flush_posted();
// Drops every queued callback and all event state (install_event_system calls it).
void reset_posted();
}  // namespace ui

}  // namespace engine
