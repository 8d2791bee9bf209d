#pragma once
// Owner methods called by name: the way the message box (src/core/popup.h) and the on-screen
// keyboard (src/textentry/keyboard.h) reach the screens that own their answers, which live in
// folders above theirs and so cannot be included. A name is "class::method"; the caller names
// the owner's object as well, and the object is looked up when the call is made, so an owner
// that is not on screen is skipped quietly, as a missing object, controller or binding is.
//
// These are the only calls upward besides the hooks of src/core/hooks.h, and the include check
// cannot see them: the app binds every name once at registration (`register_app()`), and each
// caller lists the names its tables use, so the start of a run reports any of them that nothing
// bound (a misspelt name would otherwise be skipped without a word).
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/object/object.h"

// Binds the name "Class::Method" to the method Class::Method in a table's `bind`, with the class
// and the method each spelt once, so that no name is bound to a method of another name:
// `VM_BIND_NAMED(popup_actions, karteles, ShortNameAnswered);`.
#define VM_BIND_NAMED(table, Class, Method) table::bind<Class>(#Class "::" #Method, &Class::Method)

namespace vellmira {

template <class... Args>
class NamedMethods {
 public:
  // Calls the method on the owner's controller; false when the owner lacks that controller.
  using Invoker = std::function<bool(engine::Object& owner, Args... args)>;

  // Binds (or binds again) a name to a method of the owner's controller of class T.
  template <class T>
  void bind(std::string_view name, void (T::*fn)(Args...)) {
    set(name, [fn](engine::Object& owner, Args... args) {
      T* c = owner.get<T>();
      if (!c) return false;
      (c->*fn)(std::move(args)...);
      return true;
    });
  }
  void set(std::string_view name, Invoker invoker) {
    bound_[std::string(name)] = std::move(invoker);
  }

  // Finds the active object `owner_object` and calls the method bound to `name` on it; true
  // when a method ran.
  bool call(std::string_view owner_object, std::string_view name, Args... args) const {
    auto it = bound_.find(name);
    if (it == bound_.end() || !it->second) return false;
    engine::Object* owner = engine::find(owner_object);
    if (!owner) return false;
    Invoker invoker = it->second;  // the method may bind again
    return invoker(*owner, std::move(args)...);
  }

  bool is_bound(std::string_view name) const { return bound_.count(name) > 0; }
  // The names of `used` that nothing bound.
  std::vector<std::string> unbound(const std::vector<std::string>& used) const {
    std::vector<std::string> out;
    for (const std::string& n : used)
      if (!is_bound(n)) out.push_back(n);
    return out;
  }
  void clear() { bound_.clear(); }

 private:
  std::map<std::string, Invoker, std::less<>> bound_;
};

}  // namespace vellmira
