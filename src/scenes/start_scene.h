#pragma once
// Scene "start": the main menu on "Game", its canvas with the logo, buttons, hanging profile
// card, player-count panel, trails and cover, the panels of the scene and the wipe.
#include "engine/object/object.h"

namespace vellmira::scenes {

void build_start_scene(engine::Object& root);

}  // namespace vellmira::scenes
