// The help card of scene "tests": a card with the test's explanation in a scrolling text, an
// exit button and an e-mail button.
#include "src/scenes/kit.h"
#include "src/scenes/tests_parts.h"
#include "src/tests/info_box.h"

namespace vellmira::scenes::tests_scene {

using engine::Object;

info_box* build_help_card(Object& canvas) {
  Object* root = kit::stretched(canvas, "info_box");
  auto* box = root->add<info_box>();
  kit::backdrop(*root, "info_dim", kit::kDim);

  Object* card = kit::image_object(*root, "info_card", {0, 0}, {1000, 900}, kit::kArt, "card");
  box->rect_card = card;

  Object* area = kit::node(*card, "info_text_area", {0, 40}, {860, 640});
  box->rct_big_text = area;
  auto* view = area->add<engine::ScrollView>();
  Object* content = area->add_child("info_text_content");
  content->rect().anchor_min = {0, 1};
  content->rect().anchor_max = {1, 1};
  content->rect().pivot = {0.5f, 1};
  content->rect().size_delta = {0, 640};
  view->content = content;
  box->rct_big_text_content = content;
  Object* text = kit::code_label(*content, "info_text", {0, 0}, {0, 0}, "", 34, kit::kCream,
                                 engine::TextAlignment::top_left);
  text->rect().stretch();
  box->lng_big_text = text->get<languageSet>();
  box->txt_big_text = text->get<engine::Text>();
  box->scroller_intext = box->txt_big_text;

  Object* bar = kit::image_object(*card, "info_scrollbar", {455, 40}, {16, 640}, kit::kNightLight, "scroll_track");
  auto* sb = bar->add<engine::Scrollbar>();
  sb->view = view;
  view->vertical_bar = sb;
  box->scr_big_text = sb;

  Object* glow = kit::image_object(*card, "info_glow", {0, 40}, {860, 640}, box->colorb, "solid");
  glow->get<engine::Image>()->raycast_target = false;
  box->img_big_text = glow->get<engine::Image>();

  engine::Handle<info_box> h = box;
  Object* exit = kit::button(*card, "info_exit", {220, -370}, {300, 96}, "201|16", 32,
                             {.enter = [h] { if (h) h->Event_Exit_Enter(); },
                              .exit = [h] { if (h) h->Event_Exit_Exit(); },
                              .click = [h] { if (h) h->Touch_ClickExit(); },
                              .down = [h] { if (h) h->Event_Exit_click(); }},
                             "button");
  if (Object* t = exit->child("Text")) t->rect().anchored_position = {24, 0};
  kit::image_object(*exit, "info_exit_icon", {-95, 0}, {44, 44}, kit::kInk, "icon_close")
      ->get<engine::Image>()->raycast_target = false;
  box->img_button_exit = exit->get<engine::Image>();
  Object* mail = kit::button(*card, "info_email", {-220, -370}, {300, 96}, "201|18", 32,
                             {.enter = [h] { if (h) h->Event_Export_Enter(); },
                              .exit = [h] { if (h) h->Event_Export_Exit(); },
                              .click = [h] { if (h) h->Touch_ClickExportEmail(); },
                              .down = [h] { if (h) h->Event_Export_click(); }},
                             "button");
  if (Object* t = mail->child("Text")) t->rect().anchored_position = {24, 0};
  kit::image_object(*mail, "info_email_icon", {-95, 0}, {44, 44}, kit::kInk, "icon_email")
      ->get<engine::Image>()->raycast_target = false;
  box->img_button_email = mail->get<engine::Image>();
  box->main_email_butt = mail;

  box->CAnimator = slide_animator(*card, {0, -1300}, 0.45f, {}, "FinishComingIn", "FinishLeave");
  box->CAnimator->bind_event("FinishComingIn", [h] { if (h) h->FinishComingIn(); });
  box->CAnimator->bind_event("FinishLeave", [h] { if (h) h->FinishLeave(); });
  box->CAnimator->bind_event("PlaySlide", [h] { if (h) h->PlaySlide(); });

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
