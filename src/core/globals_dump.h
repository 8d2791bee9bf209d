#pragma once
// The state record as JSON: every field by name, arrays as JSON arrays (scripted-run dumps).
// Also the busy flags of the live screen controllers, for runs that look for a screen left
// busy for good.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object/object.h"
#include "engine/scene/scene.h"

namespace vellmira {

nlohmann::json globals_to_json();

// Adds every controller of type T in the loaded scene (inactive ones too) to `out` as
// {"screen": name, "object": its object's name, "active": shown in the hierarchy,
//  "busy": its `movingnow`, "focus": the input focus codes at which the screen takes input}.
template <class T>
void busy_flags_of(const char* screen, const std::vector<int>& focus, nlohmann::json& out) {
  std::vector<T*> found;
  engine::scene_root().get_all_in_children<T>(found, true);
  for (T* c : found)
    out.push_back({{"screen", screen},
                   {"object", c->object()->name()},
                   {"active", c->object()->active_in_hierarchy()},
                   {"busy", c->movingnow},
                   {"focus", focus}});
}

}  // namespace vellmira
