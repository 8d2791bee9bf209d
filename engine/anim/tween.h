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
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// Eased progress for t in 0..1 (ends at 0 and 1).
float ease(Ease e, float t);

using TweenValues = std::array<float, 4>;

class TweenRef;

struct TweenSetup {
  TweenValues from{}, to{};
  int n = 1;
  float duration = 0;
  std::function<void(const TweenValues&)> apply;
  // When set, `from` is read here when the tween begins to run (after its start delay), so a
  // delayed tween starts from the value its target has by then.
  std::function<TweenValues()> read_from;
};

// A running tween, reached through the reference its starter returns.
class TweenRef {
 public:
  TweenRef() = default;
  explicit TweenRef(unsigned id) : id_(id) {}
  TweenRef& ease(Ease e);
  TweenRef& delay(float seconds);
  TweenRef& on_update(std::function<void(float)> f);  // first component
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
TweenRef tween_start(LifeWatch target, TweenSetup setup);

// A float handed to a setter each step.
TweenRef tween_value(const Component* owner, float from, float to, float duration,
                     std::function<void(float)> set);
TweenRef tween_value2(const Component* owner, Vec2 from, Vec2 to, float duration,
                      std::function<void(Vec2)> set);
TweenRef tween_value3(const Component* owner, Vec3 from, Vec3 to, float duration,
                      std::function<void(Vec3)> set);
TweenRef tween_color(const Component* owner, Color from, Color to, float duration,
                     std::function<void(Color)> set);

// Rect tweens on an object: anchored position, local scale, rotation about z. Each starts
// from the target's value when it begins to run (after its delay).
TweenRef tween_move(Object* target, Vec2 to, float duration);
TweenRef tween_move3(Object* target, Vec3 to, float duration);  // x, y and depth
TweenRef tween_scale(Object* target, Vec3 to, float duration);
TweenRef tween_rotate(Object* target, float degrees, float duration);
TweenRef tween_size(Object* target, Vec2 to, float duration);

class CanvasGroup;
class Image;
class Text;
// Component tweens: a group's alpha, an image's colour or alpha, a label's colour.
TweenRef tween_alpha(CanvasGroup* target, float to, float duration);
TweenRef tween_color(Image* target, Color to, float duration);
TweenRef tween_fade(Image* target, float alpha, float duration);
TweenRef tween_color(Text* target, Color to, float duration);

// Cancels every tween whose target is this object or one of its components.
void tween_cancel_all(Object* target);
size_t tween_count();

// Callbacks of a tween are called only while its target and every guard live; a callback
// that works on a behaviour other than the target's should pass that behaviour to owner().
// Frame loop hooks.
void tweens_step(float dt, float unscaled_dt);
void tweens_drop_dead();
void tween_reset();

}  // namespace engine
