#pragma once
// Scene "companies": the start-up scene with the state record, the maker's logo and the
// loading bar.
#include "engine/object/object.h"

namespace vellmira::scenes {

void build_companies_scene(engine::Object& root);

}  // namespace vellmira::scenes
