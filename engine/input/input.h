#pragma once
// Input state for the frame: axes, keys, pointer, touches and typed text. Backends feed it
// before the frame; screens read it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"

namespace engine {

// Home, End, Delete and SelectAll (Ctrl+A, or Cmd+A on a Mac) edit text fields.
enum class Key {
  Up,
  Down,
  Left,
  Right,
  Return,
  Escape,
  Joy0,
  Backspace,
  Tab,
  Space,
  Home,
  End,
  Delete,
  SelectAll,
  Count
};

// Parses "up", "down", "left", "right", "return", "escape", "joy0", "back" (Escape),
// "backspace", "tab", "space", "home", "end", "delete", "selectall"; false for anything else.
bool parse_key(std::string_view name, Key& out);

// One edit of a text field, in the order the keys and the text arrived: a key pressed, or
// text typed (key Key::Count). Two presses within one frame are two edits.
struct Edit {
  Key key = Key::Count;
  std::string text;
};

struct Touch {
  int id = 0;
  enum class Phase { Began, Moved, Stationary, Ended } phase = Phase::Began;
  Vec2 position;  // screen pixels, origin top-left
};

class Input {
 public:
  // --- queries (what screens ask) ---
  // "Horizontal" or "Vertical": -1..1 from arrow keys (+-1 while held), d-pad and left stick,
  // the strongest of them.
  float axis(std::string_view name) const;
  // The same axis from the digital sources only (arrow keys, d-pad: -1, 0 or 1), and from the
  // stick only.
  float key_axis(std::string_view name) const;
  float stick_axis(std::string_view name) const;
  float axis_raw(std::string_view name) const { return axis(name); }
  bool key_down(Key k) const { return down_[static_cast<int>(k)]; }  // pressed this frame
  bool key(Key k) const { return held_[static_cast<int>(k)]; }       // held
  bool key_up(Key k) const { return up_[static_cast<int>(k)]; }
  Vec2 pointer_position() const { return pointer_; }  // screen pixels
  bool pointer_held() const { return pointer_held_; }
  bool pointer_pressed() const { return pointer_pressed_; }    // this frame
  bool pointer_released() const { return pointer_released_; }  // this frame
  bool pointer_present() const { return pointer_present_; }
  bool last_pointer_was_touch() const { return last_was_touch_; }
  float scroll_delta() const { return scroll_; }
  // Notches of a sideways wheel (or of the wheel turned with Shift held): positive to the right.
  float scroll_delta_x() const { return scroll_x_; }
  const std::vector<Touch>& touches() const { return touches_; }
  const std::string& text_typed() const { return text_; }
  // Every key press and every piece of text of this frame, in order.
  const std::vector<Edit>& edits() const { return edits_; }
  // Text the system's text input is composing (an input method's candidate, not typed yet);
  // it stays until the input method changes or ends it.
  const std::string& composition() const { return composition_; }
  bool any_key_down() const;
  // Whether anything is held down or pushed: a key, a button, the pointer, a finger, a stick
  // or the d-pad (input that goes on without new events).
  bool anything_held() const;

  // --- feeding (backends and the harness) ---
  void begin_frame();  // clears this-frame flags, advances touch phases
  void key_event(Key k, bool is_down);
  // Analog source: stick values in -1..1 (0 to release).
  void set_pad_axis(std::string_view name, float v);
  // Digital source: a controller's d-pad, -1, 0 or 1 (other values are rounded to those).
  void set_dpad_axis(std::string_view name, float v);
  void pointer_move(Vec2 screen_pos);
  void pointer_button(bool is_down);
  void pointer_leave() { pointer_present_ = false; }
  void scroll(float dy) { scroll_ += dy; }
  void scroll_x(float dx) { scroll_x_ += dx; }
  void touch_event(int id, Touch::Phase phase, Vec2 pos);
  void text_input(std::string_view utf8);
  void set_composition(std::string_view utf8) { composition_ = utf8; }
  void clear();

 private:
  bool down_[static_cast<int>(Key::Count)]{};
  bool held_[static_cast<int>(Key::Count)]{};
  bool up_[static_cast<int>(Key::Count)]{};
  float pad_h_ = 0, pad_v_ = 0;
  float dpad_h_ = 0, dpad_v_ = 0;
  Vec2 pointer_{-1, -1};
  bool pointer_held_ = false, pointer_pressed_ = false, pointer_released_ = false;
  bool pointer_present_ = false, last_was_touch_ = false;
  float scroll_ = 0, scroll_x_ = 0;
  std::vector<Touch> touches_;
  std::string text_;
  std::vector<Edit> edits_;
  std::string composition_;
};

Input& input();

}  // namespace engine
