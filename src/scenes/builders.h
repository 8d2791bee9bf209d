#pragma once
// Builders of screens that several scenes or owners put together.
#include "engine/object/object.h"

namespace vellmira::scenes {

// Scene "tests": the reading card and its group cards, the hand-over card and the group
// results screen, built under the scene's canvas.
void build_reading_screens(engine::Object& canvas);

// Scene "start": the results panel, under the main menu's canvas.
void build_results_panel(engine::Object& canvas);

}  // namespace vellmira::scenes
