/*
 * Advances the clock first and then runs the engine's phases, so they all work with the same frame
 * number and deltas.
 */
#include "engine/scene/frame.h"

#include "engine/anim/animator.h"
#include "engine/anim/tween.h"
#include "engine/object/world.h"
#include "engine/scene/scene.h"

namespace engine {

void step_frame(double real_dt) {
  auto& c = clock();
  c.frame++;
  c.delta = static_cast<float>(kFixedStep * c.time_scale);
  c.unscaled_delta = static_cast<float>(real_dt);
  // Independent of real_dt: at time scale 0 game time stands still while real time goes on.
  c.time += kFixedStep * c.time_scale;
  c.real_time += real_dt;

  World& w = world();
  w.dispatch_events();
  w.run_starts();
  w.run_updates();
  w.run_routines();
  animators_step(c.delta);
  tweens_step(c.delta, c.unscaled_delta);
  w.run_late_systems();
  w.run_destroys();
  run_scene_loads();
  w.compact();
}

void reset_world() {
  world().clear();
  forget_scene();
  tween_reset();
}

}  // namespace engine
