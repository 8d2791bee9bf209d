#pragma once
// Small tween helpers shared by the consent screen and the pre-ad box.
#include <functional>
#include <utility>

#include "engine/anim/tween.h"
#include "engine/object/object.h"

namespace vellmira::ads_tween {

// Binds the completion step of a tween owned by `owner`; when the tween could not start (its
// target is missing from the template) the step runs at once, so a screen never hangs busy.
inline void then(engine::TweenRef r, engine::Ease e, const engine::Component* owner,
                 std::function<void()> step) {
  if (!r.running()) {
    if (step) step();
    return;
  }
  r.ease(e).owner(owner).on_complete(std::move(step));
}

// A tween without a completion step.
inline void run(engine::TweenRef r, engine::Ease e, const engine::Component* owner) {
  if (r.running()) r.ease(e).owner(owner);
}

}  // namespace vellmira::ads_tween
