#pragma once
// The world of objects: the root of the loaded scene, the behaviours awake in it, the
// routines and deferred destroys of the frame, the screen templates, and the systems that
// other modules hang into the frame. The frame itself (its fixed order, scene loads included)
// is step_frame() in engine/scene/frame.h.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/object.h"

namespace engine {

class World {
 public:
  static World& get();

  // The frame's phases on the object tree, in the order step_frame() runs them.
  void dispatch_events() {
    if (event_dispatch_) event_dispatch_();
  }
  void run_starts();
  void run_updates();
  void run_routines();
  void run_late_systems();
  void run_destroys();
  void compact();

  // Destroys every object at once and forgets the behaviours, queued destroys and routines.
  void clear();
  // Destroys the top-level objects at once (a scene being replaced).
  void drop_scene();
  // The staging root's children become the top-level objects, awoken where active.
  void adopt_scene(std::unique_ptr<Object> staging);

  // Systems run in the late phase of every frame, after tweens (fx, wipe, network pumps).
  // Registered once by name; a second registration under the same name replaces the first.
  void add_late_system(const std::string& name, std::function<void()> fn);
  // Runs before start() in the frame, after the backend fed input (the pointer event system).
  void set_event_dispatch(std::function<void()> fn) { event_dispatch_ = std::move(fn); }

  // Internal, used by Object and Behaviour.
  void register_behaviour(Behaviour* b) {
    b->slot_ = behaviours_.size();
    behaviours_.push_back(b);
    unstarted_.push_back(b);
  }
  void unregister_behaviour(Behaviour* b);
  void queue_destroy(Object* o) {
    destroy_queue_.push_back(o->life());
    destroy_ptrs_.push_back(o);
  }
  Object& root() { return *root_; }
  // A routine stopped while routines run; freed when the routine step ends.
  void park_routine(Routine::Handle h) { parked_.push_back(h); }
  std::map<std::string, Builder, std::less<>> templates;
  bool in_routine_step = false;

 private:
  World();

  std::unique_ptr<Object> root_;
  std::vector<Behaviour*> behaviours_;
  // Those registered and not started yet, in the order they were registered (a frame looks
  // at these for start(), not at every behaviour); null where one went before its start.
  std::vector<Behaviour*> unstarted_;
  std::vector<Routine::Handle> parked_;
  std::vector<LifeWatch> destroy_queue_;
  std::vector<Object*> destroy_ptrs_;
  std::vector<std::pair<std::string, std::function<void()>>> late_systems_;
  std::function<void()> event_dispatch_;
  bool dirty_ = false;
};

inline World& world() { return World::get(); }

}  // namespace engine
