/*
 * Hands the engine builder functions for the scenes and screen templates under their names, so it
 * must run before any of them is asked for by name. It ends by having tests_scene prepare its card
 * places.
 */
#include "src/scenes/scenes.h"

#include "engine/scene/scene.h"
#include "src/scenes/ads_templates.h"
#include "src/scenes/companies_scene.h"
#include "src/scenes/game_object.h"
#include "src/scenes/popup_template.h"
#include "src/scenes/start_scene.h"
#include "src/scenes/tests_parts.h"
#include "src/scenes/tests_scene.h"
#include "src/scenes/textentry_templates.h"
#include "src/scenes/wipe_object.h"

namespace vellmira::scenes {

void register_all() {
  engine::register_scene("companies", build_companies_scene);
  engine::register_template(kTemplatePopup, build_popup_template);
  register_ads_templates();
  register_textentry_templates();
  engine::register_scene("start", build_start_scene);
  engine::register_scene("tests", build_tests_scene);
  tests_scene::prepare_card_places();
}

}  // namespace vellmira::scenes
