// The help card of scene "tests": a card with the test's explanation in a scrolling text, an
// exit button and an e-mail button.
#include "src/scenes/kit.h"
#include "src/scenes/tests_parts.h"
#include "src/tests/info_box.h"

namespace vellmira::scenes::tests_scene {

using engine::Object;
using engine::Vec2;

info_box* build_help_card(Object& canvas) {
  Object* root = kit::stretched(canvas, "info_box");
  auto* box = root->add<info_box>();
  kit::backdrop(*root, "info_dim", kit::kDim);

  // Size class 0; the larger classes widen the card and the text area and move the buttons
  // along its bottom edge (info_box::awake).
  Object* card = kit::image_object(*root, "info_card", {0, 0}, {760, 860}, kit::kArt, "card");
  box->rect_card = card;

  Object* area = kit::node(*card, "info_text_area", {0, 50}, {560, 520});
  box->rct_big_text = area;
  auto* view = area->add<engine::ScrollView>();
  Object* content = area->add_child("info_text_content");
  content->rect().anchor_min = {0, 1};
  content->rect().anchor_max = {1, 1};
  content->rect().pivot = {0.5f, 1};
  content->rect().size_delta = {0, 520};
  view->content = content;
  box->rct_big_text_content = content;
  Object* text = kit::code_label(*content, "info_text", {0, 0}, {0, 0}, "", 34, kit::kCream,
                                 engine::TextAlignment::top_left);
  text->rect().stretch();
  box->lng_big_text = text->get<languageSet>();
  box->txt_big_text = text->get<engine::Text>();
  box->scroller_intext = box->txt_big_text;
  auto* fit = content->add<fit_text_height>();
  fit->label = box->txt_big_text;
  fit->min_height = 520;

  // The bar keeps to the card's right edge whatever width the class gives the card.
  box->scr_big_text = kit::scrollbar(*card, "info_scrollbar", {-60, 50}, {16, 520}, *view);
  box->scr_big_text->object()->rect().set_anchors({1, 0.5f}, {1, 0.5f});

  Object* glow = kit::image_object(*area, "info_glow", {0, 0}, {20, 20}, box->colorb, "solid");
  glow->rect().set_anchors({0, 0}, {1, 1});
  glow->get<engine::Image>()->raycast_target = false;
  box->img_big_text = glow->get<engine::Image>();

  engine::Handle<info_box> h = box;
  // Icon buttons with their label below the icon, at the card's bottom left. Drawn at 0.55,
  // their labels are as large as those of the other cards' buttons (the classes 1 and 2 set
  // their own scales, info_box::awake).
  auto icon_button = [&](const char* name, Vec2 pos, const char* code, const char* icon,
                         kit::PointerFns fns) {
    Object* b = kit::icon_button(*card, name, {260, 210}, code, icon, std::move(fns),
                                 {.scale = 0.55f, .font = 50, .icon_above = true});
    b->rect().set_anchors({0, 0}, {0, 0});
    b->rect().anchored_position = pos;
    return b;
  };
  Object* exit = icon_button("info_exit", {270, 90}, "201|16", "icon_close",
                             {.enter = engine::call_while_alive(h, &info_box::Event_Exit_Enter),
                              .exit = engine::call_while_alive(h, &info_box::Event_Exit_Exit),
                              .click = engine::call_while_alive(h, &info_box::Touch_ClickExit),
                              .down = engine::call_while_alive(h, &info_box::Event_Exit_click)});
  box->img_button_exit = exit->get<engine::Image>();
  Object* mail = icon_button("info_email", {110, 90}, "201|18", "icon_email",
                             {.enter = engine::call_while_alive(h, &info_box::Event_Export_Enter),
                              .exit = engine::call_while_alive(h, &info_box::Event_Export_Exit),
                              .click = engine::call_while_alive(h, &info_box::Touch_ClickExportEmail),
                              .down = engine::call_while_alive(h, &info_box::Event_Export_click)});
  box->img_button_email = mail->get<engine::Image>();
  box->main_email_butt = mail;

  box->CAnimator = slide_animator(*card, {0, -1300}, 0.45f, {}, "FinishComingIn", "FinishLeave");
  box->CAnimator->bind_event("FinishComingIn", box, &info_box::FinishComingIn);
  box->CAnimator->bind_event("FinishLeave", box, &info_box::FinishLeave);
  box->CAnimator->bind_event("PlaySlide", box, &info_box::PlaySlide);

  box->but_normal = kit::kButtonNormal;
  box->but_selected = kit::kButtonSelected;
  box->but_pressed = kit::kButtonPressed;
  box->sound_select = kit::sound(*root, "info_sound_select", "select");
  box->sound_ok = kit::sound(*root, "info_sound_ok", "ok");
  box->sound_slide = kit::sound(*root, "info_sound_slide", "slide");
  box->sound_click = kit::sound(*root, "info_sound_click", "click");
  return box;
}

}  // namespace vellmira::scenes::tests_scene
