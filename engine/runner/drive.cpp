/*
 * Turns user actions into input callbacks and steps the frames that consume them. Phases of a
 * gesture go into separate frames, so the app sees a press before its release. A key release is
 * only queued, and takes effect when a later frame runs. Queued callbacks outlive the call that
 * made them, so they capture copies.
 */
#include "engine/runner/drive.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"

namespace engine::drive {

void frames(int n) {
  for (int i = 0; i < n; ++i) run_frame();
}

void seconds(double s) {
  // Written as a negated test so that NaN returns here too.
  if (!(s > 0)) return;
  // Rounds to the nearest frame: 0.5 s gives 30, while 0.005 s gives 0.3 and so none.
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
  // The press has used one frame already, so 0.5 s means 1 + 29 frames. For s = 0 the remainder is
  // negative, seconds() returns at once, and the key still gets its one frame.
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

namespace {
std::function<bool()>& touch_input() {
  static std::function<bool()> f;
  return f;
}
}  // namespace

void set_touch_input(std::function<bool()> is_touch) { touch_input() = std::move(is_touch); }

void drag(Vec2 from, Vec2 to, double s) {
  // Asked once, so a drag that begins as a touch also ends as one, even if the mode changes on the
  // way.
  const bool touch = touch_input() && touch_input()();
  long steps = std::isfinite(s) ? std::lround(s / kFixedStep) : 1;
  // At least one step, so at() never divides by zero; 0.1 s gives 6 steps, and the last has f = 1,
  // which lands on `to`.
  steps = std::clamp(steps, 1L, 60L * 60);  // a minute at most
  auto at = [&](long i) {
    const float f = static_cast<float>(i) / static_cast<float>(steps);
    return Vec2{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
  };
  if (touch) {
    run_frame([from](Input& in) { in.touch_event(1, Touch::Phase::Began, from); });
    for (long i = 1; i <= steps; ++i)
      run_frame([p = at(i)](Input& in) { in.touch_event(1, Touch::Phase::Moved, p); });
    run_frame([to](Input& in) { in.touch_event(1, Touch::Phase::Ended, to); });
    return;
  }
  run_frame([from](Input& in) { in.pointer_move(from); });
  run_frame([](Input& in) { in.pointer_button(true); });
  for (long i = 1; i <= steps; ++i) run_frame([p = at(i)](Input& in) { in.pointer_move(p); });
  run_frame([](Input& in) { in.pointer_button(false); });
}

void type(std::string_view utf8) {
  std::string t(utf8);
  run_frame([t](Input& in) { in.text_input(t); });
}

Object* object_named(std::string_view name) { return find(name); }

}  // namespace engine::drive
