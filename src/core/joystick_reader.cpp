/*
 * Turns the engine's axis and key state into nav codes. Axis values pass through the dead zone and
 * are reduced to one direction; the freeze between two directions lives in the caller's
 * `waituntil`, so nothing is kept here between calls.
 */
#include "src/core/input_codes.h"
#include "src/core/joystick_reader.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/time/time.h"

namespace vellmira::joystick {

float dead_zone(float value) {
  return std::fabs(value) > kDeadZone ? value : 0.f;  // NaN reads as released too
}

float axis(const char* name) { return dead_zone(engine::input().axis(name)); }

int axis_direction(float vertical, float horizontal) {
  vertical = dead_zone(vertical), horizontal = dead_zone(horizontal);
  if (vertical > 0) return nav::kUp;
  if (vertical < 0) return nav::kDown;
  if (horizontal > 0) return nav::kRight;
  if (horizontal < 0) return nav::kLeft;
  return nav::kNone;
}

int read_axes(float& waituntil, float delay) {
  const float now = engine::real_time();
  if (!(now > waituntil)) return nav::kNone;
  const engine::Input& in = engine::input();
  const int dir = axis_direction(in.axis("Vertical"), in.axis("Horizontal"));
  // Only a real direction starts the freeze: with a delay of 0.3, a push at 10.0 blocks reads
  // until real time passes 10.3, while a centred stick delays nothing.
  if (dir != nav::kNone) waituntil = now + delay;
  return dir;
}

int read_horizontal(float& waituntil, float delay) {
  const int dir = read_axes(waituntil, delay);
  return dir == nav::kLeft || dir == nav::kRight ? dir : nav::kNone;
}

int read_keys() {
  const engine::Input& in = engine::input();
  if (in.key_down(engine::Key::Return) || in.key_down(engine::Key::Joy0)) return nav::kConfirm;
  if (in.key_down(engine::Key::Escape)) return nav::kBack;
  return nav::kNone;
}

}  // namespace vellmira::joystick
