// Scene "start": "Game" with the main menu, the reading composer and the language tables; the
// canvas with background particles, the logo and its neon light, the five main buttons, the
// side buttons and quit button, the hanging profile card, the player-count panel, the panels
// of the scene, the black cover and the two cursor trails; the canvas animator with its relay;
// the music and the wipe.
#include "src/scenes/start_scene.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/fx/fx.h"
#include "src/core/music.h"
#include "src/readings/functions_testing.h"
#include "src/readings/results.h"
#include "src/scenes/ads_templates.h"
#include "src/scenes/builders.h"
#include "src/scenes/game_object.h"
#include "src/scenes/kit.h"
#include "src/scenes/popup_template.h"
#include "src/scenes/start_panels.h"
#include "src/scenes/wipe_object.h"
#include "src/start/app_0_main.h"
#include "src/start/settings_panel.h"
#include "src/start/start_animator_helper.h"

namespace vellmira::scenes {

namespace {

using engine::clip;
using engine::int_equals;
using engine::Object;
using engine::trigger;
using engine::Vec2;

// The logo stands in a space of its own, 400 canvas units to one unit of its position.
constexpr float kStageUnit = 400;

// Adds one background emitter and returns its object so the caller can keep it. Only rate, sprite,
// speed and size differ between emitters; the speed spread and the end size follow from the last
// two, so speed 70 and size 14 give a spread of 35 and an end size of 4.2.
Object* particles(Object& parent, const std::string& name, float rate, const std::string& sprite,
                  float speed, float size) {
  Object* o = kit::node(parent, name, {0, -600}, {10, 10});
  auto* p = o->add<engine::ParticleSystem>();
  p->emission_rate = rate;
  // Together with the rate this sets how many particles live at once: rate 14 over a lifetime of 9
  // settles near 126, so raising either one raises the drawing cost in proportion.
  p->lifetime = 9;
  p->lifetime_spread = 3;
  p->speed = speed;
  p->speed_spread = speed * 0.5f;
  p->direction = 90;
  p->spread = 40;
  p->emit_area = {2400, 10};
  p->start_size = size, p->end_size = size * 0.3f;
  // The end colour has zero alpha, so a particle fades out over its life and does not vanish
  // abruptly.
  p->start_color = kit::kGoldLight, p->end_color = {1, 1, 1, 0};
  p->sprite = sprite;
  return o;
}

// Builds a cursor trail that is switched off in two places: its follower is disabled and its
// object is inactive. The follower goes out through `follow` and the object is returned, because
// code that starts the trail needs both.
Object* trail(Object& parent, const std::string& name, float size,
              engine::Handle<engine::FollowPointer>& follow) {
  Object* o = kit::node(parent, name, {0, -900}, {10, 10});
  auto* p = o->add<engine::ParticleSystem>();
  p->emission_rate = 60;
  // The short life keeps the tail close to the pointer: 60 a second for 0.45 s leaves about 27
  // particles alive.
  p->lifetime = 0.45f;
  p->speed = 10;
  p->start_size = size, p->end_size = 2;
  p->start_color = kit::kGoldLight, p->end_color = {1, 0.6f, 0.2f, 0};
  p->sprite = "trail";
  auto* f = o->add<engine::FollowPointer>();
  f->enabled = false;
  follow = f;
  o->set_active(false);
  return o;
}

// A label whose code may hold inline sprites.
Object* icon_label(Object& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& code,
                   float font, engine::Color c, languageSet** resolver = nullptr) {
  Object* o = kit::code_label(parent, name, pos, size, code, font, c);
  // The `<sprite=N>` tags in a label's code pick their pictures from this sheet, so a label with
  // such tags has to be built here and not with kit::code_label alone.
  o->get<engine::Text>()->set_sprite_sheet("inline");
  // A caller that passes no resolver gets nothing written; one that does receives the label's own
  // languageSet, through which the text can be changed later.
  if (resolver) *resolver = o->get<languageSet>();
  return o;
}

// A spot where the cursor rests on an item.
Object* spot(Object& parent, const std::string& name, Vec2 pos) {
  return kit::node(parent, name, pos, {10, 10});
}

// Places the logo through two nested scales that cancel out: 400 on the stage and 1/400 on the
// logo. Sizes and child positions below the logo are therefore plain canvas units, while the
// logo's own position is in stage units: {-0.75, -1.15} becomes {-300, -460}, which from the
// stage's {0, 360} lands at {-300, -100}.
void build_logo(Object& canvas, app_0_main& m) {
  Object* stage = kit::node(canvas, "Stage", {0, 360}, {1, 1});
  stage->rect().scale = {kStageUnit, kStageUnit, 1};
  Object* logo = kit::node(*stage, "Logo", {-0.75f, -1.15f}, {760, 320});
  logo->rect().scale = {1 / kStageUnit, 1 / kStageUnit, 1};
  // Both intro clips fade the logo through this group's alpha, which takes the light along with
  // the logo's own image.
  logo->add<engine::CanvasGroup>();
  kit::image(*logo, kit::kButtonNormal, "logo", false);
  Object* light = kit::image_object(*logo, "LogoLight", {0, -40}, {760, 160}, kit::kClear, "logo_light");
  light->get<engine::Image>()->raycast_target = false;
  m.obj_logo = logo;
  m.logo_light = light->get<engine::Image>();
}

// Builds the five menu buttons under two nested nodes: the outer one holds the place on the
// canvas, and the inner one is what the intro moves. The names given here form the paths that
// build_canvas_animator uses, so a rename has to be made in both places.
void build_main_buttons(Object& canvas, app_0_main& m) {
  Object* group = kit::node(canvas, "MainButtons", {520, -168}, {600, 560});
  // The intro clips write this node's x and end at 0. Animating the group instead would overwrite
  // its own x of 520.
  Object* slide = kit::node(*group, "Slide", {0, 0}, {600, 560});
  m.obj_main_buttons = group;

  struct Def {
    const char* name;
    const char* code;
  };
  // Entry 0 is a filler, so that index i is also the button's number in its name, its events and
  // the menu's arrays.
  const Def defs[6] = {{"", ""},
                       {"MainButton1", "<sprite=0> ※200|36※: 1"},
                       {"MainButton2", "<sprite=1> ※200|5※"},
                       {"MainButton3", "<sprite=2> ※200|6※"},
                       {"MainButton4", "<sprite=3> ※200|7※"},
                       {"MainButton5", "<sprite=4> ※200|8※ (0%)"}};
  // The handlers copy this pointer and run long after this function has returned, so the menu must
  // live at least as long as the buttons.
  app_0_main* p = &m;
  for (int i = 1; i <= 5; ++i) {
    // The buttons stand 110 apart from 400 down to -40; at 96 high, that leaves 14 between
    // neighbours.
    const float y = 400 - 110.0f * (i - 1);
    Object* b = kit::button(*slide, defs[i].name, {0, y}, {560, 96}, "", 36, {}, "button");
    kit::on_pointer(*b, {.enter = [p, i] { p->Event_Button_Enter(i); },
                         .exit = [p, i] { p->Event_Button_Exit(i); },
                         .click =
                             [p, i] {
                               switch (i) {
                                 case 1: p->Touch_ClickSetPlayers(); break;
                                 case 2: p->Touch_ClickPalmLines(); break;
                                 case 3: p->Touch_ClickPalmFingers(); break;
                                 case 4: p->Touch_ClickPalmExtras(); break;
                                 default: p->Touch_ClickResults(); break;
                               }
                             },
                         .down = [p, i] { p->Event_Button_click(i); }});
    // Only buttons 1 and 5 have a value after the translated part of their label (": 1" and
    // "(0%)"), so only their resolvers are handed to the menu.
    languageSet* resolver = nullptr;
    icon_label(*b, "Text", {20, 0}, {500, 80}, defs[i].code, 38, kit::kInk, &resolver);
    if (i == 1) m.players_text = resolver;
    if (i == 5) m.lastmenu = resolver;
    m.button_img[i] = b->get<engine::Image>();
    // With the button 560 wide, its left edge is at -280, so the cursor rests 20 outside it and
    // leaves the label uncovered.
    m.button_spot[i] = spot(*b, "Spot", {-300, 0});
  }
}

void build_side_buttons(Object& canvas, app_0_main& m) {
  Object* side = kit::stretched(canvas, "SideButtons");
  m.obj_side_buttons = side;
  app_0_main* p = &m;

  // Makes a button pinned to a corner of the screen. Anchors and pivot are the same point, so
  // `pos` is the distance from the screen's corner to the button's matching corner: {20, -20} at
  // {0, 1} is 20 in from the left and 20 down from the top, whatever the canvas size.
  auto corner_button = [&](const std::string& name, Vec2 anchor, Vec2 pos, const char* sprite) {
    Object* b = kit::button(*side, name, pos, {110, 110}, "", 36, {}, sprite);
    b->rect().set_anchors(anchor, anchor);
    b->rect().pivot = anchor;
    return b;
  };
  Object* menu = corner_button("SideMenu", {0, 1}, {20, -20}, "icon_settings");
  kit::on_pointer(*menu, {.enter = [p] { p->Event_Menu_Enter(); },
                          .exit = [p] { p->Event_Menu_Exit(); },
                          .click = [p] { p->Touch_ClickMenu(); },
                          .down = [p] { p->Event_Menu_click(); }});
  m.sidemenu = menu;
  m.sidemenu_img = menu->get<engine::Image>();
  m.sidemenu_spot = spot(*menu, "Spot", {70, 0});

  // The settings button starts at -20 and is 110 high, so it ends at -130, just where this one
  // begins; changing the size of one means moving the other.
  Object* trophies = corner_button("SideTrophies", {0, 1}, {20, -130}, "icon_trophies");
  kit::on_pointer(*trophies, {.enter = [p] { p->Event_Trophies_Enter(); },
                              .exit = [p] { p->Event_Trophies_Exit(); },
                              .click = [p] { p->Touch_ClickTrophies(); },
                              .down = [p] { p->Event_Trophies_click(); }});
  // The button is fully wired but starts hidden; its references below are set all the same, so it
  // only has to be made active to work.
  trophies->set_active(false);
  m.sidetrophies = trophies;
  m.sidetrophies_img = trophies->get<engine::Image>();
  m.sidetrophies_spot = spot(*trophies, "Spot", {70, 0});

  Object* quit = corner_button("QuitButton", {1, 1}, {-20, -20}, "icon_exit");
  // This button has a click handler alone: it gets no hover or press colour and no cursor spot,
  // and the menu keeps no reference to it.
  kit::on_pointer(*quit, {.click = [p] { p->Touch_PressEscapeKey(); }});
}

void build_hanging_card(Object& canvas, app_0_main& m) {
  Object* card = kit::node(canvas, "ProfileHanging", {-300, 0}, {320, 330});
  card->rect().set_anchors({0.5f, 1}, {0.5f, 1});
  // Rotation turns about the pivot, so with the pivot at the top centre the card swings from its
  // upper edge like a pendulum when the animator's "Card" layer turns it.
  card->rect().pivot = {0.5f, 1};
  m.profile_hanging = card;

  Object* string = kit::image_object(*card, "Louraki", {0, 100}, {8, 130}, kit::kGold, "solid");
  string->rect().set_anchors({0.5f, 1}, {0.5f, 1});
  string->rect().pivot = {0.5f, 1};
  // The position is set again once anchors and pivot have moved to the top edge, since the one
  // given at creation was meant for other anchors. The same holds for the card below.
  string->rect().anchored_position = {0, 0};
  Object* carta = kit::image_object(*card, "Carta", {0, 0}, {300, 190}, kit::kButtonNormal, "card");
  carta->rect().set_anchors({0.5f, 1}, {0.5f, 1});
  carta->rect().pivot = {0.5f, 1};
  // The string is 130 long and the card starts at 125, so they overlap by 5 and no gap shows
  // between them. The card ends at 315, inside the parent's height of 330.
  carta->rect().anchored_position = {0, -125};
  app_0_main* p = &m;
  kit::on_pointer(*carta, {.enter = [p] { p->Event_Karteles_Enter(); },
                           .exit = [p] { p->Event_Karteles_Exit(); },
                           .click = [p] { p->Touch_ClickKarteles(); },
                           .down = [p] { p->Event_Karteles_click(); }});
  kit::code_label(*carta, "CartaTitleText", {0, 52}, {260, 44}, "200|33", 28, kit::kGoldLight);
  Object* name = kit::code_label(*carta, "CartaName", {0, -22}, {260, 80}, "200|4", 40, kit::kCream);
  // Longer text shrinks to stay inside the 260 by 80 box, while short text stays at 40.
  name->get<engine::Text>()->set_auto_size(true);
  name->get<engine::Text>()->set_max_font_size(40);
  m.louraki_img = string->get<engine::Image>();
  m.carta_img = carta->get<engine::Image>();
  m.profile_hanging_text = name->get<engine::Text>();
  m.profile_hanging_lang = name->get<languageSet>();
  m.carta_spot = spot(*carta, "Spot", {-170, -20});
}

// Builds the panel that picks one to five players. It starts closed in two independent ways: the
// outer group lets the pointer through and the inner group has zero alpha. Opening it takes both,
// or it would be visible but dead to the pointer, or the reverse.
void build_player_panel(Object& canvas, app_0_main& m) {
  Object* root = kit::stretched(canvas, "PlayerPanel");
  auto* hits = root->add<engine::CanvasGroup>();
  hits->blocks_raycasts = false;
  m.buttons_group = hits;

  Object* panel = kit::image_object(*root, "PlayerCanvas", {60, 230}, {300, 600}, kit::kArt, "card");
  // The pivot at the top centre makes the panel turn about its upper edge, from the -20 it starts
  // at.
  panel->rect().pivot = {0.5f, 1};
  panel->rect().rotation = -20;
  auto* fade = panel->add<engine::CanvasGroup>();
  fade->alpha = 0;
  m.player_canvas = fade;
  m.player_rect = panel;

  app_0_main* p = &m;
  for (int i = 1; i <= 5; ++i) {
    // Measured down from the panel's top edge: the centres run from -70 to -510, so the last
    // button, 90 high, ends at -555 within the panel's 600.
    const float y = -70 - 110.0f * (i - 1);
    Object* b = kit::button(*panel, "PlayerCount" + std::to_string(i), {0, 0}, {240, 90}, "", 36,
                            {}, "button");
    b->rect().set_anchors({0.5f, 1}, {0.5f, 1});
    b->rect().anchored_position = {0, y};
    kit::on_pointer(*b, {.enter = [p, i] { p->Event_Multi_Enter(i); },
                         .exit = [p, i] { p->Event_Multi_Exit(i); },
                         .click = [p, i] { p->Touch_ClickMultiplayerMenu(i); },
                         .down = [p, i] { p->Event_Multi_click(i); }});
    kit::text_object(*b, "Text", {-20, 0}, {120, 80}, std::to_string(i), 48, kit::kInk);
    Object* tick = kit::image_object(*b, "Tick", {80, 0}, {56, 56}, kit::kInk, "tick");
    // The tick lies on top of the button, so it must not catch the pointer, or hovering over it
    // would count as leaving the button.
    tick->get<engine::Image>()->raycast_target = false;
    // One player is ticked at the start, in step with the ": 1" in the label of main button 1.
    tick->set_active(i == 1);
    m.player_rects[i] = b;
    m.player_img[i] = b->get<engine::Image>();
    m.player_tick[i] = tick;
  }
}

// Layer 0: the intro (integer "starting"), the presses of the five main buttons (triggers
// "buttons_click1" .. "buttons_click5", each ending in the event of its second step) and the
// poke of set players. Layer 1: the hanging card, resting ("ok") or swinging ("move") while
// the profile has no name (integer "hanging").
engine::Animator* build_canvas_animator(Object& canvas) {
  auto* anim = canvas.add<engine::Animator>();
  // Track paths start from the canvas and are made of object names, so they have to match what
  // build_main_buttons, build_logo and build_hanging_card create.
  const std::string slide = "MainButtons/Slide";
  const std::string logo = "Stage/Logo";
  {
    auto& layer = anim->add_layer("Base Layer");
    // This state has no clip and waits for "starting": 2 leads to the long intro, 1 to the short
    // one, and with any other value the layer stays here.
    const int entry = anim->add_state(layer, "entry", nullptr, "entry");
    // The buttons wait at x 800 until 0.45 s, the moment "ShowMainButtons" fires, and only then
    // slide in, arriving at 0.95 s. Moving one of these times without the other would show them
    // too early or cut off their slide.
    const int intro_long = anim->add_state(
        layer, "intro_long",
        clip("intro_long", 1.2f,
             {engine::track_group_alpha(logo, {{0, 0}, {0.2f, 0}, {0.7f, 1}}),
              engine::track_pos_x(slide, {{0, 800}, {0.45f, 800}, {0.95f, 0}})},
             {{0, "HideMainButtons"}, {0, "HideSideButtons"}, {0.45f, "ShowMainButtons"}, {0.75f, "ShowSideButtons"}}),
        "intro");
    // The short form hides nothing first: both groups are shown at time 0 and the logo starts at
    // 0.3 alpha.
    const int intro_short = anim->add_state(layer, "intro_short",
                                            clip("intro_short", 0.6f,
                                                 {engine::track_group_alpha(logo, {{0, 0.3f}, {0.4f, 1}}),
                                                  engine::track_pos_x(slide, {{0, 500}, {0.5f, 0}})},
                                                 {{0, "ShowMainButtons"}, {0, "ShowSideButtons"}}),
                                            "intro");
    const int menu = anim->add_state(layer, "menu", nullptr, "menu");
    anim->add_transition(layer, entry, intro_long, {int_equals("starting", 2)});
    anim->add_transition(layer, entry, intro_short, {int_equals("starting", 1)});
    // There is no condition here; the last argument makes the transition wait for the clip to end.
    anim->add_transition(layer, intro_long, menu, {}, true);
    anim->add_transition(layer, intro_short, menu, {}, true);

    // Entry i is the event sent by the click clip of button i. The names are plain strings that
    // the relay binds, so a misspelt one would still compile.
    const char* second_steps[6] = {
        "", "ClickSetPlayers2", "ClickPalmLines2", "ClickPalmFingers2", "ClickPalmExtras2", "ClickResults2"};
    for (int i = 1; i <= 5; ++i) {
      const std::string button = slide + "/MainButton" + std::to_string(i);
      // The second step fires at 0.25 s, when the button is at its largest (1.04), and not when
      // the trigger is set. A click clip that is left before then never sends its event.
      const int s = anim->add_state(
          layer, "click" + std::to_string(i),
          clip("click" + std::to_string(i), 0.3f,
               {engine::track_scale(button, {{0, 1}, {0.1f, 0.92f}, {0.25f, 1.04f}, {0.3f, 1}})},
               {{0.25f, second_steps[i]}}),
          "click");
      anim->add_transition(layer, -1, s, {trigger("buttons_click" + std::to_string(i))});
      anim->add_transition(layer, s, menu, {}, true);
    }
    // This clip only scales the button and carries no event, so it draws attention to button 1
    // without starting its second step.
    const int poke = anim->add_state(
        layer, "poke",
        clip("poke", 0.3f,
             {engine::track_scale(slide + "/MainButton1", {{0, 1}, {0.12f, 1.06f}, {0.3f, 1}})}),
        "poke");
    anim->add_transition(layer, -1, poke, {trigger("buttons_poke")});
    anim->add_transition(layer, poke, menu, {}, true);
  }
  {
    auto& layer = anim->add_layer("Card");
    // The resting clip holds the rotation at 0, which brings the card upright even when the swing
    // is left halfway.
    const int ok = anim->add_state(
        layer, "card_ok", clip("card_ok", 0.2f, {engine::track_rotation("ProfileHanging", {{0, 0}})}), "ok");
    // The swing begins and ends at 0, so the 2 s loop repeats without a jump.
    const int move = anim->add_state(
        layer, "card_move",
        clip("card_move", 2.0f,
             {engine::track_rotation("ProfileHanging", {{0, 0}, {0.5f, 5}, {1.0f, 0}, {1.5f, -5}, {2.0f, 0}})},
             {}, true),
        "move");
    anim->add_transition(layer, ok, move, {int_equals("hanging", 1)});
    anim->add_transition(layer, move, ok, {int_equals("hanging", 2)});
  }
  return anim;
}

}  // namespace

void build_start_scene(Object& root) {
  // The order of the steps matters throughout. The menu must exist before the builders that fill
  // in its references, and those must have run before the relay copies them further down. On the
  // canvas, objects added later are drawn over earlier ones.
  Object* game = build_game_object(root);
  auto* composer = game->add<functions_testing>();
  auto* m = game->add<app_0_main>();
  m->Cfunctions_testing = composer;
  m->Template_Popup = engine::Template{kTemplatePopup};

  Object* canvas = kit::canvas(root);
  m->Canvas = canvas;
  kit::backdrop(*canvas, "Background", kit::kArt)->get<engine::Image>()->sprite = "bg_start";
  kit::moon(*canvas, {680, 360});
  m->particles_back_high = particles(*canvas, "particles_back_high", 14, "particle_star", 70, 14);
  m->particles_back_low = particles(*canvas, "particles_back_low", 5, "particle_dot", 60, 10);
  m->particles_lines_high = particles(*canvas, "particles_lines_high", 8, "particle_line", 120, 24);
  m->particles_lines_low = particles(*canvas, "particles_lines_low", 3, "particle_line", 100, 18);

  build_logo(*canvas, *m);
  build_main_buttons(*canvas, *m);
  build_hanging_card(*canvas, *m);
  build_side_buttons(*canvas, *m);
  build_player_panel(*canvas, *m);

  m->mouse_out_spot = spot(*canvas, "MouseOutSpot", {0, -800});

  // Added after the menu's parts and before the panels, so when active it darkens the menu but not
  // a panel opened over it.
  Object* cover = kit::backdrop(*canvas, "BlackBack", kit::kClear);
  cover->set_active(false);
  m->Black_back = cover->get<engine::Image>();

  // Panels of the scene, over the menu.
  m->obj_settings = build_settings_panel(*canvas, *m);
  build_trophies_panel(*canvas, *m);
  m->obj_karteles = build_profile_cards(*canvas, *m);
  build_results_panel(*canvas);
  // The search includes inactive objects, as the panel may be hidden at this point, and it has to
  // follow build_results_panel, which creates what it looks for.
  if (auto* results = canvas->get_in_children<hand_outcome>(true)) {
    m->Chand_outcome = results;
    // A composer that the results panel already has is kept; the scene's own only fills an empty
    // reference.
    if (!results->Cfunctions_testing) results->Cfunctions_testing = composer;
    results->Capp_0_main = m;
  }

  // The trails come after the panels so that they are drawn above them.
  m->mouse1 = trail(*canvas, "mouse1", 26, m->mousefollow1);
  m->mouse2 = trail(*canvas, "mouse2", 16, m->mousefollow2);

  // Sounds.
  Object* sounds = root.add_child("Sounds");
  m->sound_select = kit::sound(*sounds, "sound_select", "select");
  m->sound_ok = kit::sound(*sounds, "sound_ok", "ok");
  m->sound_wrong = kit::sound(*sounds, "sound_wrong", "wrong");
  m->sound_slide = kit::sound(*sounds, "sound_slide", "slide");
  m->sound_click = kit::sound(*sounds, "sound_click", "click");
  m->sound_neonon = kit::sound(*sounds, "sound_neonon", "neon_on");
  m->sound_neonoff = kit::sound(*sounds, "sound_neonoff", "neon_off");

  // Colours.
  m->but_normal = kit::kButtonNormal;
  m->but_selected = kit::kButtonSelected;
  m->but_pressed = kit::kButtonPressed;
  m->side_normal = kit::kButtonNormal;
  m->side_selected = kit::kButtonSelected;
  m->side_pressed = kit::kButtonPressed;
  m->carta_normal = kit::kButtonNormal;
  m->carta_selected = kit::kGold;

  // The canvas animator and its relay.
  engine::Animator* anim = build_canvas_animator(*canvas);
  m->theanimator = anim;
  // The relay receives copies of the menu's references, so it is created only after the sounds and
  // both button groups exist; made earlier, it would have copied empty ones. Its events are bound
  // last, once its fields are filled.
  auto* relay = canvas->add<start_animator_helper>();
  relay->Capp_0_main = m;
  relay->canvas_animator = anim;
  relay->sound_select = m->sound_select;
  relay->sound_ok = m->sound_ok;
  relay->sound_wrong = m->sound_wrong;
  relay->sound_slide = m->sound_slide;
  relay->obj_main_buttons = m->obj_main_buttons;
  relay->obj_side_buttons = m->obj_side_buttons;
  relay->bind_events(*anim);

  // The music is made before the settings lookup that follows, which hands over its ThisMusic.
  music* mu = kit::scene_music(root, "music_start");
  // The settings panel switches the same music on and off.
  if (auto* s = canvas->get_in_children<settings>(true)) s->game_music = mu->ThisMusic;

  build_demo(root, canvas);
  m->Ctransitions = build_wipe(root);
}

}  // namespace vellmira::scenes
