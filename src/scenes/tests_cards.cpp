// The question screen of scene "tests": title, prompt, player tab, exit / previous / next and
// the card area, whose 15 test objects and 69 cards are generated from the card table. Each
// answer has its picture (with the answer-image relay), its arrow image or images, its mark
// and its cursor spot, named after the card table.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/platform/paths.h"
#include "src/scenes/kit.h"
#include "src/scenes/tests_parts.h"
#include "src/tests/app_2_testing.h"
#include "src/tests/card_table.h"
#include "src/tests/image_collider.h"

namespace vellmira::scenes::tests_scene {

using engine::Object;
using engine::Vec2;

namespace {

constexpr Vec2 kCardArea{1500, 700};  // where the pictures go (centred under the prompt)
constexpr float kCardY = -70;

// Where each arrow image of an answer points inside its picture (fractions, top left 0,0) and
// from which side (degrees clockwise from standing above the point), from the art's list; a
// missing list or row points at the picture's centre from above.
struct Aim {
  Vec2 at{0.5f, 0.5f};
  float direction = 0;
};
using Aims = std::vector<Aim>;
const std::map<std::string, Aims>& arrow_aims() {
  static const std::map<std::string, Aims> aims = [] {
    std::map<std::string, Aims> m;
    std::ifstream in(engine::data_root() / "data" / "art" / "answers" / "pictures.tsv");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#' || line.rfind("test\t", 0) == 0) continue;
      std::istringstream s(line);
      std::string t, c, a, suffix, sprite, arrows, pts, dirs;
      std::getline(s, t, '\t'), std::getline(s, c, '\t'), std::getline(s, a, '\t');
      std::getline(s, suffix, '\t'), std::getline(s, sprite, '\t'), std::getline(s, arrows, '\t');
      std::getline(s, pts, '\t'), std::getline(s, dirs);
      Aims list;
      std::istringstream ps(pts), ds(dirs);
      std::string xy;
      while (ps >> xy) {
        Aim aim;
        if (std::sscanf(xy.c_str(), "%f,%f", &aim.at.x, &aim.at.y) != 2) continue;
        float d = 0;
        if (ds >> d && std::isfinite(d)) aim.direction = d;
        list.push_back(aim);
      }
      m[sprite] = list;
    }
    return m;
  }();
  return aims;
}

std::string picture_sprite(const cards::Card& c, int answer) {
  return "t" + std::to_string(c.test) + "_q" + std::to_string(c.card) + "_a" + std::to_string(answer);
}

// Grid of a card: the pictures as large as the area allows, in rows of at most four (the
// two-row cards keep their top and bottom rows).
void grid_of(int n, int& cols, int& rows) {
  cols = n <= 4 ? n : (n + 1) / 2;
  rows = (n + cols - 1) / cols;
}

void build_card(Object& test_obj, const cards::Card& c, int card_index, app_2_testing& screen) {
  Object* card = kit::node(test_obj, cards::card_name(c), {0, 0}, kCardArea);
  int cols = 0, rows = 0;
  grid_of(c.answers, cols, rows);
  const float cell_w = kCardArea.x / cols, cell_h = kCardArea.y / rows;
  const float side = std::min(cell_w, cell_h) - 30;
  for (int a = 1; a <= c.answers; ++a) {
    const cards::Answer& ans = c.answer[a - 1];
    const int row = (a - 1) / cols, col = (a - 1) % cols;
    const int in_row = std::min(cols, c.answers - row * cols);
    const Vec2 centre{(col - (in_row - 1) / 2.f) * cell_w, ((rows - 1) / 2.f - row) * cell_h};
    const std::string sprite = picture_sprite(c, a);

    // The mark frames the chosen picture, its tick in the frame's corner; made right after the
    // picture so the picture's arrows lie on top of it.
    auto add_mark = [&](Object* pic) {
      const Vec2 size = pic->rect().size_delta + Vec2{16, 16};
      Object* mark = kit::image_object(*card, cards::mark_name(c, a), centre, size, kit::kArt, "answer_mark");
      mark->get<engine::Image>()->raycast_target = false;
      mark->set_active(false);
    };
    Object* pic = nullptr;
    if (ans.none()) {
      // The none answer's picture is its arrow image: highlighted by its colour.
      const float w = side * 0.8f, h = side * 0.5f;
      pic = kit::image_object(*card, cards::arrow_name(c, a), centre, {w, h}, kit::kButtonNormal, sprite);
      add_mark(pic);
      kit::node(*card, cards::spot_name(c, a), {centre.x, centre.y - h * 0.2f}, {10, 10});
    } else {
      pic = kit::image_object(*card, "pic" + cards::spot_name(c, a).substr(10), centre, {side, side},
                              kit::kButtonNormal, sprite);
      pic->get<engine::Image>()->preserve_aspect = true;
      add_mark(pic);
      auto it = arrow_aims().find(sprite);
      Aims aims = it != arrow_aims().end() ? it->second : Aims{};
      aims.resize(ans.arrows);
      // An arrow's tip is its pivot; it is turned about its tip to come from the side of the
      // point that the picture's feature leaves free. The cursor spot sits on its body.
      auto tip_of = [&](const Aim& aim) {
        return Vec2{centre.x + (aim.at.x - 0.5f) * side, centre.y + (0.5f - aim.at.y) * side};
      };
      auto body_of = [](const Aim& aim) {
        const float rad = aim.direction * 3.14159265f / 180.f;
        return Vec2{std::sin(rad), std::cos(rad)};
      };
      for (int k = 0; k < ans.arrows; ++k) {
        Object* arrow = kit::node(*card, cards::arrow_name(c, a, k), tip_of(aims[k]), {54, 72});
        arrow->rect().pivot = {0.5f, 0};
        arrow->rect().rotation = -aims[k].direction;
        kit::image(*arrow, kit::kButtonNormal, "arrow_gray", false);
      }
      const Vec2 spot_at = ans.arrows > 1 ? centre : tip_of(aims[0]) + body_of(aims[0]) * 36.f;
      kit::node(*card, cards::spot_name(c, a), spot_at, {10, 10});
    }
    auto* relay = pic->add<image_collider>();
    relay->Capp_2_testing = &screen;
    relay->WhichOne = a;
    relay->bind_pointer_events();

  }
  card->set_active(false);
  (void)card_index;
}

engine::AnimTrack track_xy(bool x, std::vector<engine::Keyframe> keys) {
  return x ? engine::track_pos_x("", std::move(keys)) : engine::track_pos_y("", std::move(keys));
}

// The card's animations and their events.
engine::Animator* card_animator(Object& holder, app_2_testing& s) {
  using engine::AnimEvent;
  auto* an = holder.add<engine::Animator>();
  auto& l = an->add_layer();
  const float out = 1300, side = 2200;
  int hidden = an->add_state(l, "hidden", clip("hidden", 0, {track_xy(true, {{0, 0}}), track_xy(false, {{0, -out}})}));
  int up = an->add_state(l, "card_up", clip("card_up", 0.5f, {track_xy(true, {{0, 0}}), track_xy(false, {{0, -out}, {0.5f, 0}})},
                                             {AnimEvent{0, "PlaySlide"}, AnimEvent{0.5f, "CardJustStarted"}}));
  int shown = an->add_state(l, "shown", clip("shown", 0, {track_xy(true, {{0, 0}}), track_xy(false, {{0, 0}})}));
  auto swap = [&](const char* name, float dir, const char* end_event) {
    return an->add_state(
        l, name,
        clip(name, 0.7f,
             {track_xy(true, {{0, 0}, {0.3f, -dir * side}, {0.3001f, dir * side}, {0.7f, 0}}), track_xy(false, {{0, 0}})},
             {AnimEvent{0, "PlaySlide"}, AnimEvent{0.31f, "SetCorrectQuestion"}, AnimEvent{0.7f, end_event}}));
  };
  int next = swap("card_next", 1, "ClickNextFinished");
  int previous = swap("card_previous", -1, "ClickPreviousFinished");
  int upleave = an->add_state(l, "card_upleave", clip("card_upleave", 0.5f, {track_xy(false, {{0, 0}, {0.5f, out}})},
                                                       {AnimEvent{0, "PlaySlide"}, AnimEvent{0.5f, "CardJustUp"}}));
  int gone = an->add_state(l, "gone", clip("gone", 0, {track_xy(false, {{0, out}})}));
  int exit = an->add_state(l, "card_exit", clip("card_exit", 0.5f, {track_xy(false, {{0, 0}, {0.5f, -out}})},
                                                 {AnimEvent{0, "PlaySlide"}, AnimEvent{0.5f, "CardJustDown"}}));
  an->add_transition(l, hidden, up, {on_trigger("card_up")});
  an->add_transition(l, up, shown, {}, true);
  an->add_transition(l, shown, next, {on_trigger("card_next")});
  an->add_transition(l, next, shown, {}, true);
  an->add_transition(l, shown, previous, {on_trigger("card_previous")});
  an->add_transition(l, previous, shown, {}, true);
  an->add_transition(l, shown, upleave, {on_trigger("card_upleave")});
  an->add_transition(l, upleave, gone, {}, true);
  an->add_transition(l, shown, exit, {on_trigger("card_exit")});
  an->add_transition(l, exit, gone, {}, true);
  any_state(l, hidden, "reset");
  l.default_state = hidden;

  engine::Handle<app_2_testing> h = &s;
  auto bind = [&](const char* name, void (app_2_testing::*fn)()) {
    an->bind_event(name, [h, fn] {
      if (h) (h.get()->*fn)();
    });
  };
  bind("CardJustStarted", &app_2_testing::CardJustStarted);
  bind("SetCorrectQuestion", &app_2_testing::SetCorrectQuestion);
  bind("ClickNextFinished", &app_2_testing::ClickNextFinished);
  bind("ClickPreviousFinished", &app_2_testing::ClickPreviousFinished);
  bind("CardJustUp", &app_2_testing::CardJustUp);
  bind("CardJustDown", &app_2_testing::CardJustDown);
  bind("PlaySlide", &app_2_testing::PlaySlide);
  return an;
}

// A round button of the question screen: image, cursor spot, pointer and touch bindings.
Object* screen_button(Object& parent, const std::string& name, Vec2 pos, const std::string& icon,
                      const std::string& code, app_2_testing& s, void (app_2_testing::*enter)(),
                      void (app_2_testing::*exit)(), void (app_2_testing::*down)(),
                      void (app_2_testing::*touch)(), engine::Handle<engine::Image>& img,
                      engine::Handle<Object>& spot) {
  Object* part = kit::node(parent, "obj_" + name, pos, {200, 170});
  // The circle grows about its centre in the larger size classes (up to 1.5): its label keeps
  // clear of it below.
  Object* b = kit::image_object(*part, name, {0, 35}, {130, 130}, kit::kButtonNormal, "button_round");
  kit::image_object(*b, name + "_icon", {0, 0}, {70, 70}, kit::kInk, icon)->get<engine::Image>()->raycast_target = false;
  if (!code.empty()) kit::code_label(*part, name + "_text", {0, -85}, {220, 36}, code, 28);
  Object* sp = kit::node(*part, name + "_spot", {0, -10}, {10, 10});
  engine::Handle<app_2_testing> h = &s;
  kit::on_pointer(*b, {.enter = [h, enter] { if (h) (h.get()->*enter)(); },
                       .exit = [h, exit] { if (h) (h.get()->*exit)(); },
                       .click = [h, touch] { if (h) (h.get()->*touch)(); },
                       .down = [h, down] { if (h) (h.get()->*down)(); }});
  img = b->get<engine::Image>();
  spot = sp;
  return part;
}

}  // namespace

