/*
 * Builds the wait records that a suspended coroutine keeps in its promise, and decides on later
 * frames whether such a wait is over. Each factory stamps the current frame and, for timed waits,
 * a deadline on the matching clock; routine_ready() compares both with the clock as it stands when
 * called.
 */
#include "engine/routine/routine.h"

#include "engine/time/time.h"

namespace engine {

bool routine_ready(const RoutineWait& w) {
  // A routine never resumes in the frame in which it suspended.
  if (w.kind != RoutineWait::Kind::None && clock().frame <= w.frame) return false;
  switch (w.kind) {
    case RoutineWait::Kind::None: return true;
    // The slack absorbs rounding from summing many steps: at time scale 1, a 0.5 s wait ends after
    // 30 steps, not 31.
    case RoutineWait::Kind::GameTime: return clock().time + 1e-6 >= w.until;
    case RoutineWait::Kind::RealTime: return clock().real_time + 1e-6 >= w.until;
    case RoutineWait::Kind::Frame: return clock().frame > w.frame;
    case RoutineWait::Kind::Condition: return w.condition && w.condition();
  }
  return true;
}

namespace {
// A wait of `kind` that starts in this frame.
RoutineWait wait_from_now(RoutineWait::Kind kind) {
  RoutineWait w;
  w.kind = kind;
  w.frame = clock().frame;
  return w;
}
}  // namespace

WaitAwaitable wait_seconds(float s) {
  RoutineWait w = wait_from_now(RoutineWait::Kind::GameTime);
  w.until = clock().time + s;
  return {std::move(w)};
}
WaitAwaitable wait_real_seconds(float s) {
  RoutineWait w = wait_from_now(RoutineWait::Kind::RealTime);
  w.until = clock().real_time + s;
  return {std::move(w)};
}
WaitAwaitable next_frame() { return {wait_from_now(RoutineWait::Kind::Frame)}; }
WaitAwaitable wait_until(std::function<bool()> cond) {
  RoutineWait w = wait_from_now(RoutineWait::Kind::Condition);
  w.condition = std::move(cond);
  return {std::move(w)};
}

}  // namespace engine
