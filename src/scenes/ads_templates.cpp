// Templates of the ad-supported edition: the consent screen, the pre-ad box and the
// interstitial placeholder, and the schedule object of the scenes "start" and "tests".
#include "src/scenes/ads_templates.h"

#include <functional>
#include <string>

#include "engine/scene/scene.h"
#include "src/core/ads.h"
#include "src/core/gdpr_consent.h"
#include "src/core/prepare_ads.h"
#include "src/core/hooks.h"
#include "src/scenes/kit.h"

namespace vellmira::scenes {

namespace {

using engine::Object;
using engine::Vec2;

// Shared by the consent screen and the pre-ad box: each builder leaves its dimming image at kClear
// and hands this colour to the component as clr_black.
constexpr engine::Color kBackdrop{0, 0, 0, 0.8f};

// A box of the modal screens: opaque panel colour, a gold frame, an opacity group (alpha 0)
// and hidden until its screen shows it.
Object* modal_box(Object& parent, std::string name, Vec2 pos, Vec2 size, engine::CanvasGroup*& group) {
  // The opacity group goes back through the reference argument, so a caller that passes one
  // variable for several boxes must store it before the next call.
  Object* box = kit::image_object(parent, std::move(name), pos, size, kit::kPanelSolid);
  kit::gold_frame(*box);
  group = box->add<engine::CanvasGroup>();
  group->alpha = 0;
  box->set_active(false);
  return box;
}

// A text-code label along the top of a box (follows the box width).
engine::Text* top_label(Object& box, std::string name, std::string code, float font, float from_top,
                        float height, engine::Color c = kit::kGoldLight) {
  // The position is set before the anchors: with the pivot on the top edge, -from_top becomes the
  // gap between the box's top and the label's top.
  Object* o = kit::code_label(box, std::move(name), {0, -from_top}, {0, height}, std::move(code), font, c);
  o->rect().set_anchors({0, 1}, {1, 1});
  o->rect().pivot = {0.5f, 1};
  // Against stretched anchors this is a difference, not a width: the label ends 40 units short of
  // each side, so the 980 wide question box gives it 900.
  o->rect().size_delta = {-80, height};
  return o->get<engine::Text>();
}

// A text-code label filling the box between top and bottom margins.
engine::Text* body_label(Object& box, std::string name, std::string code, float font, float top,
                         float bottom) {
  Object* o = kit::code_label(box, std::move(name), {}, {}, std::move(code), font);
  o->rect().set_anchors({0, 0}, {1, 1});
  // The margins come off the height and half their difference moves the centre. In the 700 high
  // question box, margins 140 and 200 leave 360, raised by 30, so the text ends exactly at both
  // margins.
  o->rect().size_delta = {-100, -(top + bottom)};
  o->rect().anchored_position = {0, (bottom - top) / 2};
  return o->get<engine::Text>();
}

// A button anchored to the bottom centre of its box: the wide plate, or the round one for a
// square button.
Object* bottom_button(Object& box, std::string name, float x, float y, Vec2 size) {
  // The empty code keeps kit::button from making its own label, and the callers put theirs on the
  // button afterwards. Equal width and height, compared exactly, choose the round plate.
  Object* b = kit::button(box, std::move(name), {}, size, "", 36, {},
                          size.x == size.y ? "button_round" : "button");
  // From here x counts from the middle of the box and y from its bottom edge up to the button's
  // centre.
  b->rect().set_anchors({0.5f, 0}, {0.5f, 0});
  b->rect().anchored_position = {x, y};
  return b;
}

// The label on a button, filling it.
engine::Text* button_label(Object& button, std::string name, std::string code, float font) {
  Object* o = kit::code_label(button, std::move(name), {}, {}, std::move(code), font, kit::kInk);
  o->rect().stretch();
  // Leaves 15 units free at either end of the button: 570 for text on a 600 wide one.
  o->rect().size_delta = {-30, 0};
  return o->get<engine::Text>();
}

// Binds a touch button: selected colour on enter, normal on exit, pressed on down, and on
// click the normal colour again and the action.
void bind_press(Object* b, std::function<void()> action) {
  // The handlers keep a handle and test it on each call, so a colour change is skipped once the
  // button is gone.
  engine::Handle<Object> self(b);
  auto colour = [self](engine::Color c) {
    return [self, c] {
      if (self)
        if (auto* img = self->get<engine::Image>()) img->color = c;
    };
  };
  // The colour is reset before the action runs, so a colour the action gives the button is kept.
  kit::on_pointer(*b, {.enter = colour(kit::kButtonSelected),
                       .exit = colour(kit::kButtonNormal),
                       .click =
                           [colour, action] {
                             colour(kit::kButtonNormal)();
                             action();
                           },
                       .down = colour(kit::kButtonPressed)});
}

}  // namespace

// ---------------------------------------------------------------- consent screen

void build_gdpr_template(Object& root) {
  root.rect().stretch();
  auto* g = root.add<gdpr_consent>();

  Object* back = kit::stretched(root, "black_back");
  // Reaches 120 units past the root on each side. The image is transparent at first but already a
  // raycast target.
  back->rect().size_delta = {240, 240};
  g->black_back = kit::image(*back, kit::kClear, "", true);
  g->clr_black = kBackdrop;

  // Refilled by each modal_box call below, so it is copied into the component before the next box
  // is made.
  engine::CanvasGroup* group = nullptr;
  // Question box.
  Object* que = modal_box(root, "que_box", {0, -60}, {980, 700}, group);
  g->que_box = que;
  g->que_cgroup = group;
  g->que_title = top_label(*que, "que_title", "204|22", 46, 40, 80);
  g->que_text = body_label(*que, "que_text", "204|23", 34, 140, 200);
  // 600 wide at half scale: at the classes' 0.6 and 0.7 they keep apart at x -220 and 220.
  Object* agree = bottom_button(*que, "button_box1", -220, 100, {600, 150});
  Object* decline = bottom_button(*que, "button_box2", 220, 100, {600, 150});
  // At 0.7 each button is 420 wide and spans 10 to 430 units from the middle, which leaves 20
  // between the two and stays inside the box's half width of 490.
  for (Object* b : {agree, decline}) b->rect().scale = {0.5f, 0.5f, 1};
  g->button_box1 = agree;
  g->button_box2 = decline;
  g->que_but1 = button_label(*agree, "que_but1", "204|24", 56);
  g->que_but2 = button_label(*decline, "que_but2", "204|25", 56);

  // Reply boxes, one per answer.
  Object* leave[2] = {};
  // Both tables are read with the same index: 0 fills the fields ending in 1, and 1 those ending
  // in 2.
  const char* reply_title[2] = {"204|26", "204|29"};
  const char* reply_text[2] = {"204|27", "204|32"};
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i + 1);
    Object* box = modal_box(root, "reply_box" + n, {0, -60}, {800, 400}, group);
    engine::Text* title = top_label(*box, "reply_title" + n, reply_title[i], 44, 30, 70);
    engine::Text* text = body_label(*box, "reply_text" + n, reply_text[i], 32, 110, 130);
    leave[i] = bottom_button(*box, "button_leave" + n, 0, 70, {300, 80});
    kit::code_label(*leave[i], "Text", {}, {300, 80}, "204|33", 34, kit::kInk);
    (i == 0 ? g->reply_box1 : g->reply_box2) = box;
    (i == 0 ? g->reply1_cgroup : g->reply2_cgroup) = group;
    (i == 0 ? g->reply_title1 : g->reply_title2) = title;
    (i == 0 ? g->reply_text1 : g->reply_text2) = text;
  }

  g->button_leave1 = leave[0];
  g->button_leave2 = leave[1];
  g->but_normal = kit::kButtonNormal;
  g->but_selected = kit::kButtonSelected;
  bind_press(agree, [g] { g->Touch_Click_Agree(); });
  bind_press(decline, [g] { g->Touch_Click_NotAgree(); });
  for (Object* b : leave) bind_press(b, [g] { g->Touch_Click_Leave(); });

  g->sound_ok = kit::sound(root, "sound_ok", "ok");
  g->sound_slide = kit::sound(root, "sound_slide", "slide");
}

