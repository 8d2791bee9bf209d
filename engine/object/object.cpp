#include "engine/object/object.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/object/world.h"

namespace engine {

// ---------------------------------------------------------------- Component / Behaviour

Component::Component() : life_(std::make_shared<char>(0)) {}
Component::~Component() = default;
Rect& Component::rect() const { return owner_->rect(); }
const std::string& Component::name() const { return owner_->name(); }

Behaviour::~Behaviour() {
  // Normally kill() has run; an object freed without it (a subtree dropped while being built)
  // must still leave no dangling entry in the frame loop.
  if (awoken_ && !destroyed_) world().unregister_behaviour(this);
  for (auto h : routines_)
    if (h) h.destroy();
  for (auto h : stopped_) h.destroy();
}

bool Behaviour::is_active_and_enabled() const {
  return enabled && owner_ && owner_->active_in_hierarchy();
}

void Behaviour::start_routine(Routine r) {
  if (r.done()) return;  // finished inside its first step
  if (destroyed_ || !life_) return;
  if (!owner_ || !owner_->active_in_hierarchy()) {
    log("routine dropped: object '" + (owner_ ? owner_->name() : std::string("?")) + "' is inactive");
    return;
  }
  routines_.push_back(r.release());
}

void Behaviour::stop_all_routines() {
  if (world().in_routine_step) {
    // One of them may be running right now (it stopped its own object): the world frees
    // the parked frames once the routine step is over.
    for (auto h : routines_)
      if (h) world().park_routine(h);
    routines_.clear();
    return;
  }
  for (auto h : routines_)
    if (h) h.destroy();
  routines_.clear();
}

namespace {
Routine wait_and_do(float seconds, std::function<void()> method) {
  co_await wait_seconds(seconds);
  method();
}
}  // namespace

void Behaviour::WaitAndDo(float seconds, std::function<void()> method) {
  start_routine(wait_and_do(seconds, std::move(method)));
}

// ---------------------------------------------------------------- Object

Object::Object(std::string name) : name_(std::move(name)), life_(std::make_shared<char>(0)) {}

Object::~Object() {
  // Children first, then components, each with their tokens gone.
  children_.clear();
  components_.clear();
  touch_tree();  // caches holding raw pointers into the tree must look again
}

bool Object::active_in_hierarchy() const {
  // Activity and parents change only along with the tree's version: the answer is kept for
  // that version, and the way up stops at the nearest ancestor whose answer is kept.
  if (active_seen_ == tree_version_) return active_kept_;
  bool on = true;
  const Object* o = this;
  for (; o && o->active_seen_ != tree_version_; o = o->parent_)
    if (!o->active_) {
      on = false;
      break;
    }
  if (on && o) on = o->active_kept_;
  active_kept_ = on;
  active_seen_ = tree_version_;
  return on;
}

namespace {
// Routines of the behaviours that were active in hierarchy below (and on) o.
void cancel_routines_in(Object* o) {
  for (auto& c : o->components())
    if (auto b = dynamic_cast<Behaviour*>(c.get())) b->stop_all_routines();
  for (auto& ch : o->children())
    if (ch->active_self()) cancel_routines_in(ch.get());
}
}  // namespace

void Object::set_active(bool on) {
  if (active_ == on) return;
  bool was = active_in_hierarchy();
  active_ = on;
  touch_tree();
  if (!live_) return;
  bool now = active_in_hierarchy();
  if (!was && now) awake_active();
  // Deactivating an object stops the routines (and so the delayed calls) of its subtree.
  if (was && !now) cancel_routines_in(this);
}

Object* Object::add_child(std::string name) {
  auto c = std::make_unique<Object>(std::move(name));
  c->parent_ = this;
  c->live_ = live_;
  Object* raw = c.get();
  children_.push_back(std::move(c));
  touch_tree();
  return raw;
}

void Object::set_parent(Object* np) {
  if (!np) np = &world().root();  // no parent: a top-level object of the scene
  if (np == parent_ || np == this) return;
  for (Object* p = np; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  std::unique_ptr<Object> self;
  if (parent_) {
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& u) { return u.get() == this; });
    if (it == sib.end()) return;
    self = std::move(*it);
    sib.erase(it);
  } else {
    return;  // only owned objects can move
  }
  bool was_active = live_ && active_in_hierarchy();
  parent_ = np;
  np->children_.push_back(std::move(self));
  touch_tree();
  if (np->live_ && !live_) make_live();
  else if (live_ && active_in_hierarchy()) awake_active();
  else if (was_active && !active_in_hierarchy()) cancel_routines_in(this);
}

int Object::sibling_index() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Object::set_sibling_index(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  int cur = sibling_index();
  auto self = std::move(sib[cur]);
  sib.erase(sib.begin() + cur);
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, std::move(self));
  touch_tree();
}

