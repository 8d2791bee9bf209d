// The panels' objects until their screens are built: empty, named as the scene's code finds
// them, hidden by the main menu before its first frame; the main menu's links stay unset, so
// its settings, trophies and profile-card buttons run their own steps only.
#include "src/scenes/start_panels.h"

#include "src/scenes/kit.h"
#include "src/start/app_0_main.h"

namespace vellmira::scenes {

engine::Object* build_settings_panel(engine::Object& canvas, app_0_main&) {
  return kit::stretched(canvas, "Settings");
}

engine::Object* build_trophies_panel(engine::Object& canvas, app_0_main&) {
  engine::Object* o = kit::stretched(canvas, "Trophies");
  o->set_active(false);
  return o;
}

engine::Object* build_profile_cards(engine::Object& canvas, app_0_main&) {
  return kit::stretched(canvas, "Karteles");
}

}  // namespace vellmira::scenes
