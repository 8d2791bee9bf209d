#pragma once
// Timed routines: C++20 coroutines owned by a behaviour.
//
//   engine::Routine fade() { co_await engine::wait_seconds(0.5f); do_it(); }
//   start_routine(fade());          // inside a Behaviour
//
// The first step runs synchronously inside the call that creates the routine; later steps are
// resumed by the frame loop once their wait is over, never in the frame in which the routine
// suspended (a wait of 0 s resumes on the next frame). A routine ends with its owner, and
// when its owner's object is deactivated.
//
// Write routines as member functions or free functions taking their data by value: a
// capturing lambda called as a temporary (`start_routine([&]() -> Routine {...}())`) leaves
// the routine pointing at a closure that is gone by its second step.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, GameTime, RealTime, Frame, Condition };
  Kind kind = Kind::None;
  double until = 0;  // GameTime / RealTime
  long frame = 0;    // Frame: resume on a frame after this one
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool done() const { return !h_ || h_.done(); }
  Handle release() { return std::exchange(h_, {}); }
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }

 private:
  Handle h_{};
};

// True when the wait is over at this point of the frame.
bool routine_ready(const RoutineWait& w);

struct WaitAwaitable {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};

// Waits that many seconds of game time.
WaitAwaitable wait_seconds(float seconds);
// Waits that many seconds of real time.
WaitAwaitable wait_real_seconds(float seconds);
// Waits until the next frame's routine step.
WaitAwaitable next_frame();
// Waits until the condition holds (tested once per frame).
WaitAwaitable wait_until(std::function<bool()> condition);

}  // namespace engine
