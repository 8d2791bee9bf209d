#pragma once
// The integer codes that route input between the screens, by name, and the input-mode tests
// every screen makes. The values are the ones kept in the state record (`GL_INPUT`,
// `dialogue_open`) and sent to the navigation handlers, so they never change.
#include "src/core/globals.h"

namespace vellmira {

// Direction codes: what the joystick reader and the keys send to a screen's navigation handler
// (`myTouchJoystick(direction)`), and the directions a navigation graph is keyed by.
namespace nav {
enum Direction : int {
  kNone = 0,
  kUp = 1,
  kDown = 2,
  kLeft = 3,
  kRight = 4,
  kConfirm = 10,  // Return or joystick button 0
  kBack = 11,     // Escape
};
// Up, down, left or right: the codes that move a highlight.
constexpr bool is_move(int code) { return code >= kUp && code <= kRight; }
}  // namespace nav

// Input focus codes (`globals::dialogue_open`): the screen or box that takes joystick and key
// input. Each screen reads input only while the code is its own.
namespace focus {
enum Code : int {
  kNone = 0,   // no panel open: the main menu, the test list, the question screen
  kPanel = 1,  // the message box, the settings or trophies panel, the e-mail screen
  kDatePicker = 2,
  kEmailMessage = 3,  // a message over the e-mail screen (which then takes no input)
  kProfileCards = 10,
  kHandOver = 11,  // the hand-over card of a group reading
  kGroupResults = 20,
  kResults = 50,    // the results panel or the help card
  kOverlay = 5000,  // the on-screen keyboard, the pre-ad box or an interstitial ad
};
}  // namespace focus

// Input modes (`globals::GL_INPUT`).
namespace input_mode {
enum Mode : int {
  kJoystick = 0,  // a highlight moved by joystick, keys or remote
  kMouse = 1,     // a pointer with cursor trails
  kTouch = 2,
};
}  // namespace input_mode

inline bool joystick_mode() { return globals::GL_INPUT == input_mode::kJoystick; }
// A TV build, whose remote has no pointer of its own: pointer use never leaves joystick mode
// and a touch first moves the highlight to the touched item.
inline bool tv_build() { return globals::is_android_tv != 0; }

// The guard of every `Event_LoseJoystick`: pointer or touch use leaves joystick mode only
// from joystick mode and only outside a TV build.
inline bool pointer_leaves_joystick() { return joystick_mode() && !tv_build(); }

// The guard of every `Activated_Joystick`: a key, remote or gamepad press in touch mode
// switches to joystick mode and returns true. Outside a TV build only, unless `on_tv_too`
// (the panels whose pointer use leaves joystick mode on a TV build too take it back there).
inline bool joystick_takes_over(bool on_tv_too = false) {
  if (globals::GL_INPUT != input_mode::kTouch || (tv_build() && !on_tv_too)) return false;
  globals::GL_INPUT = input_mode::kJoystick;
  return true;
}

// The input mode pointer use switches to: mouse mode on a device with a mouse, else touch mode.
inline int pointer_mode() {
  return globals::device_has_mouse == 1 ? input_mode::kMouse : input_mode::kTouch;
}

}  // namespace vellmira
