#include "src/core/joystick_reader.h"

#include "engine/input/input.h"
#include "engine/time/time.h"

namespace vellmira::joystick {

int axis_direction(float vertical, float horizontal) {
  if (vertical > kDeadZone) return kUp;
  if (vertical < -kDeadZone) return kDown;
  if (horizontal > kDeadZone) return kRight;
  if (horizontal < -kDeadZone) return kLeft;
  return kNone;
}

int read_axes(float& waituntil, float delay) {
  const float now = engine::real_time();
  if (!(now > waituntil)) return kNone;
  const engine::Input& in = engine::input();
  const int dir = axis_direction(in.axis("Vertical"), in.axis("Horizontal"));
  if (dir != kNone) waituntil = now + delay;
  return dir;
}

int read_horizontal(float& waituntil, float delay) {
  const int dir = read_axes(waituntil, delay);
  return dir == kLeft || dir == kRight ? dir : kNone;
}

int read_keys() {
  const engine::Input& in = engine::input();
  if (in.key_down(engine::Key::Return) || in.key_down(engine::Key::Joy0)) return kConfirm;
  if (in.key_down(engine::Key::Escape)) return kBack;
  return kNone;
}

}  // namespace vellmira::joystick
