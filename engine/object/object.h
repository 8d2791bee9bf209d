#pragma once
// The object tree: objects with names, active flags, a layout rect and components.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/types.h"
#include "engine/routine/routine.h"

namespace engine {

class Object;
class Component;
class Behaviour;

using LifeToken = std::shared_ptr<char>;
using LifeWatch = std::weak_ptr<char>;

// A weak reference to an object or component: reads as null once its target is destroyed
// (at the end of the frame in which destroy() was called).
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) { reset(p); }
  template <class U>
  Handle(const Handle<U>& o) : Handle(static_cast<T*>(o.get())) {}
  void reset(T* p = nullptr) {
    ptr_ = p;
    life_ = p ? p->life() : LifeWatch{};
  }
  T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  LifeWatch life_;
};

// A call of `fn` on what `h` points at, made only while it lives: a pointer handler or an
// animator event of an object that may go first.
template <class T>
std::function<void()> call_while_alive(Handle<T> h, std::type_identity_t<void (T::*)()> fn) {
  return [h, fn] {
    if (h) (h.get()->*fn)();
  };
}
// The same with arguments bound now (which row, tab or button it is).
template <class T, class Fn, class... Bound>
requires(sizeof...(Bound) > 0) std::function<void()> call_while_alive(Handle<T> h, Fn fn, Bound... bound) {
  return [h, fn, bound...] {
    if (h) (h.get()->*fn)(bound...);
  };
}

// Layout rectangle in canvas units (1920 x 1080 reference canvas). The parent's rect is the
// reference for anchors; y grows upward as on a canvas. World placement is computed by the ui
// layout (engine/ui/layout.h).
struct Rect {
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position{};
  Vec2 size_delta{100, 100};
  Vec3 scale{1, 1, 1};
  float rotation = 0;  // degrees about z
  float depth = 0;     // z for world-space objects (particles, trails)

  // Size when the anchors do not stretch (size_delta); with stretching anchors the layout adds
  // the parent's share.
  void set_size(float w, float h) { size_delta = {w, h}; }
  void set_anchors(Vec2 min, Vec2 max) { anchor_min = min, anchor_max = max; }
  void stretch() { anchor_min = {0, 0}, anchor_max = {1, 1}, size_delta = {0, 0}; }
};

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Object* object() const { return owner_; }
  Rect& rect() const;
  const std::string& name() const;
  bool enabled = true;
  LifeWatch life() const { return life_; }

 protected:
  friend class Object;
  friend class World;
  virtual void on_attach() {}
  Object* owner_ = nullptr;
  LifeToken life_;
};

class Behaviour : public Component {
 public:
  ~Behaviour() override;
  virtual void awake() {}
  virtual void start() {}
  virtual void update() {}
  virtual void on_destroy() {}

  // Takes over a routine that has run its first step; it is resumed by the frame loop and
  // ends with this behaviour.
  void start_routine(Routine r);
  void stop_all_routines();
  // A one-line routine: waits that many seconds of game time, then calls the method once.
  void WaitAndDo(float seconds, std::function<void()> method);
  size_t routine_count() const { return routines_.size(); }

  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  bool is_active_and_enabled() const;

 private:
  friend class World;
  friend class Object;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  size_t slot_ = static_cast<size_t>(-1);  // index in the world's list of behaviours
  std::vector<Routine::Handle> routines_;
  std::vector<Routine::Handle> stopped_;
};

class Object;
void destroy(Object* obj);
Object* instantiate(std::string_view template_name, Object* parent);

class Object {
 public:
  explicit Object(std::string name = "Object");
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string n) {
    name_ = std::move(n);
    touch_tree();
  }

  bool active_self() const { return active_; }
  bool active_in_hierarchy() const;
  void set_active(bool on);

  Rect& rect() { return rect_; }
  const Rect& rect() const { return rect_; }

  // Tree.
  Object* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
  size_t child_count() const { return children_.size(); }
  Object* child_at(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // Creates a child object at the end of the children.
  Object* add_child(std::string name);
  // Moves this object under another parent (end of its children). World position is not kept.
  void set_parent(Object* new_parent);
  int sibling_index() const;
  void set_sibling_index(int index);
  void set_as_last_sibling() { set_sibling_index(1 << 30); }
  // First direct child of that name, or null.
  Object* child(std::string_view name) const;
  // Path of child names separated by '/', relative to this object; "" is this object.
  Object* find_path(std::string_view path) const;
  // First object of that name in this subtree (this object included), depth first.
  Object* find_in_subtree(std::string_view name, bool include_inactive = true);

  // Components.
  template <class T, class... A>
  T* add(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
  }
  template <class T>
  T* get_in_children(bool include_inactive = false) const {
    if (auto p = get<T>()) return p;
    for (auto& ch : children_)
      if (include_inactive || ch->active_)
        if (auto p = ch->get_in_children<T>(include_inactive)) return p;
    return nullptr;
  }
  template <class T>
  void get_all_in_children(std::vector<T*>& out, bool include_inactive = true) const {
    for (auto& c : components_)
      if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
    for (auto& ch : children_)
      if (include_inactive || ch->active_) ch->get_all_in_children<T>(out, include_inactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  bool live() const { return live_; }
  bool pending_destroy() const { return pending_destroy_; }
  LifeWatch life() const { return life_; }
  // Bumped on any structural or activity change below the scene root (a component added
  // included); layouts, event systems and the renderer use it to know when to rebuild caches.
  static unsigned long tree_version() { return tree_version_; }
  static void touch_tree() { ++tree_version_; }

 private:
  friend class World;
  friend void destroy(Object* obj);
  friend Object* instantiate(std::string_view template_name, Object* parent);
  void attach(std::unique_ptr<Component> c);
  void make_live();  // awakes behaviours active in hierarchy, recursively
  void awake_active();
  void kill();  // on_destroy, tokens reset, recursively

  std::string name_;
  bool active_ = true;
  bool live_ = false;
  bool pending_destroy_ = false;
  Object* parent_ = nullptr;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Rect rect_;
  LifeToken life_;
  mutable unsigned long active_seen_ = ~0ul;  // tree version active_kept_ was worked out at
  mutable bool active_kept_ = false;
  static inline unsigned long tree_version_ = 0;
};

// Deferred destruction: the object goes at the end of the frame with its routines, delayed
// calls and tweens, and every Handle to it reads null from then on.
void destroy(Object* obj);

// Finds an active object of the loaded scene by exact name, or null.
Object* find(std::string_view name);

// Fills a root object: a scene's top-level objects or a template's subtree.
using Builder = std::function<void(Object& root)>;

// A template builder fills the clone root (already named "<template>(Clone)").
void register_template(std::string name, Builder builder);
bool has_template(std::string_view name);

// A screen template by name (a registered builder); a field of this type is set by the scene.
struct Template {
  std::string name;
  bool valid() const { return !name.empty(); }
};

// The name instantiate() gives the root of a template's subtree: "<template>(Clone)".
std::string clone_name(std::string_view template_name);

// Builds a subtree from a template under parent (world position not kept); the root is named
// clone_name(template) and its behaviours are awoken before this returns.
Object* instantiate(const Template& tmpl, Object* parent);
Object* instantiate(std::string_view template_name, Object* parent);

}  // namespace engine
