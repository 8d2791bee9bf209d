#pragma once
// What the engine's runner needs from the app: its scenes, its first scene, a fresh state for
// tests, the state record for scripted-run dumps, and the start and the end of a run.
#include <string>

#include "engine/app/app.h"

namespace vellmira {

// Gives the engine the app's name (its folders, environment variables, usage line and window
// title); the first thing a run does.
void name_app();
// Registers every scene and screen template, and the app's dump sections.
void register_app();
// The scene the app starts in.
std::string first_scene();
// Puts every app-wide static back to its class defaults (tests boot many apps in one process).
void reset_app_state();

// Once per run, before any scene exists, whatever scene the run starts in: the state record's
// loader and device set-up, and the reachability checker, whose first probe starts now.
void start_of_run();
// The one way out of a run, however it ends (the quit question, the window's close button,
// a stop signal, the runner's `quit` or the end of its script, the end of a timed headless
// run): the final save of the state record. A crash does not come here.
void end_of_run();

// A whole run after the options are parsed and the store is set: start_of_run, the first
// scene (opts.start_scene or first_scene()), the frame loop (the window when `video` is
// given, else the script or opts.max_seconds headless), end_of_run. Returns the exit code:
// the loop's, or 128 + the signal that stopped the run.
int run(const engine::AppOptions& opts, engine::VideoBackend* video);

}  // namespace vellmira
