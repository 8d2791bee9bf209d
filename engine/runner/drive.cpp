#include "engine/runner/drive.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"

namespace engine::drive {

void frames(int n) {
  for (int i = 0; i < n; ++i) run_frame();
}

void seconds(double s) {
  if (!(s > 0)) return;
  long n = std::lround(s / kFixedStep);
  if (n > 60L * 60 * 60) n = 60L * 60 * 60;  // an hour of game time at most per call
  frames(static_cast<int>(n));
}

void key(Key k) {
  run_frame([k](Input& in) { in.key_event(k, true); });
  queue_input([k](Input& in) { in.key_event(k, false); });
}

void hold(Key k, double s) {
  run_frame([k](Input& in) { in.key_event(k, true); });
  seconds(s - kFixedStep);
  queue_input([k](Input& in) { in.key_event(k, false); });
}

void axis(std::string_view name, float v) {
  std::string n(name);
  queue_input([n, v](Input& in) { in.set_pad_axis(n, v); });
}

void move(Vec2 p) {
  run_frame([p](Input& in) { in.pointer_move(p); });
}

void hover(const Object& o) { move(ui::screen_center(o)); }

void click(const Object& o) {
  Vec2 p = ui::screen_center(o);
  run_frame([p](Input& in) { in.pointer_move(p); });
  run_frame([](Input& in) { in.pointer_button(true); });
  run_frame([](Input& in) { in.pointer_button(false); });
}

void touch(const Object& o) {
  Vec2 p = ui::screen_center(o);
  run_frame([p](Input& in) { in.touch_event(1, Touch::Phase::Began, p); });
  run_frame([p](Input& in) { in.touch_event(1, Touch::Phase::Ended, p); });
}

void type(std::string_view utf8) {
  std::string t(utf8);
  run_frame([t](Input& in) { in.text_input(t); });
}

Object* object_named(std::string_view name) { return find(name); }

}  // namespace engine::drive
