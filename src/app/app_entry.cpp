#include "src/app/app_entry.h"

#include "engine/runner/script.h"
#include "src/core/globals.h"
#include "src/core/globals_dump.h"
#include "src/scenes/scenes.h"

namespace vellmira {

void register_app() {
  scenes::register_all();
  engine::add_dump_section("state", [] { return globals_to_json(); });
}

std::string first_scene() { return "companies"; }

void reset_app_state() { globals::restore_class_defaults(); }

}  // namespace vellmira
