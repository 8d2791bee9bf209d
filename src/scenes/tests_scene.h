#pragma once
// Scene "tests": the test list, the question screen, the reading screens and the help card.
#include "engine/object/object.h"

namespace vellmira::scenes {

void build_tests_scene(engine::Object& root);

}  // namespace vellmira::scenes
