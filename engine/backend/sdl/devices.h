#pragma once
// Real devices into engine input: keyboard, mouse, touch, game controllers (hot-plugged) and
// the system text input.
//
//   keys      arrows, Return (and keypad Enter), Escape, the Android back key (as Escape),
//             Backspace, Tab, Space
//   mouse     motion, left button, wheel (scroll; sideways, or with Shift held, scroll_x)
//   touch     SDL finger events as touches (the mouse events SDL makes from touches are
//             dropped, so one finger is not seen twice)
//   pads      left stick and d-pad into Horizontal / Vertical, A = joystick button 0,
//             B = Escape
//   text      SDL text input runs while a focused input field asks for the system keyboard
#include <SDL2/SDL.h>

#include <map>
#include <vector>

#include "engine/input/input.h"

namespace engine::sdl {

class Devices {
 public:
  Devices() = default;
  ~Devices();
  Devices(const Devices&) = delete;
  Devices& operator=(const Devices&) = delete;

  // Window-to-pixel factors (high-DPI windows report the mouse in window coordinates) and the
  // drawable size touches are scaled to.
  void set_geometry(int window_w, int window_h, int drawable_w, int drawable_h);

  // Feeds one SDL event into the input.
  void handle(const SDL_Event& e, Input& in);
  // After this frame's events: controller axes into the input, text input on or off.
  void update(Input& in);

  // Closes every controller (before SDL's controller support is shut down).
  void release();

  int controller_count() const { return static_cast<int>(pads_.size()); }

 private:
  void add_controller(int device_index);
  void remove_controller(SDL_JoystickID id);
  int touch_id(SDL_FingerID finger, bool release);
  // Tells the system text input where the caret of the edited field is (window units).
  void place_text_input();

  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  std::map<SDL_FingerID, int> fingers_;
  float sx_ = 1, sy_ = 1;
  float draw_w_ = 1280, draw_h_ = 720;
  bool text_on_ = false;
  bool text_known_ = false;
  SDL_Rect text_rect_{};
};

}  // namespace engine::sdl