Object* Object::child(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

Object* Object::find_path(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty() && cur) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    cur = cur->child(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(cur);
}

Object* Object::find_in_subtree(std::string_view name, bool include_inactive) {
  if (!include_inactive && !active_) return nullptr;
  if (name_ == name) return this;
  for (auto& c : children_)
    if (auto f = c->find_in_subtree(name, include_inactive)) return f;
  return nullptr;
}

void Object::attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  touch_tree();  // caches of what the tree's objects hold (hit targets, drawing) look again
  raw->on_attach();
  if (live_ && active_in_hierarchy())
    if (auto b = dynamic_cast<Behaviour*>(raw); b && !b->awoken_) {
      b->awoken_ = true;
      world().register_behaviour(b);
      b->awake();
    }
}

void Object::make_live() {
  std::vector<Object*> stack{this};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->live_ = true;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
      stack.push_back(it->get());
  }
  if (active_in_hierarchy()) awake_active();
}

void Object::awake_active() {
  if (!active_) return;
  // Components first, then children; a behaviour's awake may add objects, so walk by index.
  for (size_t i = 0; i < components_.size(); ++i)
    if (auto b = dynamic_cast<Behaviour*>(components_[i].get()); b && !b->awoken_ && !b->destroyed_) {
      b->awoken_ = true;
      world().register_behaviour(b);
      b->awake();
      if (!active_in_hierarchy()) return;
    }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->awake_active();
}

void Object::kill() {
  // First every on_destroy of the subtree (parents before children) while the whole subtree
  // can still be reached, then routines, registrations and life tokens go.
  std::vector<Object*> order;
  std::vector<Object*> stack{this};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    order.push_back(o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
      stack.push_back(it->get());
  }
  std::vector<Behaviour*> dying;
  for (Object* o : order)
    for (auto& c : o->components_)
      if (auto b = dynamic_cast<Behaviour*>(c.get()); b && !b->destroyed_) {
        b->destroyed_ = true;
        dying.push_back(b);
      }
  for (Behaviour* b : dying)
    if (b->awoken_) b->on_destroy();
  for (Behaviour* b : dying) {
    for (auto h : b->routines_)
      if (h) h.destroy();
    b->routines_.clear();
    if (b->awoken_) world().unregister_behaviour(b);
  }
  // Objects that on_destroy added below this one are swept up here too.
  stack.assign(1, this);
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    for (auto& c : o->components_) {
      if (auto b = dynamic_cast<Behaviour*>(c.get()); b && !b->destroyed_) {
        b->destroyed_ = true;
        for (auto h : b->routines_)
          if (h) h.destroy();
        b->routines_.clear();
        if (b->awoken_) world().unregister_behaviour(b);
      }
      c->life_.reset();
    }
    o->life_.reset();
    o->live_ = false;
    for (auto& ch : o->children_) stack.push_back(ch.get());
  }
}

// ---------------------------------------------------------------- free functions

void destroy(Object* obj) {
  // The scene root and staging roots have no parent and are never destroyed this way.
  if (!obj || !obj->parent() || obj->pending_destroy() || obj->life().expired()) return;
  // Flag the subtree so event systems can skip it; find() still sees it until the end of the
  // frame, as the caller's method runs to its end against an unchanged scene.
  std::vector<Object*> stack{obj};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->pending_destroy_ = true;
    for (auto& c : o->children()) stack.push_back(c.get());
  }
  world().queue_destroy(obj);
}

namespace {
Object* find_active(Object* o, std::string_view name) {
  if (!o->active_self()) return nullptr;
  if (o->name() == name) return o;
  for (auto& c : o->children())
    if (auto f = find_active(c.get(), name)) return f;
  return nullptr;
}
}  // namespace

Object* find(std::string_view name) {
  for (auto& c : world().root().children())
    if (auto f = find_active(c.get(), name)) return f;
  return nullptr;
}

std::string clone_name(std::string_view template_name) {
  return std::string(template_name) + "(Clone)";
}

Object* instantiate(std::string_view template_name, Object* parent) {
  auto& w = world();
  auto it = w.templates.find(template_name);
  if (it == w.templates.end()) {
    log("instantiate: no template '" + std::string(template_name) + "'");
    return nullptr;
  }
  if (!parent) parent = &w.root();
  Object* root = parent->add_child(clone_name(template_name));
  bool was_live = root->live_;
  root->live_ = false;
  it->second(*root);
  if (was_live) root->make_live();
  return root;
}

Object* instantiate(const Template& tmpl, Object* parent) { return instantiate(tmpl.name, parent); }

void register_template(std::string name, Builder b) {
  world().templates[std::move(name)] = std::move(b);
}
bool has_template(std::string_view n) { return world().templates.count(n) > 0; }

}  // namespace engine