// ---------------------------------------------------------------- pre-ad box

void build_prepare_ads_template(Object& root) {
  root.rect().stretch();
  auto* p = root.add<prepare_ads>();

  Object* back = kit::stretched(root, "black_back");
  back->rect().size_delta = {240, 240};
  p->black_back = kit::image(*back, kit::kClear, "", true);
  p->clr_black = kBackdrop;

  engine::CanvasGroup* group = nullptr;
  Object* ready = modal_box(root, "ready_box", {0, 60}, {650, 673}, group);
  p->ready_box = ready;
  p->ready_cgroup = group;
  p->ready_title = top_label(*ready, "ready_title", "204|34", 36, 40, 70);
  p->ready_text = body_label(*ready, "ready_text", "204|30", 32, 130, 230);
  Object* watch = bottom_button(*ready, "button_watch", 0, 120, {200, 200});
  // Drawn 120 across at this scale. Even at full scale the button would reach only 220 above the
  // box's bottom, below the 230 kept free of text.
  watch->rect().scale = {0.6f, 0.6f, 1};
  // A fixed symbol instead of a text code, so it is the same in each language.
  kit::text_object(*watch, "Text", {}, {200, 200}, "\u25B6", 110, kit::kInk);
  bind_press(watch, [p] { p->Touch_Click_WatchAd(); });
  p->button_watch = watch;

  Object* notready = modal_box(root, "notready_box", {0, 60}, {650, 673}, group);
  p->notready_box = notready;
  p->notready_cgroup = group;
  p->notready_title = top_label(*notready, "notready_title", "204|35", 40, 40, 70, kit::kCream);
  p->notready_text = body_label(*notready, "notready_text", "204|31", 32, 130, 230);
  Object* reload = bottom_button(*notready, "button_reload", 0, 120, {200, 200});
  reload->rect().scale = {0.6f, 0.6f, 1};
  kit::text_object(*reload, "Text", {}, {200, 200}, "\u21BB", 120, kit::kInk);
  bind_press(reload, [p] { p->Touch_Click_Reload(); });
  p->button_reload = reload;
  p->but_normal = kit::kButtonNormal;
  p->but_selected = kit::kButtonSelected;

  p->sound_ok = kit::sound(root, "sound_ok", "ok");
  p->sound_slide = kit::sound(root, "sound_slide", "slide");
  p->sound_wrong = kit::sound(root, "sound_wrong", "wrong");
}

