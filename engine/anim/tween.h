#pragma once
// Tweens: timed changes of a value with an easing curve, a start delay, per-step and completion
// callbacks. Every tween is guarded by the life of its target (and of its owner when given):
// once either is destroyed the tween ends quietly, without its callbacks.
#include <array>
#include <functional>
#include <vector>

#include "engine/core/types.h"
#include "engine/object/object.h"

namespace engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// Eased progress for t in 0..1 (ends at 0 and 1).
float ease(Ease e, float t);

using TweenValues = std::array<float, 4>;

class TweenRef;

struct TweenSpec {
  TweenValues from{}, to{};
  int n = 1;
  float duration = 0;
  std::function<void(const TweenValues&)> apply;
};

// A running tween, reached through the reference its starter returns.
class TweenRef {
 public:
  TweenRef() = default;
  explicit TweenRef(unsigned id) : id_(id) {}
  TweenRef& ease(Ease e);
  TweenRef& delay(float seconds);
  TweenRef& on_update(std::function<void(float)> f);              // first component
  TweenRef& on_update_values(std::function<void(const TweenValues&)> f);
  TweenRef& on_complete(std::function<void()> f);
  TweenRef& owner(const Component* c);  // also guard by this component's life
  TweenRef& guard(LifeWatch w);
  TweenRef& real_time(bool on = true);  // advance by unscaled time
  void cancel();
  bool running() const;
  unsigned id() const { return id_; }

 private:
  unsigned id_ = 0;
};

// Generic start: guarded by target.
TweenRef tween_start(LifeWatch target, TweenSpec spec);

// A float handed to a setter each step.
TweenRef tween_value(const Component* owner, float from, float to, float duration,
                     std::function<void(float)> set);
TweenRef tween_value2(const Component* owner, Vec2 from, Vec2 to, float duration,
                      std::function<void(Vec2)> set);
TweenRef tween_value3(const Component* owner, Vec3 from, Vec3 to, float duration,
                      std::function<void(Vec3)> set);
TweenRef tween_color(const Component* owner, Color from, Color to, float duration,
                     std::function<void(Color)> set);

// Rect tweens on an object: anchored position, local scale, rotation about z.
TweenRef tween_move(Object* target, Vec2 to, float duration);
TweenRef tween_move3(Object* target, Vec3 to, float duration);  // x, y and depth
TweenRef tween_scale(Object* target, Vec3 to, float duration);
TweenRef tween_rotate(Object* target, float degrees, float duration);
TweenRef tween_size(Object* target, Vec2 to, float duration);

// Cancels every tween whose target is this object.
void tween_cancel_all(Object* target);
size_t tween_count();

// Frame loop hooks.
void tweens_step(float dt, float unscaled_dt);
void tweens_drop_dead();
void tween_reset();

}  // namespace engine
