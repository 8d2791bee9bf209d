#pragma once
// The event system: pointer hit-testing topmost first, enter/exit/down/click delivery, touch
// as pointer, dragging of scroll views, typing into the focused input field, and the current
// selection.
//
// Each frame (before start()) it reads input(): the first touch acts as the pointer while a
// finger is down, hitting what touch_target() says (Began: enter and down; Ended: click when still over the object that got
// down, then exit), otherwise the mouse (enter/exit as the hit changes, also when objects
// appear, move or vanish under a still pointer; down on press; click on release over the
// object that got down). A press and move past a small threshold drags the scroll view (or
// scroll bar, or drag handler) under the press, which cancels the click of anything else.
// The mouse wheel scrolls the view under the pointer.
#include <vector>

#include "engine/core/types.h"
#include "engine/object/object.h"

namespace engine::ui {

// Installs the event system into the world's frame (called once at start-up and by tests).
// Also clears the event state: hover, press, selection and the queue of posted callbacks.
void install_event_system();

// The topmost raycast target under a canvas point (draw order: later siblings on top), or null
// when something blocks it or nothing is there. Only active objects with an active, enabled
// raycast-target Image (or Text with raycast_target) or an enabled ScrollView (its viewport)
// inside interactable, raycast-blocking groups are considered; a target inside a ScrollView
// is hit only within the view's rect.
Object* raycast(Vec2 canvas_point);
// The smallest side of a finger's touch area.
constexpr float kMinTouchMillimetres = 7;
// What a finger at a canvas point touches. A control (an object with pointer handlers or a
// button, and a raycast target) smaller than kMinTouchMillimetres on a side, at the screen's
// dots per inch, takes touches within that size around its centre as well as on its rect, as
// far as its neighbours let it: a touch on another control's rect stays that control's,
// unless that one holds it (a panel under its buttons, a backdrop), where two touch areas
// meet the nearer control takes the touch, and nothing takes touches through what covers it.
// Otherwise the same as raycast(). The event system hit-tests the finger that acts as the
// pointer with it.
Object* touch_target(Vec2 canvas_point);
// Object currently under the pointer (after this frame's dispatch), or null.
Object* hovered();
// The next dispatch sends enter to what lies under the pointer, as if it had just come there:
// for a screen that has reset the look of items a still pointer may rest on.
void hover_again();
// Object that took the current press (the down target), or null.
Object* pressed();

// The current selection (the object that has keyboard focus for UI purposes).
// Selecting an object with an interactable InputField activates it; moving the selection
// away from a focused field ends its edit.
Object* current_selection();
void set_selection(Object* o);
// True while a selection change is under way (inside set_selection, and while delivering
// the events that the change queued).
bool selection_changing();

// Pointer movement (screen pixels) before a press turns into a drag.
constexpr float kDragThresholdPixels = 10;

// Number of raycast targets in the cache (rebuilt when Object::tree_version() changes).
size_t raycast_target_count();

}  // namespace engine::ui
