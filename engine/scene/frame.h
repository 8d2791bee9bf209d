#pragma once
// The frame: one fixed game step of the whole engine, always in the same order.
#include "engine/time/time.h"

namespace engine {

// One fixed game step (1/60 s of game time). real_dt is the real time that passed.
// Order: pointer events, start(), update(), routines and delayed calls, animators, tweens,
// late systems (particles, wipe, pumps), deferred destroys, scene load or activation.
void step_frame(double real_dt = kFixedStep);

// Destroys every object, forgets the scene and its loads, and drops every tween (tests start
// from a clean world).
void reset_world();

}  // namespace engine
