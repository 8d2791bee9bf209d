#include "src/scenes/builders.h"

namespace vellmira::scenes {

void build_reading_screens(engine::Object&) {}
void build_results_panel(engine::Object&) {}

}  // namespace vellmira::scenes
