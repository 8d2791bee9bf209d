#include "src/scenes/scenes.h"

#include "engine/scene/scene.h"

namespace vellmira::scenes {

void register_all() {
  for (const char* name : {"companies", "start", "tests"})
    if (!engine::has_scene(name)) engine::register_scene(name, [](engine::Object&) {});
}

}  // namespace vellmira::scenes
