#pragma once
// The event system: pointer hit-testing topmost first, enter/exit/down/click delivery, touch
// as pointer, dragging of scroll views, typing into the focused input field, and the current
// selection.
#include <vector>

#include "engine/core/types.h"
#include "engine/object/object.h"

namespace engine::ui {

// Installs the event system into the world's frame (called once at start-up and by tests).
void install_event_system();

// The topmost raycast target under a canvas point (draw order: later siblings on top), or null
// when something blocks it or nothing is there. Only active objects with an active, enabled
// raycast-target Image (or Text with raycast_target) inside interactable, raycast-blocking
// groups are considered.
Object* raycast(Vec2 canvas_point);
// Object currently under the pointer (after this frame's dispatch), or null.
Object* hovered();

// The current selection (the object that has keyboard focus for UI purposes).
Object* current_selection();
void set_selection(Object* o);
// True while a selection change is under way (inside set_selection's callbacks).
bool selection_changing();

}  // namespace engine::ui
