#include "src/scenes/scenes.h"

#include "engine/scene/scene.h"
#include "src/scenes/companies.h"
#include "src/scenes/game_object.h"
#include "src/scenes/popup_template.h"
#include "src/scenes/transitions.h"

namespace vellmira::scenes {

void register_all() {
  engine::register_scene("companies", build_companies_scene);
  engine::register_template(kTemplatePopup, build_popup_template);

  // Placeholder of the main menu's scene until its builder is registered above: "Game"
  // and the wipe, which opens in by itself.
  if (!engine::has_scene("start"))
    engine::register_scene("start", [](engine::Object& root) {
      build_game_object(root);
      build_wipe(root, /*open_in=*/true);
    });
  for (const char* name : {"companies", "start", "tests"})
    if (!engine::has_scene(name)) engine::register_scene(name, [](engine::Object&) {});
}

}  // namespace vellmira::scenes
