#pragma once
// The screen wipe object of a scene: an object "Transitions" carrying the wipe and the
// `transitions` controller, with the wipe's end of wipe-out bound to GotoPista.
#include "engine/object/object.h"
#include "src/core/transitions.h"

namespace vellmira::scenes {

// Adds the wipe object under root (as its last child, so it draws on top of the scene),
// covering the screen until its wipe-in starts: the scene's first screen calls
// StartTransitionIn in its start(), or with open_in the wipe object itself does.
transitions* build_wipe(engine::Object& root, bool open_in = false);

}  // namespace vellmira::scenes
