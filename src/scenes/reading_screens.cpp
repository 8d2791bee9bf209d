// Scene data of the reading screens: the single reading card and the five group cards, the
// group results screen with its scroller and button panel, the hand-over card (scene
// "tests"), and the results panel with its composer (scene "start").
#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/ui/ui.h"
#include "src/readings/functions_testing.h"
#include "src/readings/multiplayer.h"
#include "src/readings/multiplayer_controller.h"
#include "src/readings/names.h"
#include "src/readings/outcome.h"
#include "src/readings/results.h"
#include "src/scenes/builders.h"
#include "src/scenes/kit.h"
#include "src/scenes/tests_parts.h"

namespace vellmira::scenes {

using engine::clip;
using engine::Object;
using engine::trigger;
using engine::Vec2;
namespace ts = tests_scene;

namespace {

// Passed as the text code of labels that have no words yet, so they still get their languageSet
// and can be given a real code later.
constexpr const char* kEmptyCode = "\u203B\u203B";  // resolves to nothing, quietly

using ts::fit_text_height;

// Returns null both for a null object and for one without an Image, so callers can pass on
// whatever they hold without testing it first.
engine::Image* img(Object* o) { return o ? o->get<engine::Image>() : nullptr; }
// Takes the object's Image out of pointer hit testing, so that a picture laid over a control does
// not catch the hits meant for it. An object without an Image is left as it is.
void no_hits(Object* o) {
  if (auto* i = img(o)) i->raycast_target = false;
}

// A text area: viewport with a scroll view, top-anchored content fitted to its label, a
// vertical bar beside it and the scroll indicator over it.
struct TextArea {
  // The viewport: it carries the ScrollView and is the parent of content.
  Object* view = nullptr;
  // The part that scrolls. Its width follows the viewport, and its height is the one that changes
  // with the text.
  Object* content = nullptr;
  // Carries both the Text and the languageSet; callers fetch the two from this one object.
  Object* label = nullptr;
  // A sibling of view under the caller's parent, not a child, so hiding or moving view alone
  // leaves it behind. The same holds for indicator.
  engine::Scrollbar* bar = nullptr;
  // Starts fully transparent; its colour is left to the screen that receives it.
  engine::Image* indicator = nullptr;
};
// Builds the area around pos, the centre of the viewport, in the parent's units. All object names
// start with prefix, which keeps two areas in one scene apart. The bar and the indicator reach
// past size: for a width of 1080 the bar's centre lies 560 right of pos and the indicator is 1100
// wide, so the caller has to leave that room.
TextArea text_area(Object& parent, const std::string& prefix, Vec2 pos, Vec2 size, float font) {
  TextArea a;
  a.view = kit::node(parent, prefix + "_area", pos, size);
  auto* view = a.view->add<engine::ScrollView>();
  // Both anchors and the pivot lie on the viewport's top edge, so when the content grows it grows
  // downwards and the first line of the text stays where it was.
  a.content = a.view->add_child(prefix + "_content");
  a.content->rect().anchor_min = {0, 1};
  a.content->rect().anchor_max = {1, 1};
  a.content->rect().pivot = {0.5f, 1};
  // With the anchors spread from 0 to 1 in x, a width delta of 0 means exactly the viewport's
  // width. In y the anchors coincide, so size.y is a real height: the content starts as tall as
  // the viewport.
  a.content->rect().size_delta = {0, size.y};
  view->content = a.content;
  a.label = kit::code_label(*a.content, prefix + "_text", {0, 0}, {0, 0}, kEmptyCode, font,
                            kit::kCream, engine::TextAlignment::top_left);
  // The label covers the content whatever its height, which is why it could be created with size
  // {0, 0} above.
  a.label->rect().stretch();
  auto* fit = a.content->add<fit_text_height>();
  fit->label = a.label->get<engine::Text>();
  // The viewport's height is the lower limit, so a short or empty text does not leave content
  // smaller than the area that shows it.
  fit->min_height = size.y;
  a.bar = kit::scrollbar(parent, prefix + "_scrollbar", {pos.x + size.x / 2 + 20, pos.y},
                         {16, size.y}, *view);
  Object* glow = kit::image_object(parent, prefix + "_indicator", pos, {size.x + 20, size.y + 20},
                                   kit::kClear, "solid");
  // The indicator covers the whole text area, so as a pointer target it would keep drags and
  // clicks from the text below it.
  no_hits(glow);
  a.indicator = img(glow);
  return a;
}

// An animator layer that takes every listed trigger in any state, so none stays set.
void sink_layer(engine::Animator& an, const std::vector<std::string>& triggers) {
  // Add this layer after the ones that act on the same triggers: the first layer that tests a
  // trigger consumes it, so a sink placed earlier would swallow them all. Its one state has no
  // clip, so taking a trigger here moves nothing.
  auto& l = an.add_layer("Sink");
  int idle = an.add_state(l, "idle");
  for (auto& t : triggers) ts::any_state(l, idle, t);
}

// Adds an event to a clip that has already been built. It looks in the first layer alone and
// matches the state by name; if no state with a clip has that name, nothing is added and nothing
// is reported.
void add_event(engine::Animator& an, const std::string& state, float time, std::string fn) {
  for (auto& s : an.layers[0].states)
    if (s.name == state && s.clip) s.clip->events.push_back({time, std::move(fn)});
}

// ---------------------------------------------------------------------------------------
// Reading cards

// The hand picture with its lines, finger marks, extras and labels (440 x 560).
void build_hand(Object& parent, const std::string& prefix, Vec2 pos, float scale, outcome& o) {
  // The labels keep their on-screen size when the hand is drawn smaller.
  const float grow = scale > 0 && scale < 1 ? std::min(1.6f, 1 / scale) : 1.f;
  // Everything else in this function is a child of this picture, so positions and sizes below are
  // in the undrawn hand's units, measured from its centre, and the scale shrinks them together.
  Object* hand = kit::image_object(parent, prefix + "_hand", pos, {440, 560}, kit::kButtonNormal,
                                   "reading_hand");
  hand->rect().scale = {scale, scale, 1};
  no_hits(hand);
  // Gold overlays of the whole hand, hidden until the reading names them: <part>1, <part>2 ...
  // They carry the emphasis colour of the answer pictures themselves, untinted.
  auto overlays = [&](const std::string& part, auto& slots) {
    // The number of pictures comes from the size of the array in outcome, so a longer array needs
    // a further "reading_" sprite for each new slot. Slot 0 holds number 1.
    for (size_t i = 0; i < slots.size(); ++i) {
      const std::string n = part + std::to_string(i + 1);
      Object* p = kit::image_object(*hand, prefix + "_" + n, {0, 0}, {440, 560}, kit::kArt, "reading_" + n);
      no_hits(p);
      p->set_active(false);
      slots[i] = p;
    }
  };
  overlays("line", o.line);
  overlays("mark", o.mark);
  overlays("extra", o.extra);
  // text1 the fingers as a whole, text2..6 one finger each (thumb, index, middle, ring, little),
  // text7..9 the extras. reading_hand draws a right palm with the thumb on the right, so each
  // finger's label stands just above its tip (the thumb's above its tip, over the web), its
  // lift growing with the label so that neighbours stay apart; all of them inside the hand's
  // width, clear of the card's frame and of the text beside the hand.
  struct Place {
    // tip is the fixed point on the hand, lift the way from there to the label's centre, size the
    // label's box. The last two are multiplied by grow, the first is not, because the fingertips
    // do not move when the labels get larger.
    Vec2 tip, lift, size;
  };
  // Index i holds the place of text i+1. The middle finger has twice the lift because its label
  // overlaps its neighbours sideways: at grow 1 the index label spans 155 to 199 in height and the
  // middle one 226 to 270. At 1.6 the same edges are about 239 and 266, so the gap remains. The
  // last three share one place below the hand's lower edge at -280.
  const Place at[9] = {{{0, 300}, {0, 0}, {260, 44}},    {{150, -18}, {0, 44}, {130, 44}},
                       {{99, 133}, {0, 44}, {130, 44}},  {{33, 160}, {0, 88}, {130, 44}},
                       {{-32, 138}, {0, 44}, {130, 44}}, {{-110, 86}, {0, 44}, {130, 44}},
                       {{0, -310}, {0, 0}, {260, 44}},   {{0, -310}, {0, 0}, {260, 44}},
                       {{0, -310}, {0, 0}, {260, 44}}};
  for (int i = 0; i < 9; ++i) {
    // The codes run in steps of two, from "201|37" for text1 to "201|53" for text9. At a hand
    // scale of 0.58 the inverse is about 1.72, which the limit cuts to 1.6: the font becomes 44.8
    // in hand units and about 26 once scaled down, against 28 on the full-size card.
    Object* t = kit::code_label(*hand, prefix + "_text" + std::to_string(i + 1),
                                at[i].tip + at[i].lift * grow, at[i].size * grow,
                                "201|" + std::to_string(37 + 2 * i), 28 * grow, kit::kGoldLight);
    kit::shrink_to_fit(*t->get<engine::Text>(), 18 * grow);
    // Hidden like the overlays; the outcome holds all of them and can show those a reading needs.
    t->set_active(false);
    o.text[i] = t;
  }
}

// Connects the event names in the clips to the card's methods. The match is by string, so an event
// renamed in card_animator has to be renamed here too, or FinishComingIn and FinishGoingOut would
// no longer report the end of a slide.
void bind_card_events(engine::Animator& an, outcome& o) {
  an.bind_event("FinishComingIn", &o, &outcome::FinishComingIn);
  an.bind_event("FinishGoingOut", &o, &outcome::FinishGoingOut);
  an.bind_event("StopHand", &o, &outcome::StopHand);
  an.bind_event("ResetAnimation", &o, &outcome::ResetAnimation);
  an.bind_event("PlaySlide", &o, &outcome::PlaySlide);
}

// The single card's animations: the card rises from below ("card_up"), leaves upward on the
// next "card_up" and waits for "reset"; the buttons rise and sink; the hand glows while shown.
// Only the card's layer takes "reset" (a trigger is consumed by the first layer that tests it).
engine::Animator* card_animator(Object& card_root, Object& box, Object& buttons, Object& hand) {
  using engine::AnimEvent;
  // The animator sits on the root and not on the box, so the track paths below start at the root's
  // children. The box must therefore be a direct child of card_root, and objects must not be
  // renamed after this call.
  auto* an = card_root.add<engine::Animator>();
  const std::string box_path = box.name();
  auto& l = an->add_layer();
  // One vertical track with two keys, from a at time 0 to b at time d. The resting states pass the
  // same height twice with d = 0, which pins the box there.
  auto y = [&](float a, float b, float d) {
    return std::vector<engine::AnimTrack>{engine::track_pos_y(box_path, {{0, a}, {d, b}})};
  };
  // The resting height is the one the box was created with, so starting the animator does not make
  // it jump.
  int down = an->add_state(l, "down", clip("down", 0, y(-1300, -1300, 0)));
  int rising = an->add_state(l, "rising",
                             clip("rising", 0.5f, y(-1300, 0, 0.5f),
                                  {AnimEvent{0, "PlaySlide"}, AnimEvent{0.5f, "FinishComingIn"}}));
  int up = an->add_state(l, "up", clip("up", 0, y(0, 0, 0)));
  int leaving = an->add_state(l, "leaving",
                              clip("leaving", 0.45f, y(0, 1300, 0.45f),
                                   {AnimEvent{0, "PlaySlide"}, AnimEvent{0.45f, "FinishGoingOut"}}));
  int gone = an->add_state(l, "gone", clip("gone", 0, y(1300, 1300, 0)));
  // The same trigger means rise or leave depending on the state. During the rise no transition of
  // this layer listens for "card_up", so the card reaches the middle before it can leave.
  an->add_transition(l, down, rising, {trigger("card_up")});
  an->add_transition(l, rising, up, {}, true);
  an->add_transition(l, up, leaving, {trigger("card_up")});
  an->add_transition(l, leaving, gone, {}, true);
  // Reset works from any state, so a card that has left, or is still moving, can be put back below
  // for the next reading.
  ts::any_state(l, down, "reset");
  l.default_state = down;

  // The row is a child of the box, so its heights are relative to the card and it travels along
  // when the card moves. Both layers can run at once because they move different objects.
  const std::string buttons_path = box.name() + "/" + buttons.name();
  auto& b = an->add_layer("Buttons");
  auto by = [&](float a, float c, float d) {
    return std::vector<engine::AnimTrack>{engine::track_pos_y(buttons_path, {{0, a}, {d, c}})};
  };
  // Shown, the buttons sit inside the card's rim.
  const float shown_y = -395;
  // The row is 160 high and the card's lower edge is at -500. Hidden at -640 the row spans -720 to
  // -560, wholly below the card; shown at -395 it spans -475 to -315, wholly inside it.
  int b_hidden = an->add_state(b, "hidden", clip("buttons_hidden", 0, by(-640, -640, 0)));
  int b_rise = an->add_state(b, "rise", clip("buttons_rise", 0.3f, by(-640, shown_y, 0.3f)));
  int b_shown = an->add_state(b, "shown", clip("buttons_shown", 0, by(shown_y, shown_y, 0)));
  int b_sink = an->add_state(b, "sink", clip("buttons_sink", 0.25f, by(shown_y, -640, 0.25f)));
  // "buttons_up" is heard in the hidden state alone, so the buttons have to finish sinking before
  // they can rise again.
  an->add_transition(b, b_hidden, b_rise, {trigger("buttons_up")});
  an->add_transition(b, b_rise, b_shown, {}, true);
  an->add_transition(b, b_shown, b_sink, {trigger("buttons_down")});
  // Lets the buttons be sent away before they have fully arrived; without it the request would
  // wait for the end of the rise.
  an->add_transition(b, b_rise, b_sink, {trigger("buttons_down")});
  an->add_transition(b, b_sink, b_hidden, {}, true);

  // Walks from the hand up to the root and puts each parent's name in front. For the single card
  // this gives "outcome_box/outcome_card/outcome_hand_holder/outcome_hand", so further holders can
  // be put between without changing this code.
  std::string hand_path = hand.name();
  for (Object* p = hand.parent(); p && p != &card_root; p = p->parent())
    hand_path = p->name() + "/" + hand_path;
  auto& g = an->add_layer("Hand");
  int idle = an->add_state(g, "idle");
  int glow = an->add_state(
      g, "glow",
      clip("hand_glow", 1.6f, {engine::track_image_alpha(hand_path, {{0, 1}, {0.8f, 0.75f}, {1.6f, 1}})}));
  // The first and last keys both have alpha 1, so the loop closes without a visible step. The
  // track names the hand's own image; the gold overlays on it have images of their own.
  g.states[glow].clip->loop = true;
  an->add_transition(g, idle, glow, {trigger("hand_start")});
  // Like "reset", this is taken in any state, so a stop sent while the hand is already idle is
  // used up and cannot end a later glow.
  ts::any_state(g, idle, "hand_stop");
  return an;
}

// Builds the card with its hand, text and buttons, then the animator, which needs the finished
// objects because it addresses them by name. The root ends up inactive, so whoever shows the card
// has to activate it before sending triggers to its animator.
outcome* build_single_card(Object& canvas, functions_testing& composer) {
  Object* root = kit::stretched(canvas, "outcome");
  auto* o = root->add<outcome>();
  o->Cfunctions_testing = &composer;
  o->updateWorking = true;
  // The single card always belongs to player 1; the group cards get their own number here.
  o->user_this = 1;

  Object* box = kit::node(*root, "outcome_box", {0, -1300}, {1760, 1000});
  o->main_object = box;
  Object* card = kit::image_object(*box, "outcome_card", {0, 0}, {1760, 1000}, kit::kArt, "card");
  o->main_card = card;

  Object* tag = kit::image_object(*card, "outcome_nametag", {-560, 400}, {520, 96}, o->color_user0,
                                  "nametag");
  o->img_nametag = img(tag);
  Object* tag_text = kit::code_label(*tag, "outcome_nametag_text", {0, 0}, {480, 80}, "200|4", 40,
                                     kit::kInk);
  o->txt_nametag = tag_text->get<languageSet>();
  // The name's length is not known when the scene is built, so the font fits itself to the tag, up
  // to 44.
  tag_text->get<engine::Text>()->set_auto_size(true);
  tag_text->get<engine::Text>()->set_max_font_size(44);
  // The composer shares this label with the card, so it is the single card's name tag that it
  // names the player by, for the group cards of the same scene too.
  composer.player_name = tag_text->get<engine::Text>();

  Object* hand_holder = kit::node(*card, "outcome_hand_holder", {-560, 20}, {440, 560});
  build_hand(*hand_holder, "outcome", {0, 0}, 1, *o);
  // Found again by name because build_hand returns nothing: the name has to stay the prefix passed
  // above plus "_hand".
  Object* hand = hand_holder->child("outcome_hand");

  // The text spans -290 to 790 in x, 50 clear of the hand, whose right edge is at -340. Its bar
  // stands at 810, inside the card's edge at 880.
  TextArea a = text_area(*card, "outcome_reading", {250, 80}, {1080, 720}, 34);
  o->lng_big_text = a.label->get<languageSet>();
  o->txt_big_text = a.label->get<engine::Text>();
  o->scr_big_text = a.bar;
  o->rct_big_text_content = a.content;
  o->img_big_text = a.indicator;

  // The buttons stand in a row at the card's bottom right, each placed by its bottom-right
  // corner and drawn at 0.35, so that the classes' 0.4 and 0.45 enlarge them (outcome::awake).
  Object* buttons = kit::node(*box, "outcome_buttons", {0, -640}, {1760, 160});
  // The handlers keep a handle and not a bare pointer, so a pointer event that comes after the
  // card is gone has no dead object to call.
  engine::Handle<outcome> h = o;
  auto make = [&](const char* name, Vec2 pos, Vec2 size, const char* code, const char* icon,
                  kit::PointerFns fns) {
    Object* b = kit::icon_button(*buttons, name, size, code, icon, std::move(fns));
    // These three lines replace the default centred placement. With the pivot in the corner, a
    // button that is enlarged grows up and to the left and its right and lower edges stay put. At
    // 0.35 the exit button is 175 wide and ends at -215, while the next one starts at -300.
    b->rect().set_anchors({1, 0}, {1, 0});
    b->rect().pivot = {1, 0};
    b->rect().anchored_position = pos;
    return b;
  };
  Object* email = make("outcome_email", {-609, 72}, {790, 240}, "201|18", "icon_email",
                       {.enter = engine::call_while_alive(h, &outcome::Event_Export_Enter),
                        .exit = engine::call_while_alive(h, &outcome::Event_Export_Exit),
                        .click = engine::call_while_alive(h, &outcome::Touch_ClickExportEmail),
                        .down = engine::call_while_alive(h, &outcome::Event_Export_click)});
  Object* again = make("outcome_again", {-300, 72}, {790, 240}, "201|19", "icon_more",
                       {.enter = engine::call_while_alive(h, &outcome::Event_Again_Enter),
                        .exit = engine::call_while_alive(h, &outcome::Event_Again_Exit),
                        .click = engine::call_while_alive(h, &outcome::Touch_ClickMoreTests),
                        .down = engine::call_while_alive(h, &outcome::Event_Again_click)});
  Object* exit = make("outcome_exit", {-40, 72}, {500, 240}, "201|16", "icon_exit",
                      {.enter = engine::call_while_alive(h, &outcome::Event_Exit_Enter),
                       .exit = engine::call_while_alive(h, &outcome::Event_Exit_Exit),
                       .click = engine::call_while_alive(h, &outcome::Touch_ClickExit),
                       .down = engine::call_while_alive(h, &outcome::Event_Exit_click)});
  o->img_button_email = img(email), o->img_button_again = img(again), o->img_button_exit = img(exit);
  o->main_email_butt = email, o->main_again_butt = again, o->main_exit_butt = exit;
  // As children of the buttons the spots follow them through every move and scale: the 30 units
  // below the centre are 10.5 on the card at scale 0.35.
  o->spot_button_email = kit::node(*email, "outcome_email_spot", {0, -30}, {10, 10});
  o->spot_button_again = kit::node(*again, "outcome_again_spot", {0, -30}, {10, 10});
  o->spot_button_exit = kit::node(*exit, "outcome_exit_spot", {0, -30}, {10, 10});
  // Hangs on the root, so unlike the button spots it stays in place while the card slides.
  o->mouse_out_spot = kit::node(*root, "outcome_mouse_out", {0, -900}, {10, 10});

  // Has to come after the box, the row and the hand exist, and before the events are bound to it.
  o->canimator = card_animator(*root, *box, *buttons, *hand);
  bind_card_events(*o->canimator, *o);

  o->but_normal = kit::kButtonNormal, o->but_selected = kit::kButtonSelected,
  o->but_pressed = kit::kButtonPressed;
  o->sound_select = kit::sound(*root, "outcome_sound_select", "select");
  o->sound_ok = kit::sound(*root, "outcome_sound_ok", "ok");
  o->sound_click = kit::sound(*root, "outcome_sound_click", "click");
  o->sound_slide = kit::sound(*root, "outcome_sound_slide", "slide");
  root->set_active(false);
  return o;
}

// A simpler relative of the single card: it has no animator, no buttons and no scroll view of its
// own, since all group cards lie in one shared scroller. The caller places the card in x and
// decides when it shows; here it is centred and left active.
outcome* build_group_card(Object& content, int player, functions_testing& composer,
                          multiplayer_controller& mc) {
  const std::string n = "outcomeM" + std::to_string(player);
  Object* box = kit::node(content, n, {0, 0}, {660, 0});
  // Anchored over the full height of the content with a height delta of 0, the column follows the
  // content when that is made taller for a long reading.
  box->rect().anchor_min = {0.5f, 0};
  box->rect().anchor_max = {0.5f, 1};
  auto* o = box->add<outcome>();
  o->Cfunctions_testing = &composer;
  o->updateWorking = false;
  o->user_this = player;
  o->main_object = box;

  Object* card = kit::image_object(*box, n + "_card", {0, -24}, {660, 1100}, kit::kArt, "card");
  // Hung from the top edge by its own top edge, so a change of height moves the lower edge alone
  // and the heads of neighbouring cards stay level.
  card->rect().anchor_min = card->rect().anchor_max = {0.5f, 1};
  card->rect().pivot = {0.5f, 1};
  o->main_card = card;
  engine::Handle<multiplayer_controller> hc = &mc;
  // A click on a card goes to the controller, not to the card's outcome, because it concerns the
  // whole screen.
  kit::on_pointer(
      *card, {.click = engine::call_while_alive(hc, &multiplayer_controller::Touch_ClickBackToScoller)});

  // The head over the reading, from the card's top edge down.
  Object* head = kit::node(*card, n + "_head", {0, 0}, {660, 0});
  // The head is a zero-height line on the card's top edge. Its children hang from it with negative
  // y, so moving or scaling the head takes the name, the gender picture and the hand along.
  head->rect().anchor_min = head->rect().anchor_max = {0.5f, 1};
  head->rect().pivot = {0.5f, 1};
  o->card_head = head;
  Object* tag = kit::image_object(*head, n + "_nametag", {-40, -70}, {500, 90}, o->color_user0, "nametag");
  tag->rect().anchor_min = tag->rect().anchor_max = {0.5f, 1};
  o->img_nametag = img(tag);
  Object* tag_text = kit::code_label(*tag, n + "_nametag_text", {0, 0}, {460, 76}, kEmptyCode, 38,
                                     kit::kInk);
  o->txt_nametag = tag_text->get<languageSet>();
  Object* male = kit::image_object(*head, n + "_gender_male", {265, -70}, {80, 80},
                                   kit::kButtonNormal, "gender_male");
  Object* female = kit::image_object(*head, n + "_gender_female", {265, -70}, {80, 80},
                                     kit::kButtonNormal, "gender_female");
  // Both pictures lie on the same place right of the name tag, so one of the two has to be hidden;
  // male is the one shown at first.
  for (Object* g : {male, female}) {
    g->rect().anchor_min = g->rect().anchor_max = {0.5f, 1};
    no_hits(g);
  }
  female->set_active(false);
  o->gender_male = male, o->gender_female = female;

  Object* hand_holder = kit::node(*head, n + "_hand_holder", {0, -264}, {440, 560});
  hand_holder->rect().anchor_min = hand_holder->rect().anchor_max = {0.5f, 1};
  // At 0.58 the hand is about 255 by 325. Centred 264 below the card's top, it ends about 426
  // below it, just above the reading.
  build_hand(*hand_holder, n, {0, 0}, 0.58f, *o);

  // The reading's column: 580 wide, inside the card's rim, so that the longest word of every
  // reading keeps to one line at a phone's size.
  Object* text = kit::code_label(*card, n + "_reading", {0, -200}, {-80, -460}, kEmptyCode, 30,
                                 kit::kCream, engine::TextAlignment::top_left);
  // Spread over the card, the negative sizes become margins: 660 - 80 leaves 580 in width and 1100
  // - 460 leaves 640 in height. Shifted down by 200, the text starts 430 below the card's top and
  // ends 30 above its lower edge. When the card grows, the text grows by the same amount.
  text->rect().anchor_min = {0, 0};
  text->rect().anchor_max = {1, 1};
  o->lng_big_text = text->get<languageSet>();
  o->txt_big_text = text->get<engine::Text>();
  return o;
}

// ---------------------------------------------------------------------------------------
// Group results

multiplayer_controller* build_group_results(Object& canvas, functions_testing& composer) {
  // The cards' scroller lies below the results screen's panel.
  Object* scroller = kit::stretched(canvas, "multiplayer_scroller");
  // The backdrop is made by the kit and then given its own picture.
  kit::backdrop(*scroller, "multi_back", kit::kArt)->get<engine::Image>()->sprite = "bg_tests";
  // The cards' view and its bars, ending where the button panel begins (end_above, below).
  Object* frame = kit::stretched(*scroller, "multi_frame");
  Object* view_obj = kit::node(*frame, "multi_view", {0, 0}, {1920, 0});
  view_obj->rect().set_anchors({0.5f, 0}, {0.5f, 1});
  auto* view = view_obj->add<engine::ScrollView>();
  // The content can be wider than the view as well as taller, so sideways scrolling has to be
  // switched on besides the vertical one.
  view->horizontal = true;
  Object* content = view_obj->add_child("multi_content");
  // Centred in x and hung from the top in y. The starting size takes two cards of 660 side by side
  // with 30 to spare; the controller holds the content and can resize it for more.
  content->rect().anchor_min = content->rect().anchor_max = {0.5f, 1};
  content->rect().pivot = {0.5f, 1};
  content->rect().size_delta = {1350, 1100};
  view->content = content;
  auto* vbar = kit::scrollbar(*frame, "big_scrollbar", {940, 0}, {16, -80}, *view);
  // The height of -80 given above makes sense only with these stretched anchors, where it means 80
  // less than the frame. Being tied to the frame, the bar gets shorter when the frame does.
  vbar->object()->rect().set_anchors({0.5f, 0}, {0.5f, 1});
  engine::Scrollbar* hbar = kit::scrollbar(*frame, "multi_hbar", {0, 10}, {1800, 16}, *view, true);
  // Starts the row of cards at its left end.
  hbar->value = 0;
  hbar->object()->rect().set_anchors({0.5f, 0}, {0.5f, 0});
  auto* scroll_anim = ts::slide_animator(*scroller, {0, -1300}, 0.45f);

  Object* root = kit::stretched(canvas, "multiplayer_controller");
  auto* mc = root->add<multiplayer_controller>();
  mc->multiplayer_scroller = scroll_anim;
  mc->scroll_content = content;
  // Both fields refer to the one vertical bar. The horizontal bar is not handed to the controller;
  // the scroll view drives it.
  mc->big_scrollbar = vbar;
  mc->multi_scrollbar = vbar;
  // The controller has to exist before the cards, since each card's click handler is bound to it.
  // The cards hang in the content, while the controller lives on a separate root.
  mc->CoutcomeM1 = build_group_card(*content, 1, composer, *mc);
  mc->CoutcomeM2 = build_group_card(*content, 2, composer, *mc);
  mc->CoutcomeM3 = build_group_card(*content, 3, composer, *mc);
  mc->CoutcomeM4 = build_group_card(*content, 4, composer, *mc);
  mc->CoutcomeM5 = build_group_card(*content, 5, composer, *mc);
  // All five start hidden, as the number of players is not known when the scene is built.
  for (auto* c : {&mc->CoutcomeM1, &mc->CoutcomeM2, &mc->CoutcomeM3, &mc->CoutcomeM4, &mc->CoutcomeM5})
    (*c)->object()->set_active(false);

  // The button panel: away below the screen, peeking, fully in; the cards' view ends above it.
  Object* panel = kit::image_object(*root, "multi_panel", {0, -900}, {1000, 450}, kit::kArt, "card");
  mc->card_box = panel;
  // Ties the view's lower end to the panel, so that cards are not covered while the panel peeks or
  // stands in the screen. It needs both ends set, and the panel did not exist when the frame was
  // made.
  auto* keep = frame->add<ts::end_above>();
  keep->cover = panel;
  keep->view = view;
  Object* msg = kit::code_label(*panel, "multi_message", {0, 90}, {920, 160}, "201|24", 36);
  mc->text_message = msg->get<engine::Text>();
  mc->lng_message = msg->get<languageSet>();
  // Used by the panel's handlers in the same way as on the single card.
  engine::Handle<multiplayer_controller> h = mc;
  // Drawn at 0.35, so that the classes' 0.4 and 0.45 enlarge them (multiplayer_controller).
  Object* email = kit::icon_button(
      *panel, "multi_email", {560, 240}, "201|18", "icon_email",
      {.enter = engine::call_while_alive(h, &multiplayer_controller::Event_Export_Enter),
       .exit = engine::call_while_alive(h, &multiplayer_controller::Event_Export_Exit),
       .click = engine::call_while_alive(h, &multiplayer_controller::Touch_ClickExportEmail),
       .down = engine::call_while_alive(h, &multiplayer_controller::Event_Export_click)});
  email->rect().anchored_position = {-60, -113};
  Object* exit = kit::icon_button(
      *panel, "multi_exit", {560, 240}, "201|16", "icon_exit",
      {.enter = engine::call_while_alive(h, &multiplayer_controller::Event_Leave_Enter),
       .exit = engine::call_while_alive(h, &multiplayer_controller::Event_Leave_Exit),
       .click = engine::call_while_alive(h, &multiplayer_controller::Touch_ClickExit),
       .down = engine::call_while_alive(h, &multiplayer_controller::Event_Leave_click)});
  exit->rect().anchored_position = {150, -113};
  mc->rct_email = email, mc->rct_exit = exit;
  mc->img_email = img(email), mc->img_exit = img(exit);
  Object* arrow = kit::button(
      *panel, "multi_arrow", {0, 260}, {110, 70}, "", 0,
      {.click = engine::call_while_alive(h, &multiplayer_controller::Touch_ClickArrow)}, "button_round");
  // The icon covers the middle of the arrow button, so it must let hits through to it.
  no_hits(kit::image_object(*arrow, "multi_arrow_icon", {0, 0}, {44, 44}, kit::kInk, "icon_up"));

  // Panel states tagged "out", "playing" (peeking) and "in".
  using engine::AnimEvent;
  // On the root, with the panel as a direct child, so the track path is simply the panel's name.
  auto* an = root->add<engine::Animator>();
  auto& l = an->add_layer();
  const std::string p = panel->name();
  auto y = [&](float a, float b, float d) {
    return std::vector<engine::AnimTrack>{engine::track_pos_y(p, {{0, a}, {d, b}})};
  };
  // Out: the arrow on top of the panel is below the screen's edge too. Peeking, the arrow and
  // the panel's top edge show, its message and buttons still below the screen.
  const float out_y = -900, peek_y = -740, in_y = -300;
  // The panel is 450 high and the arrow on it reaches 295 above its centre. Out, the arrow's top
  // is at -605. Peeking, the panel's top edge is at -515 and the message's top at -570. Fully in,
  // the panel spans -525 to -75.
  int out = an->add_state(l, "out", clip("out", 0, y(out_y, out_y, 0)), "out");
  int peek = an->add_state(
      l, "peek", clip("peek", 0.3f, y(out_y, peek_y, 0.3f), {AnimEvent{0, "PlaySlide"}}), "playing");
  // The moving states carry the tag of where they are heading, so code that asks for the tag sees
  // "in" or "out" from the start of the movement and does not ask for it twice.
  int coming = an->add_state(
      l, "comein", clip("comein", 0.35f, y(peek_y, in_y, 0.35f), {AnimEvent{0, "PlaySlide"}}), "in");
  // JustCameOut is raised on entering the resting state, so it comes once the slide is over and
  // not if the panel is sent away halfway.
  int in = an->add_state(l, "in", clip("in", 0, y(in_y, in_y, 0), {AnimEvent{0, "JustCameOut"}}), "in");
  int leaving = an->add_state(
      l, "leave", clip("leave", 0.3f, y(in_y, out_y, 0.3f), {AnimEvent{0, "PlaySlide"}}), "out");
  // The same height as "out", kept as a separate state because entering it raises JustReturned.
  // The panel starts in "out", so the first showing of the screen does not report a return.
  int away = an->add_state(
      l, "away", clip("away", 0, y(out_y, out_y, 0), {AnimEvent{0, "JustReturned"}}), "out");
  // Asked to come in as it would peek (the end of the scroll range reached in the same frame),
  // the panel comes in.
  an->add_transition(l, out, coming, {trigger("comein")});
  an->add_transition(l, out, peek, {trigger("playin")});
  an->add_transition(l, peek, coming, {trigger("comein")});
  an->add_transition(l, peek, leaving, {trigger("leave")});
  an->add_transition(l, coming, in, {}, true);
  an->add_transition(l, coming, leaving, {trigger("leave")});
  an->add_transition(l, in, leaving, {trigger("leave")});
  // A panel on its way out can be called back without waiting for the end of the slide. "playin"
  // is not taken here, so a peek asked for during the slide is dropped by the sink layer.
  an->add_transition(l, leaving, coming, {trigger("comein")});
  an->add_transition(l, leaving, away, {}, true);
  an->add_transition(l, away, coming, {trigger("comein")});
  an->add_transition(l, away, peek, {trigger("playin")});
  l.default_state = out;
  // Uses up triggers that the panel's state has no transition for. A "leave" sent while the panel
  // is out, for example, would otherwise stay set and send the panel away as soon as it next came
  // in.
  sink_layer(*an, {"playin", "comein", "leave"});
  mc->canimator = an;
  an->bind_event("PlaySlide", mc, &multiplayer_controller::PlaySlide);
  an->bind_event("JustCameOut", mc, &multiplayer_controller::JustCameOut);
  an->bind_event("JustReturned", mc, &multiplayer_controller::JustReturned);

  mc->clr_normal = kit::kButtonNormal, mc->clr_selected = kit::kButtonSelected,
  mc->clr_pressed = kit::kButtonPressed;
  mc->sound_select = kit::sound(*root, "multi_sound_select", "select");
  mc->sound_ok = kit::sound(*root, "multi_sound_ok", "ok");
  mc->sound_slide = kit::sound(*root, "multi_sound_slide", "slide");
  mc->sound_click = kit::sound(*root, "multi_sound_click", "click");
  // The scroller and the controller's root are siblings on the canvas, so hiding one does not hide
  // the other; both have to be switched on to show the screen.
  scroller->set_active(false);
  root->set_active(false);
  return mc;
}

// ---------------------------------------------------------------------------------------
// Hand-over card

multiplayer* build_handover(Object& canvas) {
  // Builds the card that passes the turn to the next player. It needs no composer, since it asks
  // for a name and a gender and shows no reading.
  Object* root = kit::stretched(canvas, "multiplayer");
  auto* m = root->add<multiplayer>();
  m->Canvas = &canvas;
  kit::backdrop(*root, "multi_dim", kit::kDim);
  Object* card = kit::image_object(*root, "multi_card", {0, 0}, {1200, 860}, kit::kArt, "card");
  // The player's coloured rim lies over the card's own edge.
  Object* frame = kit::image_object(*card, "multi_frame", {0, 0}, {1216, 876}, m->color_user0, "frame");
  no_hits(frame);
  m->img_frame = img(frame);
  // Pointers to the handle fields let one loop fill the five separately named members. Fields and
  // colours are matched by index, so both lists must stay in player order.
  engine::Handle<Object>* tabs[5] = {&m->tab0, &m->tab1, &m->tab2, &m->tab3, &m->tab4};
  const engine::Color colors[5] = {m->color_user0, m->color_user1, m->color_user2, m->color_user3,
                                   m->color_user4};
  for (int i = 0; i < 5; ++i) {
    // The tabs are 200 wide and stand 220 apart, from -440 to 440, which leaves 20 between them.
    // With their centre at 470 their lower edge is at 430, exactly on the card's top edge. Tab i
    // belongs to player i + 1.
    Object* t = kit::image_object(*card, "multi_tab" + std::to_string(i), {-440.f + 220 * i, 470},
                                  {200, 80}, colors[i], "tab_selected");
    // The tab names the player by the default name, which shrinks to keep to one line.
    Object* name = kit::code_label(*t, "multi_tab_text" + std::to_string(i), {0, 0}, {180, 60},
                                   readings::default_player_code(i + 1), 30, kit::kInk);
    kit::shrink_to_fit(*name->get<engine::Text>(), 18);
    *tabs[i] = t;
  }

  // The warning is drawn at 0.45 (font 88 reads as 40), so that the classes' fonts 90 and 95
  // enlarge it a little within the card's width.
  constexpr float kWarnScale = 0.45f;
  // The holder keeps the plain size while the text inside is scaled, so moving or hiding the
  // warning through the holder does not disturb the text's scale.
  Object* warn = kit::node(*card, "cvg_top_message", {0, 350}, {1100, 80});
  Object* warn_text = kit::code_label(
      *warn, "top_message", {0, 0}, {1100 / kWarnScale, 80 / kWarnScale}, "204|7", 88, kit::kRedLight);
  // The box was divided by the same factor, about 2444 by 178, so after scaling it fills the
  // holder's 1100 by 80 again.
  warn_text->rect().scale = {kWarnScale, kWarnScale, 1};
  m->cvg_top_message = warn;
  m->top_message_code = warn_text->get<languageSet>();
  m->top_message = warn_text->get<engine::Text>();

  // The name field, the gender button and the leave button stand in one row, left to right,
  // as left and right move over them (the larger size classes stack them, multiplayer::awake).
  engine::Handle<multiplayer> h = m;
  // The row from left to right: the field ends at -10, the marks take 5 to 75, the gender button
  // 105 to 285 and the leave button 300 to 540, inside the card's edge at 600.
  Object* field_rect = kit::node(*card, "multi_input_rect", {-280, 200}, {540, 104});
  m->input_rect = field_rect;
  Object* field = kit::image_object(*field_rect, "input_multiname", {0, 0}, {540, 104},
                                    kit::kButtonNormal, "input_field");
  // The picture fills the outer rectangle, so resizing input_rect resizes the field, its hit area
  // included.
  field->rect().stretch();
  auto* input = field->add<engine::InputField>();
  input->character_limit = readings::kLongestName;
  Object* field_text = kit::text_object(*field, "input_multiname_text", {0, 0}, {500, 90}, "", 44,
                                        m->clr_normal);
  input->text_label = field_text->get<engine::Text>();
  // While the field is empty the player's default name shows in its place, greyed.
  input->placeholder = kit::text_object(*field, "input_multiname_placeholder", {0, 0}, {500, 90},
                                        "", 44, kit::kButtonDeactivated)
                           ->get<engine::Text>();
  m->input_name = input;
  m->img_input = img(field);
  m->img_input_text = field_text->get<engine::Text>();
  kit::on_pointer(*field, {.enter = engine::call_while_alive(h, &multiplayer::Event_Name_Enter),
                           .exit = engine::call_while_alive(h, &multiplayer::Event_Name_Exit)});
  // The two marks share one place just right of the field, so they are meant to be seen one at a
  // time.
  m->input_no = kit::image_object(*card, "multi_input_no", {40, 200}, {70, 70}, kit::kRed, "icon_close");
  m->input_yes = kit::image_object(*card, "multi_input_yes", {40, 200}, {70, 70}, kit::kGold, "icon_ok");

  // The gender icons grow to 1.9 about the button's centre: the prompt keeps below them.
  Object* gender = kit::button(*card, "multi_gender", {195, 200}, {180, 120}, "", 0,
                               {.enter = engine::call_while_alive(h, &multiplayer::Event_Gender_Enter),
                                .exit = engine::call_while_alive(h, &multiplayer::Event_Gender_Exit),
                                .click = engine::call_while_alive(h, &multiplayer::Touch_ClickGender),
                                .down = engine::call_while_alive(h, &multiplayer::Event_Gender_click)},
                               "button_round");
  // The button's picture becomes invisible but stays a pointer target, so the whole 180 by 120
  // area reacts while only the icons are seen.
  img(gender)->color = kit::kClear;
  Object* male = kit::image_object(*gender, "multi_gender_male", {0, 0}, {100, 100},
                                   m->color_man_normal, "gender_male");
  Object* female = kit::image_object(*gender, "multi_gender_female", {0, 0}, {100, 100},
                                     m->color_woman_normal, "gender_female");
  // The icons lie on the button and would otherwise take its enter and click events.
  no_hits(male), no_hits(female);
  female->set_active(false);
  m->gender_male = img(male), m->gender_female = img(female);
  engine::Text* prompt =
      kit::code_label(*gender, "multi_gender_prompt", {0, -105}, {340, 70}, "204|39", 28)->get<engine::Text>();
  kit::shrink_to_fit(*prompt, 16);

  // Each string names both the object and its sprite. The list must keep the order of
  // device_fields below, or a device's picture would be stored under another device's field.
  const char* devices[8] = {"controller_ps4",     "controller_xbox",     "controller_switch",
                            "controller_appletv", "controller_googletv", "controller_mouse",
                            "controller_phone",   "controller_tablet"};
  engine::Handle<Object>* device_fields[8] = {
      &m->controller_ps4,      &m->controller_xbox,  &m->controller_switch, &m->controller_appletv,
      &m->controller_googletv, &m->controller_mouse, &m->controller_phone,  &m->controller_tablet};
  for (int i = 0; i < 8; ++i) {
    // All eight lie on the same place and start hidden, so one can be shown without moving
    // anything.
    Object* d = kit::image_object(*card, devices[i], {-380, -110}, {260, 260}, kit::kButtonNormal,
                                  devices[i]);
    no_hits(d);
    d->set_active(false);
    *device_fields[i] = d;
  }
  Object* sentence = kit::code_label(*card, "center_message", {140, -110}, {700, 240}, kEmptyCode, 40);
  m->center_message_code = sentence->get<languageSet>();
  m->center_message = sentence->get<engine::Text>();

  // Scaled 1.7 and 1.9 in the larger size classes: small enough to stay inside the card.
  Object* leave = kit::button(*card, "multi_leave", {420, 200}, {240, 76}, "201|20", 34,
                              {.enter = engine::call_while_alive(h, &multiplayer::Event_Leave_Enter),
                               .exit = engine::call_while_alive(h, &multiplayer::Event_Leave_Exit),
                               .click = engine::call_while_alive(h, &multiplayer::Touch_ClickExit),
                               .down = engine::call_while_alive(h, &multiplayer::Event_Leave_click)},
                              "button");
  m->exit = img(leave);

  // The two event names passed here must be spelled as in the bindings below: that is how the card
  // learns that its slide has ended.
  m->tanimator = ts::slide_animator(*card, {0, -1300}, 0.45f, {}, "FinishComing", "FinishLeaving");
  m->tanimator->bind_event("FinishComing", m, &multiplayer::FinishComing);
  m->tanimator->bind_event("FinishLeaving", m, &multiplayer::FinishLeaving);
  m->tanimator->bind_event("PlaySlide", m, &multiplayer::PlaySlide);

  m->sound_select = kit::sound(*root, "multi_hand_sound_select", "select");
  m->sound_ok = kit::sound(*root, "multi_hand_sound_ok", "ok");
  m->sound_click = kit::sound(*root, "multi_hand_sound_click", "click");
  m->sound_slide = kit::sound(*root, "multi_hand_sound_slide", "slide");
  m->sound_wrong = kit::sound(*root, "multi_hand_sound_wrong", "wrong");
  m->sound_rechnormal = kit::sound(*root, "multi_hand_sound_rechnormal", "rechnormal");
  root->set_active(false);
  return m;
}

// The composer of a scene, with the label it names the player by.
functions_testing* build_composer(Object& canvas) {
  // Placed far below the canvas centre because it has nothing to show; it stays active. Callers
  // must still give it a player_name label before it composes anything.
  Object* o = kit::node(canvas, "functions_testing", {0, -2000}, {10, 10});
  return o->add<functions_testing>();
}

}  // namespace

// The composer comes first because the single card and the five group cards take it by reference
// and share it. The single card then gives it its name label, which the group cards do not do. The
// returned screens are not kept, since the objects hang on the canvas.
void build_reading_screens(Object& canvas) {
  functions_testing* composer = build_composer(canvas);
  build_single_card(canvas, *composer);
  build_handover(canvas);
  build_group_results(canvas, *composer);
}

// ---------------------------------------------------------------------------------------
// Results panel

void build_results_panel(Object& canvas) {
  // This scene has its own composer. The panel has no name tag, so a hidden text serves as the
  // label the composer needs.
  functions_testing* composer = build_composer(canvas);
  Object* name = kit::text_object(*composer->object(), "results_player_name", {0, 0}, {10, 10}, "");
  name->set_active(false);
  composer->player_name = name->get<engine::Text>();

  Object* root = kit::stretched(canvas, "hand_outcome");
  auto* r = root->add<hand_outcome>();
  r->Cfunctions_testing = composer;
  kit::backdrop(*root, "results_dim", kit::kDim);
  Object* card = kit::image_object(*root, "results_card", {0, 0}, {1800, 1000}, kit::kArt, "card");
  engine::Handle<hand_outcome> h = r;

  Object* hand = kit::image_object(*card, "results_hand", {-520, 0}, {560, 720}, kit::kButtonNormal,
                                   "reading_hand");
  no_hits(hand);
  // Spots 1-6 on the palm lines, 7 beside the hand (the fingers as a whole), 8-12 at the
  // tips of thumb, index, middle, ring and little finger, 13-15 the extras at the wrist.
  // The tips' spots stand 91 apart, so that at the hand's 1.5 of a phone each takes a finger.
  const Vec2 spots[15] = {{20, -42},  {112, -84},  {96, -188},   {0, -240},  {-35, -145},
                          {-88, -52}, {-245, 60},  {258, 40},    {131, 238}, {40, 272},
                          {-51, 245}, {-128, 172}, {-120, -330}, {0, -330},  {120, -330}};
  // Spots are numbered from 1 in names, labels and handler arguments, but stored from 0: spot 15
  // is im_no[14]. The number is bound into each handler, so one set of methods serves all fifteen.
  for (int i = 0; i < 15; ++i) {
    const int n = i + 1;
    Object* s = kit::button(
        *hand, "results_spot" + std::to_string(n), spots[i], {70, 70}, "", 0,
        {.enter = engine::call_while_alive(h, &hand_outcome::Event_Number_Enter, n),
         .exit = engine::call_while_alive(h, &hand_outcome::Event_Number_Exit, n),
         .click = engine::call_while_alive(h, &hand_outcome::Touch_ClickButtonNo, n),
         .down = engine::call_while_alive(h, &hand_outcome::Event_Number_click, n)},
        r->button_off);
    kit::text_object(*s, "results_spot_no" + std::to_string(n), {0, 0}, {70, 70}, std::to_string(n),
                     28, kit::kInk);
    r->im_no[i] = img(s);
    // A child of the spot, 20 below its centre, so it keeps its place on the spot when the hand or
    // the spot is scaled.
    r->spot_no[i] = kit::node(*s, "results_spot_cursor" + std::to_string(n), {0, -20}, {10, 10});
  }
  Object* back = kit::image_object(*hand, "results_back", {0, 0}, {96, 96}, kit::kGold, "answer_mark");
  // At 96 units the mark is larger than a spot's 70, so as a pointer target it would block the
  // spot it lies on.
  no_hits(back);
  back->set_active(false);
  r->back_button = back;

  Object* text_group = kit::node(*card, "results_text_group", {300, 100}, {1100, 680});
  // The text, its bar and its indicator all hang in this group, so one alpha value fades them
  // together while the card and the hand stay visible.
  r->canvas_text = text_group->add<engine::CanvasGroup>();
  TextArea a = text_area(*text_group, "results_reading", {0, 0}, {1060, 660}, 34);
  r->lng_big_text = a.label->get<languageSet>();
  r->txt_big_text = a.label->get<engine::Text>();
  // A second reference to the same Text, not another label.
  r->scroller_intext = r->txt_big_text;
  r->scr_big_text = a.bar;
  r->rct_big_text_content = a.content;
  r->img_big_text = a.indicator;

  // The buttons under the text, placed from the card's bottom edge and drawn at 0.35, so that
  // the classes' 0.4 and 0.45 enlarge them (hand_outcome::awake).
  auto bottom = [](Object* b, Vec2 pos) {
    // Measured from the middle of the card's lower edge, so the buttons keep their distance to it
    // if the card's height changes. At 0.35 both are 210 wide: the first spans -145 to 65, the
    // second 125 to 335.
    b->rect().set_anchors({0.5f, 0}, {0.5f, 0});
    b->rect().anchored_position = pos;
    return b;
  };
  Object* email = bottom(
      kit::icon_button(*card, "results_email", {600, 240}, "201|18", "icon_email",
                       {.enter = engine::call_while_alive(h, &hand_outcome::Event_Export_Enter),
                        .exit = engine::call_while_alive(h, &hand_outcome::Event_Export_Exit),
                        .click = engine::call_while_alive(h, &hand_outcome::Touch_ClickExportEmail),
                        .down = engine::call_while_alive(h, &hand_outcome::Event_Export_click)}),
      {-40, 180});
  Object* exit = bottom(
      kit::icon_button(*card, "results_exit", {600, 240}, "201|16", "icon_exit",
                       {.enter = engine::call_while_alive(h, &hand_outcome::Event_Exit_Enter),
                        .exit = engine::call_while_alive(h, &hand_outcome::Event_Exit_Exit),
                        .click = engine::call_while_alive(h, &hand_outcome::Touch_ClickExit),
                        .down = engine::call_while_alive(h, &hand_outcome::Event_Exit_click)}),
      {230, 180});
  r->img_button_email = img(email), r->img_button_exit = img(exit);
  r->main_email_butt = email, r->main_exit_butt = exit;
  r->spot_button_email = kit::node(*email, "results_email_spot", {0, -30}, {10, 10});
  r->spot_button_exit = kit::node(*exit, "results_exit_spot", {0, -30}, {10, 10});

  // Nineteen names in all: three for the hand and "no0" to "no15". There is one number more than
  // there are spots, so "no0" belongs to none of them.
  std::vector<std::string> marks = {"hand_open", "hand_moving", "hand_close"};
  for (int n = 0; n <= 15; ++n) marks.push_back("no" + std::to_string(n));
  auto* an = ts::slide_animator(*card, {0, -1300}, 0.5f, marks, "FinishComingIn", "FinishLeave");
  // Half of the 0.5 slide time passed above; if that time changes, these two have to follow.
  // "comein" and "leave" must match the state names made by slide_animator, since add_event
  // ignores a name it does not find.
  add_event(*an, "comein", 0.25f, "MiddleComingIn");
  add_event(*an, "leave", 0.25f, "MiddleLeave");
  an->bind_event("MiddleComingIn", r, &hand_outcome::MiddleComingIn);
  an->bind_event("FinishComingIn", r, &hand_outcome::FinishComingIn);
  an->bind_event("MiddleLeave", r, &hand_outcome::MiddleLeave);
  an->bind_event("FinishLeave", r, &hand_outcome::FinishLeave);
  an->bind_event("PlaySlide", r, &hand_outcome::PlaySlide);
  r->CAnimator = an;

  r->button_on = "done_spot";
  r->button_off = "button_round";
  // The spots were created before button_off was set here, so each gets its sprite again now. This
  // loop has to stay below the assignment.
  for (auto& s : r->im_no) s->sprite = r->button_off;
  r->but_normal = kit::kButtonNormal, r->but_selected = kit::kButtonSelected,
  r->but_pressed = kit::kButtonPressed;
  r->sound_select = kit::sound(*root, "results_sound_select", "select");
  r->sound_ok = kit::sound(*root, "results_sound_ok", "ok");
  r->sound_click = kit::sound(*root, "results_sound_click", "click");
  r->sound_slide = kit::sound(*root, "results_sound_slide", "slide");
  // Hidden last, once all references are set; the panel has to be activated before it can slide
  // in.
  root->set_active(false);
}

}  // namespace vellmira::scenes
