#pragma once
// Builders of the app's scenes and screen templates.

namespace vellmira::scenes {

// Registers the scenes "companies", "start", "tests" and every screen template.
void register_all();

}  // namespace vellmira::scenes
