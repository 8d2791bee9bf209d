/*
 * Keeps the shared input state that backends feed and screens query. begin_frame() clears what
 * lasts one frame (edges, scroll, text, edits) and must run before that frame's events are fed in,
 * or it would wipe them. Held keys, stick and d-pad values, the pointer position and the
 * composition carry over until an event changes them.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A frame holds far fewer presses than this; a flood past it is dropped rather than kept.
constexpr size_t kMaxEdits = 1024;
}  // namespace

Input& input() {
  static Input in;
  return in;
}

// Matching is exact and case-sensitive; out is left untouched when the name is unknown.
bool parse_key(std::string_view n, Key& out) {
  struct E {
    const char* name;
    Key key;
  };
  static const E table[] = {{"up", Key::Up},         {"down", Key::Down},
                            {"left", Key::Left},     {"right", Key::Right},
                            {"return", Key::Return}, {"enter", Key::Return},
                            {"escape", Key::Escape}, {"back", Key::Escape},
                            {"joy0", Key::Joy0},     {"backspace", Key::Backspace},
                            {"tab", Key::Tab},       {"space", Key::Space},
                            {"home", Key::Home},     {"end", Key::End},
                            {"delete", Key::Delete}, {"selectall", Key::SelectAll}};
  for (auto& e : table)
    if (n == e.name) {
      out = e.key;
      return true;
    }
  return false;
}

float Input::key_axis(std::string_view name) const {
  float keys = 0, dpad = 0;
  if (name == "Horizontal") {
    // Opposite arrows held together cancel to 0, which lets the d-pad value through below.
    keys = (held_[int(Key::Right)] ? 1.f : 0.f) - (held_[int(Key::Left)] ? 1.f : 0.f);
    dpad = dpad_h_;
  } else if (name == "Vertical") {
    keys = (held_[int(Key::Up)] ? 1.f : 0.f) - (held_[int(Key::Down)] ? 1.f : 0.f);
    dpad = dpad_v_;
  }
  return keys != 0 ? keys : dpad;
}

float Input::stick_axis(std::string_view name) const {
  if (name == "Horizontal") return pad_h_;
  if (name == "Vertical") return pad_v_;
  return 0;
}

float Input::axis(std::string_view name) const {
  const float keys = key_axis(name), pad = stick_axis(name);
  // The larger magnitude wins and a tie goes to the digital side: keys 1 against stick -1 gives 1.
  // An unknown name gives 0.
  return std::fabs(keys) >= std::fabs(pad) ? keys : pad;
}

bool Input::any_key_down() const {
  for (bool b : down_)
    if (b) return true;
  return false;
}

bool Input::anything_held() const {
  for (bool b : held_)
    if (b) return true;
  return pointer_held_ || !touches_.empty() || pad_h_ != 0 || pad_v_ != 0 || dpad_h_ != 0 || dpad_v_ != 0;
}

void Input::begin_frame() {
  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(up_), std::end(up_), false);
  pointer_pressed_ = pointer_released_ = false;
  scroll_ = scroll_x_ = 0;
  text_.clear();
  edits_.clear();
  // An ended touch stays readable for the frame in which it ended and is removed here at the start
  // of the next.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const Touch& t) { return t.phase == Touch::Phase::Ended; }),
                 touches_.end());
  for (auto& t : touches_)
    if (t.phase == Touch::Phase::Began || t.phase == Touch::Phase::Moved)
      t.phase = Touch::Phase::Stationary;
}

void Input::key_event(Key k, bool is_down) {
  int i = static_cast<int>(k);
  // Key::Count is refused because it sizes the arrays and also marks text entries in edits_.
  if (i < 0 || i >= static_cast<int>(Key::Count)) return;
  // Only a change from up to down counts, so a repeated down event for a held key adds no edit.
  // Press, release, press within one frame adds two, and leaves both down_ and up_ set.
  if (is_down && !held_[i]) {
    down_[i] = true;
    if (edits_.size() < kMaxEdits) edits_.push_back({k, {}});
  }
  if (!is_down && held_[i]) up_[i] = true;
  held_[i] = is_down;
}

void Input::text_input(std::string_view utf8) {
  if (utf8.empty()) return;
  text_ += utf8;
  // Text joins the previous edit only if that was text too: "a", "b", Backspace, "c" becomes "ab",
  // Backspace, "c", which keeps typing and keys in order.
  if (!edits_.empty() && edits_.back().key == Key::Count) edits_.back().text += utf8;
  else if (edits_.size() < kMaxEdits) edits_.push_back({Key::Count, std::string(utf8)});
}

void Input::set_pad_axis(std::string_view name, float v) {
  // Must come before the clamp, which would let NaN through.
  if (!std::isfinite(v)) v = 0;
  v = std::clamp(v, -1.f, 1.f);
  if (name == "Horizontal") pad_h_ = v;
  else if (name == "Vertical") pad_v_ = v;
}

void Input::set_dpad_axis(std::string_view name, float v) {
  // For example 0.4 becomes 0 and -0.7 becomes -1.
  v = v > 0.5f ? 1.f : v < -0.5f ? -1.f : 0.f;  // NaN reads as released
  if (name == "Horizontal") dpad_h_ = v;
  else if (name == "Vertical") dpad_v_ = v;
}

void Input::pointer_move(Vec2 p) {
  pointer_ = p;
  pointer_present_ = true;
  last_was_touch_ = false;
}

void Input::pointer_button(bool is_down) {
  // Edges are set only on a change and stay until begin_frame(), so a click shorter than a frame
  // is still seen as pressed and released.
  if (is_down && !pointer_held_) pointer_pressed_ = true;
  if (!is_down && pointer_held_) pointer_released_ = true;
  pointer_held_ = is_down;
}

void Input::touch_event(int id, Touch::Phase phase, Vec2 pos) {
  last_was_touch_ = true;
  for (auto& t : touches_)
    if (t.id == id) {
      t.phase = phase;
      t.position = pos;
      return;
    }
  // New fingers beyond a hand's worth are ignored, so a flood of touches that never end
  // cannot grow the list without bound.
  if (touches_.size() >= 16) return;
  touches_.push_back({id, phase, pos});
}

// Held keys are dropped without setting up_, so no release is reported for them.
void Input::clear() { *this = Input(); }

}  // namespace engine
