#pragma once
// A base for screen-object classes of which at most one instance exists at a time, reachable
// through Instance(). The reference is a Handle, so a destroyed instance reads as none and
// the next Instance() creates a fresh one.
#include <string>
#include <typeinfo>

#include "engine/object/object.h"
#include "engine/scene/scene.h"

namespace vellmira {

template <class T>
class SingleInstanceBase : public engine::Behaviour {
 public:
  // The instance in use; with none, creates an object named after T carrying a new T.
  static T* Instance() {
    if (!instance) {
      engine::Object* o = engine::scene_root().add_child(T::kInstanceName);
      T* t = o->add<T>();  // awoken by the add when the scene is live
      instance.reset(t);
    }
    return instance.get();
  }

  // The creation step: a second live instance removes itself (the component only).
  void awake() override {
    if (instance && instance.get() != static_cast<T*>(this)) {
      // The engine has no removal of a single component: the duplicate switches itself off
      // and drops its life token, so it runs nothing and every Handle to it reads null.
      removed_ = true;
      enabled = false;
      stop_all_routines();
      life_.reset();
      return;
    }
    instance.reset(static_cast<T*>(this));
  }

  bool removed() const { return removed_; }

  inline static engine::Handle<T> instance;

 private:
  bool removed_ = false;
};

class ScreenKeyboard : public SingleInstanceBase<ScreenKeyboard> {
 public:
  static constexpr const char* kInstanceName = "ScreenKeyboard";
};

}  // namespace vellmira
