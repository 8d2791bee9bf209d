/*
 * Runs the phases of a frame over the object tree and keeps the flat lists behind them. Behaviours
 * sit in a list that is walked by index; one that leaves is replaced with null, so a loop in
 * progress keeps its indices, and compact() closes the gaps later. Destroys are queued as a life
 * token plus a raw pointer and carried out in run_destroys(), while drop_scene() and clear() take
 * the top-level objects down at once.
 */
#include "engine/object/world.h"

#include <algorithm>

namespace engine {

World& World::get() {
  // Never destroyed: objects alive at exit are left to the process, not torn down against
  // statics of other modules that may already be gone.
  static World* w = new World;
  return *w;
}

World::World() : root_(std::make_unique<Object>("<scene>")) { root_->live_ = true; }

void World::clear() {
  drop_scene();
  // Behaviours still listed lose their slot, so a later unregister_behaviour() on them cannot null
  // an entry of the refilled list.
  for (Behaviour* b : behaviours_)
    if (b) b->slot_ = static_cast<size_t>(-1);
  behaviours_.clear();
  unstarted_.clear();
  in_routine_step = false;
  for (auto h : parked_) h.destroy();
  parked_.clear();
  Object::touch_tree();
}

void World::drop_scene() {
  for (auto& c : root_->children_) c->kill();
  root_->children_.clear();
  destroy_queue_.clear();
  destroy_ptrs_.clear();
}

void World::adopt_scene(std::unique_ptr<Object> staging) {
  if (staging) {
    for (auto& c : staging->children_) {
      // The staging root is freed when this function returns, so a parent pointer left on it would
      // dangle.
      c->parent_ = root_.get();
      root_->children_.push_back(std::move(c));
    }
    staging->children_.clear();
  }
  Object::touch_tree();
  size_t n = root_->children_.size();
  for (size_t i = 0; i < n && i < root_->children_.size(); ++i) root_->children_[i]->make_live();
}

void World::unregister_behaviour(Behaviour* b) {
  if (b->slot_ < behaviours_.size() && behaviours_[b->slot_] == b) {
    behaviours_[b->slot_] = nullptr;
    dirty_ = true;
  }
  b->slot_ = static_cast<size_t>(-1);
  // Nulled rather than erased, because run_starts() may be walking this list by index.
  std::replace(unstarted_.begin(), unstarted_.end(), b, static_cast<Behaviour*>(nullptr));
}

void World::add_late_system(const std::string& name, std::function<void()> fn) {
  for (auto& [n, f] : late_systems_)
    if (n == name) {
      f = std::move(fn);
      return;
    }
  late_systems_.emplace_back(name, std::move(fn));
}

void World::run_starts() {
  // Those a start() registers wait for the next frame.
  const size_t n = unstarted_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = unstarted_[i];
    if (!b || b->started_ || b->destroyed_ || !b->is_active_and_enabled()) continue;
    b->started_ = true;
    b->start();
  }
  // Inactive or disabled behaviours stay listed and are tried again next frame.
  unstarted_.erase(std::remove_if(unstarted_.begin(), unstarted_.end(),
                                  [](const Behaviour* b) { return !b || b->started_; }),
                   unstarted_.end());
}

void World::run_updates() {
  size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (!b || !b->started_ || b->destroyed_ || !b->is_active_and_enabled()) continue;
    b->update();
  }
}

void World::run_routines() {
  in_routine_step = true;
  size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    // Activity is not tested here, unlike in run_updates(), so the routines of a disabled
    // behaviour go on.
    if (!b || b->destroyed_) continue;
    for (size_t j = 0; j < b->routines_.size(); ++j) {
      auto h = b->routines_[j];
      if (!h || h.done()) continue;
      if (!routine_ready(h.promise().wait)) continue;
      // Cleared before resuming, since the routine sets its next wait while it runs; clearing
      // afterwards would wipe that.
      h.promise().wait = {};
      h.resume();
    }
    auto& r = b->routines_;
    for (auto& h : r)
      if (h && h.done()) {
        h.destroy();
        h = {};
      }
    r.erase(std::remove(r.begin(), r.end(), Routine::Handle{}), r.end());
  }
  in_routine_step = false;
  for (auto h : parked_) h.destroy();
  parked_.clear();
}

void World::run_late_systems() {
  for (size_t i = 0; i < late_systems_.size(); ++i) late_systems_[i].second();
}

void World::run_destroys() {
  // Destroying can queue further destroys (on_destroy); run until the queue is empty.
  while (!destroy_queue_.empty()) {
    // Taken into locals, so a destroy queued by kill() lands in the emptied members and is handled
    // by the next pass.
    auto lives = std::move(destroy_queue_);
    auto ptrs = std::move(destroy_ptrs_);
    destroy_queue_.clear();
    destroy_ptrs_.clear();
    for (size_t i = 0; i < ptrs.size(); ++i) {
      if (lives[i].expired()) continue;  // already gone with a parent
      Object* o = ptrs[i];
      o->kill();
      if (Object* p = o->parent_) {
        auto& sib = p->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [&](auto& u) { return u.get() == o; });
        if (it != sib.end()) sib.erase(it);
      }
      Object::touch_tree();
    }
  }
}

void World::compact() {
  if (!dirty_) return;
  behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
  // Slots must match positions again: with [A, null, B], B moves from slot 2 to 1.
  for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->slot_ = i;
  dirty_ = false;
}

}  // namespace engine
