// The message box template "Template_Popup": dimmed background, box with its opacity group,
// the message label with its text resolver and the three buttons.
#include "src/core/popup.h"
#include "src/scenes/kit.h"
#include "src/scenes/popup_template.h"

namespace vellmira::scenes {

void build_popup_template(engine::Object& root) {
  root.rect().stretch();
  root.rect().anchored_position = {0, -60};  // slides up to (0, 0) when shown
  auto* p = root.add<popup>();

  // Background: larger than the canvas so the slide never uncovers an edge.
  engine::Object* back = kit::stretched(root, "black_back");
  back->rect().size_delta = {240, 240};
  p->black_back = kit::image(*back, kit::kClear, "", true);
  p->clr_black = kit::kDim;
  kit::on_pointer(*back, {.down = [p] { p->Activated_Touch(); }});

  engine::Object* box = kit::image_object(root, "thebox", {0, 0},
                                          {popup::kWidths[0], popup::kLineHeight}, kit::kPanelSolid);
  p->thebox = box;
  auto* group = box->add<engine::CanvasGroup>();
  group->alpha = 0;
  p->cgroup = group;
  kit::gold_frame(*box);

  // Message: the upper part of the box, 30 units of margin left and right.
  engine::Object* msg = kit::node(*box, "thetext");
  msg->rect().set_anchors({0, 0}, {1, 1});
  msg->rect().pivot = {0.5f, 1};
  msg->rect().size_delta = {-60, -popup::kTextMargin};
  msg->rect().anchored_position = {0, -16};
  p->thetext = kit::label(*msg, "", 32, kit::kCream, engine::TextAlignment::middle_center);
  p->ClanguageSet = kit::text_code(*msg, "");

  // Buttons drawn at half scale, so that the size classes' factors (0.6, 0.7) enlarge them. No
  // stands left of yes, as the keys go (left from yes to no, right back).
  auto place_bottom = [](engine::Object* b, float x) {
    b->rect().set_anchors({0.5f, 0}, {0.5f, 0});
    b->rect().anchored_position = {x, 48};
    b->rect().scale = {0.5f, 0.5f, 1};
  };
  engine::Object* yes = kit::button(*box, "button_yes", {}, {360, 128}, "\u2713", 80,
                                    {.enter = [p] { p->Event_Yes_Enter(); },
                                     .exit = [p] { p->Event_Yes_Exit(); },
                                     .click = [p] { p->Touch_ClickOk(); },
                                     .down = [p] { p->Event_Yes_click(); }},
                                    "button");
  place_bottom(yes, 140);
  engine::Object* no = kit::button(*box, "button_no", {}, {360, 128}, "\u2715", 80,
                                   {.enter = [p] { p->Event_No_Enter(); },
                                    .exit = [p] { p->Event_No_Exit(); },
                                    .click = [p] { p->Touch_ClickBack(); },
                                    .down = [p] { p->Event_No_click(); }},
                                   "button");
  place_bottom(no, -140);
  engine::Object* single = kit::button(*box, "button_yes_only", {}, {360, 128}, "\u2713", 80,
                                       {.enter = [p] { p->Event_YesNo_Enter(); },
                                        .exit = [p] { p->Event_YesNo_Exit(); },
                                        .click = [p] { p->Touch_ClickBack(); },
                                        .down = [p] { p->Event_YesNo_click(); }},
                                       "button");
  place_bottom(single, 0);
  p->button_yes = yes;
  p->button_no = no;
  p->button_yes_only = single;
  p->clr_normal = kit::kButtonNormal;
  p->clr_selected = kit::kButtonSelected;
  p->clr_pressed = kit::kButtonPressed;

  p->sound_select = kit::sound(root, "sound_select", "select");
  p->sound_ok = kit::sound(root, "sound_ok", "ok");
  p->sound_slide = kit::sound(root, "sound_slide", "slide");
  p->sound_click = kit::sound(root, "sound_click", "click");
}

}  // namespace vellmira::scenes
