#pragma once
// Finding a named object of the scene an object belongs to.
#include <string_view>

#include "engine/object/object.h"

namespace vellmira::readings {

// The first object of that name in `from`'s scene (its topmost ancestor's subtree), inactive
// ones included; null when there is none.
inline engine::Object* scene_object(engine::Object* from, std::string_view name) {
  if (!from) return nullptr;
  while (from->parent()) from = from->parent();
  return from->find_in_subtree(name, true);
}

}  // namespace vellmira::readings
