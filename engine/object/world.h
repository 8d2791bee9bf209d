#pragma once
// The world owns the loaded scene, the registries and the frame's fixed order of work.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/object.h"
#include "engine/scene/scene.h"

namespace engine {

class World {
 public:
  static World& get();

  // One fixed game step (1/60 s of game time). real_dt is the real time that passed.
  // Order: pointer events, start(), update(), routines and delayed calls, animators, tweens,
  // late systems (particles, wipe, pumps), deferred destroys, scene load or activation.
  void step(double real_dt = kFixedStep_());

  // Destroys every object and forgets the scene (tests start from a clean world).
  void reset();
  void replace_scene_with(std::unique_ptr<Object> staging, const std::string& name);

  // Systems run in the late phase of every frame, after tweens (fx, wipe, network pumps).
  // Registered once by name; a second registration under the same name replaces the first.
  void add_late_system(const std::string& name, std::function<void()> fn);
  // Runs before start() in the frame, after the backend fed input (the pointer event system).
  void set_event_dispatch(std::function<void()> fn) { event_dispatch_ = std::move(fn); }

  // Internal, used by Object, Behaviour and the scene functions.
  void register_behaviour(Behaviour* b) {
    b->slot_ = behaviours_.size();
    behaviours_.push_back(b);
  }
  void unregister_behaviour(Behaviour* b);
  void queue_destroy(Object* o) { destroy_queue_.push_back(o->life()); destroy_ptrs_.push_back(o); }
  Object& root() { return *root_; }
  // A routine stopped while routines run; freed when the routine step ends.
  void park_routine(Routine::Handle h) { parked_.push_back(h); }
  std::map<std::string, Builder, std::less<>> scenes, templates;
  std::string active_scene;
  std::string pending_scene;
  std::shared_ptr<AsyncOperation> async_op;
  AssetStepper asset_stepper;
  bool in_routine_step = false;

 private:
  World();
  static constexpr double kFixedStep_() { return 1.0 / 60.0; }
  void run_starts();
  void run_updates();
  void run_routines();
  void run_destroys();
  void run_scene_loads();
  void compact();

  std::unique_ptr<Object> root_;
  std::vector<Behaviour*> behaviours_;
  std::vector<Routine::Handle> parked_;
  std::vector<LifeWatch> destroy_queue_;
  std::vector<Object*> destroy_ptrs_;
  std::vector<std::pair<std::string, std::function<void()>>> late_systems_;
  std::function<void()> event_dispatch_;
  bool dirty_ = false;
};

inline World& world() { return World::get(); }

}  // namespace engine
