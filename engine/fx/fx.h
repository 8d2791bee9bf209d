#pragma once
// Effects: particle sets, the follow-the-pointer component and the orthographic main camera.
//
// World space is the canvas seen by the main camera: the camera is orthographic and shows the
// canvas one to one, so a world point's x and y are canvas units (origin bottom left, y up)
// and depth is the z that world-space objects keep in Rect::depth. Objects placed in the
// world (particle emitters, cursor trails) use ui::world_position / set_world_position.
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/object/object.h"

namespace engine {

// Screen pixels (origin top left) to a world point at the given depth.
Vec3 camera_screen_to_world(float x, float y, float depth);
inline Vec3 camera_screen_to_world(Vec3 screen) {
  return camera_screen_to_world(screen.x, screen.y, screen.z);
}
// World point to screen pixels (depth does not change the place on an orthographic camera).
Vec2 camera_world_to_screen(Vec3 world);

struct Particle {
  Vec2 position;  // world (canvas units)
  Vec2 velocity;  // units per second
  float age = 0;
  float lifetime = 1;
  float size = 1;      // current size (units)
  Color color;         // current colour
  float rotation = 0;  // degrees
  unsigned id = 0;     // its own number in its set, the same every frame of its life
};

// A particle set: emits from its object's position while the object is active; particles
// live in world space (they stay where they were emitted when the emitter moves, so a moving
// emitter leaves a trail). Simulated once per frame in the late phase; random values come
// from engine::Random, so a seeded run repeats exactly. Deactivating the object clears it.
class ParticleSystem : public Behaviour {
 public:
  float emission_rate = 20;   // particles per second
  float lifetime = 1;         // seconds
  float lifetime_spread = 0;  // +- seconds
  float speed = 50;           // units per second
  float speed_spread = 0;     // +- units per second
  float direction = 90;       // degrees (90 = up)
  float spread = 360;         // full cone angle in degrees around direction
  Vec2 emit_area{0, 0};       // emission box around the emitter (width, height)
  float start_size = 20, end_size = 20;
  Color start_color{1, 1, 1, 1}, end_color{1, 1, 1, 0};  // colour over life
  std::string sprite;                                    // "" draws a soft dot
  Vec2 gravity{0, 0};                                    // units per second squared
  int max_particles = 500;
  bool emitting = true;  // false: live particles run out, no new ones

  const std::vector<Particle>& particles() const { return particles_; }
  // Advances the set by dt seconds (the late phase calls it with the frame's delta).
  void simulate(float dt);
  // Emits n particles at once (bursts).
  void emit(int n);
  void clear() { particles_.clear(), carry_ = 0; }

  void awake() override;
  void on_destroy() override;

 private:
  friend void fx_step_particles();
  Vec2 emitter_position() const;
  std::vector<Particle> particles_;
  unsigned next_id_ = 0;
  float carry_ = 0;
  long last_frame_ = -2;
};

// Moves its object to the pointer's world position every frame while enabled (the first
// touch counts as the pointer; with no pointer on the screen the object stays).
class FollowPointer : public Behaviour {
 public:
  void update() override;
};

// Steps every live particle set (registered as a late system by ParticleSystem::awake).
void fx_step_particles();

}  // namespace engine
