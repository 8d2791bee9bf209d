#pragma once
// What the engine's runner needs from the app: its scenes, its first scene, a fresh state for
// tests, and the state record for scripted-run dumps.
#include <string>

namespace vellmira {

// Registers every scene and screen template, and the app's dump sections.
void register_app();
// The scene the app starts in.
std::string first_scene();
// Puts every app-wide static back to its class defaults (tests boot many apps in one process).
void reset_app_state();

}  // namespace vellmira