// ---------------------------------------------------------------- interstitial placeholder

void build_interstitial_template(Object& root) {
  root.rect().stretch();
  auto* c = root.add<interstitial_placeholder>();

  Object* body = kit::backdrop(root, "interstitial_body", engine::Color::rgb8(236, 234, 240));
  body->rect().size_delta = {240, 240};
  kit::on_pointer(*body, {.click = [c] { c->Touch_Body(); }});
  kit::image_object(*body, "interstitial_frame", {0, 0}, {1200, 560}, engine::Color::rgb8(210, 206, 222));
  kit::text_object(*body, "interstitial_title", {0, 60}, {1100, 140}, "Advertisement", 96, kit::kInk);
  kit::text_object(*body, "interstitial_note", {0, -70}, {1100, 80},
                   "Test interstitial of the advertising stand-in", 40, kit::kInk);

  Object* close = kit::button(root, "interstitial_close", {}, {96, 96}, "", 36,
                              {.click = [c] { c->Touch_Close(); }}, "button_round");
  // The centre lies 80 units in from the top and right edges, so the 96 wide button keeps 32 units
  // clear of both.
  close->rect().set_anchors({1, 1}, {1, 1});
  close->rect().anchored_position = {-80, -80};
  // Replaces the white tint from kit::button. No hover or press colours are bound here, so the
  // pointer handlers leave it as set.
  if (auto* img = close->get<engine::Image>()) img->color = kit::kNightLight;
  kit::text_object(*close, "Text", {}, {96, 96}, "\u2715", 56, kit::kCream);
}

// ---------------------------------------------------------------- registration

demo* build_demo(Object& parent, Object* canvas) {
  Object* o = parent.add_child("demo");
  auto* d = o->add<demo>();
  d->Canvas = canvas;
  // Refers to the template by the constant that register_ads_templates uses as its key, so the
  // pre-ad box must be registered before it is opened.
  d->Template_PrepareAds = engine::Template{prepare_ads::kTemplate};
  return d;
}

void register_ads_templates() {
  engine::register_template(gdpr_consent::kTemplate, build_gdpr_template);
  engine::register_template(prepare_ads::kTemplate, build_prepare_ads_template);
  engine::register_template(kTemplateInterstitial, build_interstitial_template);
  install_interstitial_overlay();
  // The reading card's schedule step: its Cdemo, else the scene's object "demo".
  hooks::show_interstitial_ads.set([](engine::Behaviour* owner) {
    // A null owner or one of another class gives null here, and the lookup by name then takes
    // over.
    auto* d = dynamic_cast<demo*>(owner);
    if (!d)
      if (Object* o = engine::find("demo")) d = o->get<demo>();
    // False without a schedule object, or when that object has no demo component, so the caller
    // gets an answer in either case.
    return d != nullptr && d->Show_Interstitial_Ads();
  });
}

}  // namespace vellmira::scenes
