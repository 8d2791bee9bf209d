#pragma once
// The panels of scene "start" that the main menu opens and that are built on their own: the
// settings panel ("Settings"), the trophies panel and the profile cards ("Karteles"). Each
// builder adds its panel under the canvas, sets the main menu's reference to it and its own
// reference to the main menu, and returns the panel's object.
#include "engine/object/object.h"

namespace vellmira {
class app_0_main;
}

namespace vellmira::scenes {

engine::Object* build_settings_panel(engine::Object& canvas, app_0_main& menu);
engine::Object* build_trophies_panel(engine::Object& canvas, app_0_main& menu);
engine::Object* build_profile_cards(engine::Object& canvas, app_0_main& menu);

}  // namespace vellmira::scenes
