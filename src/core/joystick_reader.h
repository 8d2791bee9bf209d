#pragma once
// The per-frame joystick reading shared by every screen that takes joystick input. A screen
// keeps its own guards (input focus code, busy flag) and its own freeze time, and sends the
// codes to its navigation handler:
//
//   if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
//   if (const int key = joystick::read_keys()) myTouchJoystick(key);
//
// The codes returned are the direction codes of src/core/input_codes.h (nav::).
#include "src/core/input_codes.h"

namespace vellmira::joystick {

// Axis values within this distance of 0 count as released.
inline constexpr float kDeadZone = 0.1f;

// An axis value with the dead zone applied: 0 within kDeadZone of 0, else the value as it is.
float dead_zone(float value);
// This frame's value of an axis ("Vertical", "Horizontal") through the dead zone, for the
// screens that scroll or step by the axis value itself.
float axis(const char* name);

// The direction of a pair of axis values, the vertical axis tested first: up, down, right,
// left, or nav::kNone inside the dead zone.
int axis_direction(float vertical, float horizontal);

// The direction of this frame's "Vertical" and "Horizontal" axes, at most once per `delay` of
// real time: while real time is past `waituntil` and an axis is out of the dead zone, moves
// `waituntil` to now + delay and returns the direction; otherwise nav::kNone.
int read_axes(float& waituntil, float delay);

// The same for a screen whose vertical axis scrolls a text (it reads the axis value itself):
// the vertical axis only takes the freeze; the horizontal one gives left or right.
int read_horizontal(float& waituntil, float delay);

// nav::kConfirm when Return or joystick button 0 went down this frame, else nav::kBack when
// Escape did, else nav::kNone.
int read_keys();

}  // namespace vellmira::joystick
