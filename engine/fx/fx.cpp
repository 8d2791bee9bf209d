/*
 * Maps between screen and world points, runs the particle sets and moves objects to the pointer. A
 * set's awake() puts a handle in the shared registry and registers fx_step_particles(), which
 * drops dead handles and steps each enabled set through simulate(). That ages and moves the live
 * particles first and then calls emit(), so new particles stay at age 0 until the next step.
 */
#include "engine/fx/fx.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/object/world.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"

namespace engine {

Vec3 camera_screen_to_world(float x, float y, float depth) {
  Vec2 c = ui::screen_to_canvas({x, y});
  return {c.x, c.y, depth};
}

Vec2 camera_world_to_screen(Vec3 w) { return ui::canvas_to_screen({w.x, w.y}); }

// ------------------------------------------------------------------ particles

namespace {
std::vector<Handle<ParticleSystem>>& registry() {
  static std::vector<Handle<ParticleSystem>> r;
  return r;
}

// Settings pass through here where they are used, so a NaN or infinite one cannot spread into
// particle state.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

Color mix(Color a, Color b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}
}  // namespace

void ParticleSystem::awake() {
  registry().emplace_back(this);
  world().add_late_system("fx.particles", fx_step_particles);
}

void ParticleSystem::on_destroy() { particles_.clear(); }

Vec2 ParticleSystem::emitter_position() const {
  return object() ? ui::world_position(*object()) : Vec2{};
}

void ParticleSystem::emit(int n) {
  int cap = std::clamp(max_particles, 0, 100000);
  Vec2 origin = emitter_position();
  // Stops at the cap without queuing the rest; zero or negative n emits nothing.
  for (int k = 0; k < n && static_cast<int>(particles_.size()) < cap; ++k) {
    Particle p;
    float ex = std::max(0.f, finite_or(emit_area.x, 0)), ey = std::max(0.f, finite_or(emit_area.y, 0));
    p.position = origin + Vec2{Random::range(-ex / 2, ex / 2), Random::range(-ey / 2, ey / 2)};
    // Half the cone goes to each side: spread 60 around direction 90 gives angles from 60 to 120
    // degrees.
    float half = std::clamp(finite_or(spread, 0), 0.f, 360.f) / 2;
    float ang = (finite_or(direction, 90) + Random::range(-half, half)) * 3.14159265f / 180.f;
    float ss = std::fabs(finite_or(speed_spread, 0));
    float sp = finite_or(speed, 0) + Random::range(-ss, ss);
    p.velocity = {std::cos(ang) * sp, std::sin(ang) * sp};
    float ls = std::fabs(finite_or(lifetime_spread, 0));
    // The floor keeps lifetime above zero, because simulate() divides by it.
    p.lifetime = std::max(0.001f, finite_or(lifetime, 1) + Random::range(-ls, ls));
    p.size = finite_or(start_size, 0);
    p.color = start_color;
    p.id = ++next_id_;
    particles_.push_back(p);
  }
}

void ParticleSystem::simulate(float dt) {
  // Written as a negated comparison so that NaN is rejected along with zero and negative steps.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  // Age and move the live ones, dropping those whose life is over.
  Vec2 g{finite_or(gravity.x, 0), finite_or(gravity.y, 0)};
  // Survivors are packed towards the front in place; w never passes i, so nothing unread is
  // overwritten and their order is kept.
  size_t w = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    // Velocity is updated first, so this step's move already includes gravity.
    p.velocity = p.velocity + g * dt;
    p.position = p.position + p.velocity * dt;
    float t = p.age / p.lifetime;
    p.size = lerp(finite_or(start_size, 0), finite_or(end_size, 0), t);
    p.color = mix(start_color, end_color, t);
    particles_[w++] = p;
  }
  particles_.resize(w);
  if (!emitting) {
    carry_ = 0;
    return;
  }
  float rate = std::clamp(finite_or(emission_rate, 0), 0.f, 100000.f);
  // The fraction carries over: rate 20 with dt 0.125 adds 2.5, so 2 are emitted and 0.5 kept, and
  // the next such step emits 3. Particles refused by the cap are still subtracted, so no backlog
  // builds up.
  carry_ += rate * dt;
  int n = static_cast<int>(carry_);
  carry_ -= static_cast<float>(n);
  emit(n);
}

void fx_step_particles() {
  auto& r = registry();
  r.erase(std::remove_if(r.begin(), r.end(), [](const Handle<ParticleSystem>& h) { return !h; }), r.end());
  const long frame = frame_count();
  const float dt = delta_time();
  for (size_t i = 0; i < r.size(); ++i) {
    ParticleSystem* ps = r[i].get();
    if (!ps) continue;
    if (!ps->is_active_and_enabled()) {
      // Off (object inactive or component disabled): the set starts empty when it comes back.
      if (!ps->particles_.empty()) ps->clear();
      continue;
    }
    // A set advances at most once per frame number, however often this function runs within it.
    if (ps->last_frame_ == frame) continue;
    ps->last_frame_ = frame;
    ps->simulate(dt);
  }
}

// ------------------------------------------------------------------ follow the pointer

void FollowPointer::update() {
  const Input& in = input();
  Vec2 screen;
  if (!in.touches().empty()) screen = in.touches().front().position;
  else if (in.pointer_present()) screen = in.pointer_position();
  else return;
  Object* o = object();
  Vec3 w = camera_screen_to_world(screen.x, screen.y, o->rect().depth);
  if (!std::isfinite(w.x) || !std::isfinite(w.y)) return;
  ui::set_world_position(*o, {w.x, w.y});
}

}  // namespace engine
