// Scene "companies": the state record's object, "Game", and the canvas with the maker's logo
// ("Logo", carrying the start-up controller and the logo animator) and the loading bar.
#include "src/scenes/companies_scene.h"

#include <memory>

#include "engine/anim/animator.h"
#include "engine/settings/settings.h"
#include "src/core/companies.h"
#include "src/core/globals.h"
#include "src/core/music.h"
#include "src/scenes/game_object.h"
#include "src/scenes/kit.h"
#include "src/scenes/popup_template.h"

namespace vellmira::scenes {

using engine::clip;
using engine::trigger;

void build_companies_scene(engine::Object& root) {
  // The state record first: its loader runs before any other object of the scene wakes.
  root.add_child("globals")->add<globals>();
  build_game_object(root);

  engine::Object* canvas = kit::canvas(root);
  kit::backdrop(*canvas, "Background", kit::kArt)->get<engine::Image>()->sprite = "bg_companies";
  kit::moon(*canvas, {680, 360});

  kit::scene_music(root, "music_companies");

  // Logo: the maker's gold star mark with its name, fading and growing in.
  engine::Object* logo = kit::node(*canvas, "Logo", {0, 40}, {520, 420});
  auto* logo_group = logo->add<engine::CanvasGroup>();
  logo_group->alpha = 0;
  logo->rect().scale = {0.85f, 0.85f, 1};
  kit::image_object(*logo, "LogoMark", {0, 60}, {300, 300}, kit::kArt, "maker_logo")
      ->get<engine::Image>()
      ->raycast_target = false;
  kit::text_object(*logo, "LogoName", {0, -150}, {720, 80},
                   engine::settings::get_string("footer_company"), 56, kit::kGoldLight);

  auto* c = logo->add<companies>();
  auto* anim = logo->add<engine::Animator>();
  {
    auto& layer = anim->add_layer();
    int idle = anim->add_state(layer, "idle", nullptr, "idle");
    int show = anim->add_state(layer, "morvessa",
                               clip("morvessa", 1.2f,
                                    {engine::track_group_alpha("", {{0, 0}, {0.8f, 1}}),
                                     engine::track_scale("", {{0, 0.85f}, {1.2f, 1}})}),
                               "morvessa");
    int loading = anim->add_state(
        layer, "loading",
        clip("loading", 0.5f, {engine::track_pos_y("", {{0, 40}, {0.5f, 110}})}, {{0.05f, "StartBara"}}),
        "loading");
    anim->add_transition(layer, idle, show, {trigger("morvessa")});
    anim->add_transition(layer, -1, loading, {trigger("loading")});
  }
  anim->bind_event("StartBara", [c] { c->StartBara(); });
  c->logoanim = anim;
  c->logosound = kit::sound(*logo, "logosound", "logo_jingle");

  // Loading bar, hidden until the logo's loading state shows it.
  engine::Object* bara = kit::image_object(*canvas, "bara", {0, -260}, {320, 40}, kit::kArt, "loading_frame");
  bara->add<engine::CanvasGroup>()->alpha = 0;
  engine::Object* fill = kit::image_object(*bara, "baraloading", {10, 0}, {5, 20}, kit::kArt, "loading_bar");
  fill->rect().set_anchors({0, 0.5f}, {0, 0.5f});
  fill->rect().pivot = {0, 0.5f};
  auto* bar_anim = bara->add<engine::Animator>();
  {
    auto& layer = bar_anim->add_layer();
    int hidden = bar_anim->add_state(layer, "hidden");
    int shown = bar_anim->add_state(
        layer, "bara", clip("bara", 0.3f, {engine::track_group_alpha("", {{0, 0}, {0.3f, 1}})}));
    bar_anim->add_transition(layer, hidden, shown, {trigger("bara")});
  }
  bara->set_active(false);
  c->baraobj = bara;
  c->baraanim = bar_anim;
  c->baraloading = fill;
  c->tsize = {0, 20};

  c->Canvas = canvas;
  c->sound_wrong = kit::sound(*canvas, "sound_wrong", "wrong");
  c->Template_Popup = engine::Template{kTemplatePopup};
  c->Template_gdpr = engine::Template{"Template_gdpr"};
}

}  // namespace vellmira::scenes
