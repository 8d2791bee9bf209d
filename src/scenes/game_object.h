#pragma once
// The object "Game" that every scene carries, with one component of each language table.
#include "engine/object/object.h"

namespace vellmira::scenes {

// Adds "Game" (with the eight language table components) under root and returns it; the
// scene's own controller of "Game" (main menu, test list) is added by the scene's builder.
engine::Object* build_game_object(engine::Object& root);

}  // namespace vellmira::scenes