app_2_testing* build_question_screen(Object& canvas) {
  Object* root = kit::stretched(canvas, "testing_card");
  auto* s = root->add<app_2_testing>();
  s->Canvas = &canvas;

  s->obj_mask = kit::backdrop(*root, "obj_mask", engine::Color{0.02f, 0.03f, 0.08f, 0.82f});

  // Card area: a card plate, and the holder the card animator moves.
  Object* all = kit::node(*root, "obj_all_test", {0, kCardY}, {kCardArea.x + 80, kCardArea.y + 80});
  s->obj_all_test = all;
  Object* holder = kit::node(*all, "CardHolder", {0, 0}, {kCardArea.x + 80, kCardArea.y + 80});
  kit::image_object(*holder, "CardPlate", {0, 0}, {kCardArea.x + 80, kCardArea.y + 80}, kit::kArt, "card")
      ->get<engine::Image>()->raycast_target = false;
  for (int t = 1; t <= cards::kTestCount; ++t) {
    Object* test_obj = kit::node(*holder, cards::test_object_name(t), {0, 0}, kCardArea);
    for (int i = 0; i < cards::kCardCount; ++i)
      if (cards::card_table()[i].test == t) build_card(*test_obj, cards::card_table()[i], i, *s);
    test_obj->set_active(false);
  }
  s->card_animator = card_animator(*holder, *s);

  // Title and prompt above the card.
  Object* q = kit::node(*root, "obj_question", {0, 430}, {1500, 170});
  s->obj_question = q;
  // The prompt has room for two lines at the largest size class's font.
  Object* title = kit::code_label(*q, "question_title", {0, 50}, {1300, 64}, "", 52, kit::kGold);
  s->question_title_text = title->get<languageSet>();
  s->question_title_txt = title->get<engine::Text>();
  s->question_title_txt->set_auto_size(true);
  s->question_title_txt->set_max_font_size(56);
  Object* prompt = kit::code_label(*q, "question_main", {0, -40}, {1400, 124}, "", 42, kit::kCream);
  s->question_main_text = prompt->get<languageSet>();
  s->question_main_txt = prompt->get<engine::Text>();

  // Exit top left, previous bottom left, next bottom right: in reach of both thumbs.
  s->obj_exit = screen_button(*root, "exit_btn", {-840, 390}, "icon_exit", "201|16", *s,
                              &app_2_testing::Event_Leave_Enter, &app_2_testing::Event_Leave_Exit,
                              &app_2_testing::Event_Leave_click, &app_2_testing::Touch_ClickExit,
                              s->exit_btn_img, s->exit_spot);
  s->obj_prev = screen_button(*root, "previous_btn", {-840, -420}, "icon_left", "201|15", *s,
                              &app_2_testing::Event_Previous_Enter, &app_2_testing::Event_Previous_Exit,
                              &app_2_testing::Event_Previous_click, &app_2_testing::Touch_ClickPreviousArrow,
                              s->previous_btn_img, s->previous_spot);
  s->obj_next = screen_button(*root, "next_btn", {840, -420}, "icon_right", "201|14", *s,
                              &app_2_testing::Event_Next_Enter, &app_2_testing::Event_Next_Exit,
                              &app_2_testing::Event_Next_click, &app_2_testing::Touch_ClickNextArrow,
                              s->next_btn_img, s->next_spot);
  s->exit_rect = s->exit_btn_img->object();
  s->previous_rect = s->previous_btn_img->object();
  s->next_rect = s->next_btn_img->object();

  // Player tab top right.
  Object* tab = kit::node(*root, "obj_tab", {760, 460}, {340, 90});
  s->obj_tab = tab;
  Object* tab_img = kit::image_object(*tab, "tabname", {0, 0}, {340, 90}, kit::kButtonNormal, "tab");
  tab_img->get<engine::Image>()->raycast_target = false;
  s->tabname_img = tab_img->get<engine::Image>();
  Object* tab_label = kit::code_label(*tab, "bara_players", {0, 0}, {300, 70}, "", 36, kit::kInk);
  s->bara_players_text = tab_label->get<languageSet>();
  s->bara_players_txt = tab_label->get<engine::Text>();
  s->bara_players_txt->set_auto_size(true);
  s->bara_players_txt->set_max_font_size(38);

  s->mouse_out_spot = kit::node(*root, "testing_mouse_out_spot", {0, -900}, {10, 10});

  s->sound_select = kit::sound(*root, "testing_sound_select", "select");
  s->sound_ok = kit::sound(*root, "testing_sound_ok", "ok");
  s->sound_slide = kit::sound(*root, "testing_sound_slide", "slide");
  s->sound_wrong = kit::sound(*root, "testing_sound_wrong", "wrong");
  s->sound_click = kit::sound(*root, "testing_sound_click", "click");
  s->sound_choice1 = kit::sound(*root, "testing_sound_choice1", "choice1");
  s->sound_choice2 = kit::sound(*root, "testing_sound_choice2", "choice2");
  s->sound_choice3 = kit::sound(*root, "testing_sound_choice3", "choice3");

  s->but_normal = kit::kButtonNormal;
  s->but_selected = kit::kButtonSelected;
  s->but_pressed = kit::kButtonPressed;
  s->but_deactivated = kit::kButtonDeactivated;
  s->but_deselected = engine::Color{0.75f, 0.64f, 0.42f, 1};
  s->but_depressed = engine::Color{0.55f, 0.3f, 0.28f, 1};
  s->cursor_speed = -16;
  return s;
}

}  // namespace vellmira::scenes::tests_scene
