#include "src/app/app_entry.h"

#include "src/scenes/scenes.h"

namespace vellmira {

void register_app() { scenes::register_all(); }

std::string first_scene() { return "companies"; }

void reset_app_state() {}

}  // namespace vellmira
