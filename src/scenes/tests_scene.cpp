// Scene "tests": "Game" with the language tables and the test list, the canvas with the
// background, the test list's hand panel, button column and side menu, the question screen,
// the reading screens, the help card and the cursor trails, and the wipe.
#include "src/scenes/tests_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/fx/fx.h"
#include "engine/ui/layout.h"
#include "src/readings/functions_testing.h"
#include "src/readings/multiplayer.h"
#include "src/readings/multiplayer_controller.h"
#include "src/readings/outcome.h"
#include "src/core/ads.h"
#include "src/scenes/ads_templates.h"
#include "src/scenes/builders.h"
#include "src/scenes/game_object.h"
#include "src/scenes/kit.h"
#include "src/scenes/tests_parts.h"
#include "src/scenes/wipe_object.h"
#include "src/tests/app_1_tests.h"
#include "src/tests/app_2_testing.h"
#include "src/tests/info_box.h"

namespace vellmira::scenes {

using engine::clip;
using engine::Object;
using engine::trigger;
using engine::Vec2;

namespace tests_scene {

// ---------------------------------------------------------------------------------------
// Animation helpers

namespace {
// The top, in canvas units, of the pictures of o and of its active children; -inf for none.
float drawn_top(const Object& o) {
  // Minus infinity loses against any real height, so an object that draws nothing, with no drawing
  // children, never raises the result. end_above::update then clamps it to a lift of 0.
  float top = -std::numeric_limits<float>::infinity();
  // A disabled picture is skipped, but the children below still count. All four corners are
  // compared, so a turned or mirrored picture gives its true highest point.
  if (auto* img = o.get<engine::Image>(); img && img->enabled)
    for (engine::Vec2 c : engine::ui::canvas_corners(o)) top = std::max(top, c.y);
  // An inactive child drops out with everything under it. The object passed in is not tested
  // itself, so the caller has to check that it is active, as end_above::update does with
  // active_in_hierarchy.
  for (auto& ch : o.children())
    if (ch->active_self()) top = std::max(top, drawn_top(*ch));
  return top;
}
}  // namespace

// The measuring is done on the parent, not on this object's own rect: the lift changes the own
// rect, and measuring that would feed each result into the next frame.
void end_above::update() {
  Object* parent = object()->parent();
  // Without a cover or a parent the frame keeps the lift it had last; it is not put back.
  if (!cover || !parent) return;
  const auto c = engine::ui::canvas_corners(*parent);
  // Minimum and maximum over all corners make the result independent of the order in which
  // canvas_corners lists them.
  const float bottom = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
  const float height = std::max({c[0].y, c[1].y, c[2].y, c[3].y}) - bottom;
  // A hidden cover counts as ending at the parent's bottom edge, which gives a lift of 0 and the
  // frame its full height back. The clamp below also limits a cover taller than the parent to the
  // parent's height.
  const float top = cover->active_in_hierarchy() ? drawn_top(*cover) : bottom;
  const float lift = std::clamp(top - bottom, 0.f, height);
  // Changes under half a unit are ignored, so the rect is not rewritten and the scroll value not
  // set again on every frame. lift_ starts at 0, which matches a frame not yet lifted.
  if (std::fabs(lift - lift_) < 0.5f) return;
  lift_ = lift;
  // The scroll value has to be read before the rect changes and written back after it, since a new
  // viewport height alters what the value refers to. The 1 is never written anywhere when there is
  // no view.
  const float value = view ? view->vertical_value() : 1;
  engine::Rect& r = object()->rect();
  // Half the lift as offset and the whole lift off the height keep the top edge still. With a lift
  // of 140 the centre rises by 70 and the height shrinks by 140, so the top moves by 70 - 70 = 0
  // and the bottom rises by 70 + 70 = 140.
  r.anchored_position.y = lift / 2;
  r.size_delta.y = -lift;
  if (view) view->set_vertical_value(value);
}

void any_state(engine::AnimLayer& layer, int to, const std::string& trigger_name) {
  engine::AnimTransition t;
  // -1 stands for "any state" here, while `to` is an index as returned by add_state on the same
  // layer.
  t.from = -1;
  t.to = to;
  t.conditions = {trigger(trigger_name)};
  t.can_self = true;
  layer.transitions.push_back(t);
}

// Call this only when the object has its final place and anchors: the place is read once, and the
// clips then write fixed x and y positions. A later move of the rect would be overwritten by the
// tracks.
engine::Animator* slide_animator(Object& o, Vec2 offset, float seconds,
                                 const std::vector<std::string>& plain_triggers,
                                 const std::string& in_event, const std::string& out_event) {
  using engine::AnimEvent;
  auto* an = o.add<engine::Animator>();
  const Vec2 home = o.rect().anchored_position, away = home + offset;
  auto& l = an->add_layer();
  // Gives one x and one y track running from a to b in d seconds. The resting clips pass the same
  // point twice with d = 0, so both keys at time 0 agree and the clip simply holds that point.
  auto at = [&](Vec2 a, Vec2 b, float d) {
    return std::vector<engine::AnimTrack>{engine::track_pos_x("", {{0, a.x}, {d, b.x}}),
                                          engine::track_pos_y("", {{0, a.y}, {d, b.y}})};
  };
  // A panel whose controller hears its ends also plays the slide sound.
  std::vector<AnimEvent> in_events, out_events;
  // The start event sits at 0 and the end event at the clip's full length, so a slide that is
  // broken off does not reach its end event. Without an event name the clip carries no events at
  // all, "PlaySlide" included; the panels of the test list are made that way.
  if (!in_event.empty()) in_events = {AnimEvent{0, "PlaySlide"}, AnimEvent{seconds, in_event}};
  if (!out_event.empty()) out_events = {AnimEvent{0, "PlaySlide"}, AnimEvent{seconds, out_event}};
  int out = an->add_state(l, "out", clip("out", 0, at(away, away, 0)));
  int coming = an->add_state(l, "comein", clip("comein", seconds, at(away, home, seconds), in_events));
  int in = an->add_state(l, "in", clip("in", 0, at(home, home, 0)));
  int leaving = an->add_state(l, "leave", clip("leave", seconds, at(home, away, seconds), out_events));
  // The two directions can interrupt each other: "comein" is taken from "out" and from a running
  // "leave", and "leave" from "in" and from a running "comein". The two transitions without a
  // trigger move on to the resting state when the slide's clip has ended.
  an->add_transition(l, out, coming, {trigger("comein")});
  an->add_transition(l, leaving, coming, {trigger("comein")});
  an->add_transition(l, coming, in, {}, true);
  an->add_transition(l, in, leaving, {trigger("leave")});
  an->add_transition(l, coming, leaving, {trigger("leave")});
  an->add_transition(l, leaving, out, {}, true);
  // The object therefore starts off its place, although its builder put it at home, and stays
  // there until "comein" is triggered.
  l.default_state = out;
  // The extra layer has one state without a clip, which each of these triggers re-enters. They are
  // used up there without touching the slide on the first layer.
  if (!plain_triggers.empty()) {
    auto& extra = an->add_layer("Marks");
    int idle = an->add_state(extra, "idle");
    for (auto& t : plain_triggers) any_state(extra, idle, t);
  }
  return an;
}

// ---------------------------------------------------------------------------------------
// Test list

namespace {

// Help buttons on the hand picture (560 x 720, centre origin) per page: where the button
// sits, beside the hand, and the point of the hand part its cable leads to. Neighbours stand
// far enough apart that on a phone each takes a finger's 7 mm.
struct HelpPlace {
  Vec2 button, target;
};
// Buttons and targets are given as seen on the turned hand. Only the pictures go through mirror(),
// while cables and buttons are placed unmirrored, so these x values must not be negated.
constexpr HelpPlace kHelpA[6] = {{{249, -110}, {136, -69}},    {{256, -262}, {126, -162}},
                                 {{-171, -173}, {-118, -152}}, {{-219, 46}, {-47, -23}},
                                 {{-210, 186}, {17, -23}},     {{245, 130}, {90, -36}}};
constexpr HelpPlace kHelpB[6] = {{{269, -182}, {152, -170}}, {{-189, -260}, {-169, -185}},
                                 {{-257, -11}, {-152, 60}},  {{-161, 300}, {-65, 206}},
                                 {{210, -40}, {66, 40}},     {{180, 190}, {131, 113}}};
constexpr HelpPlace kHelpC[3] = {{{36, -304}, {57, -237}},
                                 {{250, -250}, {152, -205}},
                                 {{252, 59}, {131, -36}}};
// Five pictures serve the six entries of page B: entry 1 has none, and entry k from 2 on uses
// index k - 2.
const char* kFingerSprites[5] = {"reading_mark1", "reading_mark2", "reading_mark3", "reading_mark4",
                                 "reading_mark5"};

// The hand is shown as a left hand, thumb on the left (the drawings have it on the right), so
// that the pages' key graphs read as the hand shows: a picture of the hand is turned over
// about its rect's centre.
void mirror(Object& picture) { picture.rect().scale = {-1, 1, 1}; }

// Borrowed pointers to one page's arrays, used during the page_group call and not kept, so they
// may point at locals. The callers fill the struct by position, which makes the order of the
// fields matter.
struct PageRefs {
  std::array<engine::Handle<engine::Image>, 6>* img;
  std::array<engine::Handle<engine::Image>, 6>* info;
  std::array<engine::Handle<Object>, 6>* spot;
  std::array<engine::Handle<Object>, 6>* info_spot;
  std::array<engine::Handle<engine::Text>, 6>* text;
  std::array<engine::Handle<engine::Image>, 6>* cable;
};

// A help button with its cursor spot and cable, bound to the test list's handlers.
void help_button(Object& parent, const std::string& letter, int k, HelpPlace place,
                 app_1_tests& list, engine::Handle<engine::Image>& img, engine::Handle<Object>& spot,
                 engine::Handle<engine::Image>& cable, const std::string& cable_name) {
  engine::Handle<app_1_tests> h = &list;
  // The help buttons report 11 to 16. All three pages use the same numbers, so the number alone
  // does not tell which page the button is on.
  const int which = 10 + k;
  const Vec2 pos = place.button, d = place.target - place.button;
  // The cable runs from the button's centre (hidden under it) to the hand part.
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  // The cable is made before the button so that the button covers its near end. For the first
  // place of page A, d is (-113, 41): the strip is about 120 long and centred halfway at (192.5,
  // -89.5).
  Object* c = kit::image_object(parent, cable_name, pos + d * 0.5f, {length, 6}, kit::kButtonNormal, "solid");
  // atan2 keeps the quadrant, so cables to the left work as well: (-113, 41) gives about 160
  // degrees, where a plain atan of y / x would give -20.
  c->rect().rotation = std::atan2(d.y, d.x) * 180.f / 3.14159265f;
  // The strip may cross other controls, so it must not take the pointer from them.
  c->get<engine::Image>()->raycast_target = false;
  cable = c->get<engine::Image>();
  // Drawn at half scale, so that the size classes' 0.55 and 0.6 enlarge it.
  Object* b = kit::image_object(parent, "img_buttonInfo" + letter + std::to_string(k), pos,
                                {168, 168}, kit::kButtonNormal, "button_round");
  // At 0.5 the 168-unit circle is drawn 84 wide; 0.55 gives about 92 and 0.6 about 101. The icon
  // and the cursor spot are children and scale along, whereas the cable keeps its thickness.
  b->rect().scale = {0.5f, 0.5f, 1};
  kit::image_object(*b, "icon_help" + letter + std::to_string(k), {0, 0}, {100, 100}, kit::kInk, "icon_help")
      ->get<engine::Image>()
      ->raycast_target = false;
  kit::on_pointer(*b,
                  {.enter = engine::call_while_alive(h, &app_1_tests::Event_ButtonInfo_Enter, which),
                   .exit = engine::call_while_alive(h, &app_1_tests::Event_ButtonInfo_Exit, which),
                   .click = engine::call_while_alive(h, &app_1_tests::Touch_ClickInfoButton, which),
                   .down = engine::call_while_alive(h, &app_1_tests::Event_ButtonInfo_click, which)});
  // img, spot and cable are references to the list's own handles, so the list can recolour the
  // button and find the cursor spot later.
  img = b->get<engine::Image>();
  spot = kit::node(*b, "cursor_buttonInfo" + letter + std::to_string(k), {0, -20}, {10, 10});
}

// One page's group of test buttons in the button column.
Object* page_group(Object& parent, const std::string& name, const std::string& letter, int count,
                   int first_test, const std::string& title_code, app_1_tests& list, PageRefs refs) {
  // The group is drawn at 0.6 and its content at 1 / 0.6, so that the size classes' 0.65 and
  // 0.7 enlarge the page.
  constexpr float kGroupScale = 0.6f;
  Object* g = kit::stretched(parent, name);
  g->rect().scale = {kGroupScale, kGroupScale, 1};
  // From here on g is the inner content, which the title and rows are added to. The outer group is
  // what the function returns, because that is the object whose scale and visibility the list
  // controls.
  g = kit::stretched(*g, name + "_content");
  // The two scales cancel out to 1 at the start. When the outer one is set to 0.7, the rows appear
  // at 0.7 / 0.6, about 1.17 times their size.
  g->rect().scale = {1 / kGroupScale, 1 / kGroupScale, 1};
  // Rows close enough that, enlarged, the last keeps above the page arrows.
  kit::code_label(*g, name + "_title", {380, 428}, {740, 56}, title_code, 48, kit::kGold);
  engine::Handle<app_1_tests> h = &list;
  for (int k = 1; k <= count; ++k) {
    // Rows are 96 high and 108 apart, leaving gaps of 12. The first sits at 335 and the sixth at
    // 335 - 540 = -205. The count must not exceed 6, the size of the arrays in refs.
    const float y = 335 - 108.f * (k - 1);
    Object* row = kit::image_object(*g, "row" + letter + std::to_string(k), {380, y}, {740, 96},
                                    kit::kNightLight, "button");
    kit::on_pointer(*row, {.enter = engine::call_while_alive(h, &app_1_tests::Event_Button_Enter, k),
                           .exit = engine::call_while_alive(h, &app_1_tests::Event_Button_Exit, k),
                           .click = engine::call_while_alive(h, &app_1_tests::Touch_ClickTextButton, k),
                           .down = engine::call_while_alive(h, &app_1_tests::Event_Button_click, k)});
    // Each row shows its own test's picture.
    Object* icon_obj = kit::image_object(*row, "img_button" + letter + std::to_string(k), {-300, 0},
                                         {80, 80}, kit::kButtonNormal,
                                         "test_icon" + std::to_string(first_test + k - 1));
    // The picture lets the pointer through, so the whole row reacts as one button.
    icon_obj->get<engine::Image>()->raycast_target = false;
    icon_obj->get<engine::Image>()->preserve_aspect = true;
    (*refs.img)[k - 1] = icon_obj->get<engine::Image>();
    // The text number follows the test's number over all pages. Row 3 of page B is test 7 + 3 - 1
    // = 9, which gives "201|41"; test 1 gives "201|25" and test 15 gives "201|53".
    Object* label = kit::code_label(*row, "text" + letter + std::to_string(k), {50, 0}, {560, 84},
                                    "201|" + std::to_string(2 * (first_test + k - 1) + 23), 44,
                                    kit::kCream, engine::TextAlignment::middle_left);
    (*refs.text)[k - 1] = label->get<engine::Text>();
    (*refs.spot)[k - 1] = kit::node(*row, "cursor_button" + letter + std::to_string(k), {-300, -30},
                                    {10, 10});
  }
  // g is the content, so its parent is the scaled outer group.
  return g->parent();
}

}  // namespace

void build_test_list(Object& canvas, app_1_tests& list) {
  engine::Handle<app_1_tests> h = &list;

  // Hand panel: the big hand with the page's hand parts and help buttons.
  Object* hand_panel = kit::node(canvas, "HandPanel", {0, 0}, {1920, 1080});
  Object* hand = kit::node(*hand_panel, "rect_bighand", {-290, -405}, {560, 720});
  // Hung from the panel's top edge: the centre lies 405 below it and the hand is 720 high, so its
  // top stays 45 below the edge.
  hand->rect().anchor_min = hand->rect().anchor_max = {0.5f, 1};
  list.rect_bighand = hand;
  Object* picture = kit::image_object(*hand, "bighand", {0, 0}, {560, 720}, kit::kButtonNormal,
                                      "reading_hand");
  picture->get<engine::Image>()->raycast_target = false;
  mirror(*picture);
  for (int k = 1; k <= 6; ++k) {
    // The hand part, its cable and its help button share this parent, so switching it on or off
    // takes all three together. It is stretched over the hand, which keeps the centre-origin
    // positions of the place tables valid.
    Object* o = kit::stretched(*hand, "obj_line" + std::to_string(k));
    list.obj_line[k - 1] = o;
    Object* part = kit::stretched(*o, "line" + std::to_string(k));
    kit::image(*part, list.line_normal, "reading_line" + std::to_string(k), false);
    mirror(*part);
    list.line[k - 1] = part->get<engine::Image>();
    help_button(*o, "A", k, kHelpA[k - 1], list, list.img_buttonInfoA[k - 1],
                list.cursor_buttonInfoA[k - 1], list.lineCable[k - 1], "lineCable" + std::to_string(k));
  }
  for (int k = 1; k <= 6; ++k) {
    Object* o = kit::stretched(*hand, "obj_finger" + std::to_string(k));
    list.obj_finger[k - 1] = o;
    // Entry 1 has a help button and a cable but no hand part. For this reason obj_finger is
    // indexed by k - 1 and finger by k - 2.
    if (k >= 2) {
      Object* part = kit::stretched(*o, "finger" + std::to_string(k - 1));
      kit::image(*part, list.finger_normal, kFingerSprites[k - 2], false);
      mirror(*part);
      list.finger[k - 2] = part->get<engine::Image>();
    }
    help_button(*o, "B", k, kHelpB[k - 1], list, list.img_buttonInfoB[k - 1],
                list.cursor_buttonInfoB[k - 1], list.fingerCable[k - 1],
                "fingerCable" + std::to_string(k));
  }
  for (int k = 1; k <= 3; ++k) {
    Object* o = kit::stretched(*hand, "obj_extra" + std::to_string(k));
    list.obj_extra[k - 1] = o;
    Object* part = kit::stretched(*o, "extra" + std::to_string(k));
    // This page's parts take the same resting colour as those of page B, finger_normal.
    kit::image(*part, list.finger_normal, "reading_extra" + std::to_string(k), false);
    mirror(*part);
    list.extra[k - 1] = part->get<engine::Image>();
    help_button(*o, "C", k, kHelpC[k - 1], list, list.img_buttonInfoC[k - 1],
                list.cursor_buttonInfoC[k - 1], list.extraCable[k - 1],
                "extraCable" + std::to_string(k));
  }
  // The hand comes in from the left and the button column from the right. "show_info" and
  // "hide_info" move nothing on this panel; they are only used up.
  list.menu_hand_animator = slide_animator(*hand_panel, {-1300, 0}, 0.4f, {"show_info", "hide_info"});

  // Button column: the page's test buttons.
  Object* column = kit::node(canvas, "ButtonColumn", {0, 0}, {1920, 1080});
  Object* buttons = kit::node(*column, "rect_bigbuttons", {70, 0}, {760, 1000});
  // With the pivot on the left edge, the column begins 70 right of the middle and a change of its
  // width or scale extends it to the right.
  buttons->rect().pivot = {0, 0.5f};
  list.rect_bigbuttons = buttons;
  Object* menu = kit::node(*buttons, "obj_menu_buttons", {0, 0}, {760, 1000});
  // The menu is centred on the column's left edge, which is why the rows have x = 380: 740 wide,
  // they reach from 10 to 750 within the 760 column. Enlarging a page about the menu's centre thus
  // moves it right, away from the hand.
  menu->rect().anchor_min = menu->rect().anchor_max = {0, 0.5f};
  list.obj_menu_buttons = menu;
  // The first test number continues from page to page: tests 1 to 6 here, 7 to 12 on page B and 13
  // to 15 on page C.
  Object* lines = page_group(*menu, "obj_menu_buttons_lines", "A", 6, 1, "200|5", list,
                             {&list.img_buttonA, &list.img_buttonInfoA, &list.cursor_buttonA,
                              &list.cursor_buttonInfoA, &list.textA, &list.lineCable});
  Object* fingers = page_group(*menu, "obj_menu_buttons_fingers", "B", 6, 7, "200|6", list,
                               {&list.img_buttonB, &list.img_buttonInfoB, &list.cursor_buttonB,
                                &list.cursor_buttonInfoB, &list.textB, &list.fingerCable});
  // PageRefs wants arrays of six, while page C has only three tests. Its handles are collected in
  // these locals and the three that are filled are copied to the list after the call.
  std::array<engine::Handle<engine::Image>, 6> img_c{}, info_c{}, cable_c{};
  std::array<engine::Handle<Object>, 6> spot_c{}, info_spot_c{};
  std::array<engine::Handle<engine::Text>, 6> text_c{};
  Object* extras = page_group(*menu, "obj_menu_buttons_extras", "C", 3, 13, "200|7", list,
                              {&img_c, &info_c, &spot_c, &info_spot_c, &text_c, &cable_c});
  for (int k = 0; k < 3; ++k)
    list.img_buttonC[k] = img_c[k], list.cursor_buttonC[k] = spot_c[k], list.textC[k] = text_c[k];
  list.obj_menu_buttons_lines = lines;
  list.obj_menu_buttons_fingers = fingers;
  list.obj_menu_buttons_extras = extras;
  // These are second names for the same three groups, so a change made through one set shows in
  // the other.
  list.menu_buttons1 = lines, list.menu_buttons2 = fingers, list.menu_buttons3 = extras;
  list.menu_buttons_animator = slide_animator(
      *column, {1300, 0}, 0.4f, {"click1", "click2", "click3", "click4", "click5", "click6"});

  // Side menu: exit top left, page arrows in the bottom corners, the group label.
  // The buttons keep to the screen's corners however wide the screen is.
  Object* side = kit::stretched(canvas, "SideMenu");
  auto side_button = [&](const std::string& name, Vec2 anchor, Vec2 pos, const std::string& icon,
                         const std::string& code, kit::PointerFns fns, engine::Handle<engine::Image>& img,
                         engine::Handle<Object>& spot, engine::Handle<Object>& rect) {
    Object* b = kit::image_object(*side, name, pos, {130, 130}, kit::kButtonNormal, "button_round");
    // The position counts from the anchored corner. For the right arrow, {1, 0} with {-120, 140}
    // means 120 in from the right edge and 140 up from the bottom.
    b->rect().set_anchors(anchor, anchor);
    kit::image_object(*b, name + "_icon", {0, 0}, {70, 70}, kit::kInk, icon)->get<engine::Image>()->raycast_target =
        false;
    // Close under the circle: the size classes scale both about the circle's centre.
    Object* label = kit::code_label(*b, name + "_text", {0, -76}, {150, 30}, code, 28);
    kit::shrink_to_fit(*label->get<engine::Text>(), 18);
    kit::on_pointer(*b, std::move(fns));
    img = b->get<engine::Image>();
    // substr(4) drops the leading "img_", turning "img_button_exit" into "cursor_button_exit". A
    // name passed here needs that prefix; one shorter than four characters would throw
    // std::out_of_range.
    spot = kit::node(*b, "cursor_" + name.substr(4), {0, -30}, {10, 10});
    rect = b;
  };
  side_button("img_button_exit", {0, 1}, {120, -140}, "icon_exit", "201|16",
              {.enter = engine::call_while_alive(h, &app_1_tests::Event_Leave_Enter),
               .exit = engine::call_while_alive(h, &app_1_tests::Event_Leave_Exit),
               .click = engine::call_while_alive(h, &app_1_tests::Touch_ClickExit),
               .down = engine::call_while_alive(h, &app_1_tests::Event_Leave_click)},
              list.img_button_exit, list.cursor_button_exit, list.rect_button_exit);
  side_button("img_button_left", {0, 0}, {120, 140}, "icon_left", "201|15",
              {.enter = engine::call_while_alive(h, &app_1_tests::Event_Previous_Enter),
               .exit = engine::call_while_alive(h, &app_1_tests::Event_Previous_Exit),
               .click = engine::call_while_alive(h, &app_1_tests::Touch_ClickLeft),
               .down = engine::call_while_alive(h, &app_1_tests::Event_Previous_click)},
              list.img_button_left, list.cursor_button_left, list.rect_button_left);
  side_button("img_button_right", {1, 0}, {-120, 140}, "icon_right", "201|14",
              {.enter = engine::call_while_alive(h, &app_1_tests::Event_Next_Enter),
               .exit = engine::call_while_alive(h, &app_1_tests::Event_Next_Exit),
               .click = engine::call_while_alive(h, &app_1_tests::Touch_ClickRight),
               .down = engine::call_while_alive(h, &app_1_tests::Event_Next_click)},
              list.img_button_right, list.cursor_button_right, list.rect_button_right);
  Object* group = kit::node(*side, "side_multiplayer_obj", {120, 170}, {200, 160});
  group->rect().set_anchors({0, 0.5f}, {0, 0.5f});
  Object* group_img = kit::image_object(*group, "side_multiplayer_color", {0, 0}, {200, 160},
                                        kit::kButtonNormal, "tab");
  group_img->get<engine::Image>()->raycast_target = false;
  list.side_multiplayer_color = group_img->get<engine::Image>();
  Object* group_label = kit::code_label(*group, "side_multiplayer_lang", {0, 0}, {180, 140}, "", 34,
                                        kit::kInk);
  kit::shrink_to_fit(*group_label->get<engine::Text>(), 20);
  list.side_multiplayer_lang = group_label->get<languageSet>();
  // Hidden only after its parts are built and stored, so the list can fill in the label before
  // showing it.
  group->set_active(false);
  list.side_multiplayer_obj = group;
  list.side_menu_animator = slide_animator(*side, {-400, 0}, 0.4f, {"multi_in", "multi_out"});

  // Below the visible canvas, whose lower edge is at -540 for a height of 1080. The trails start
  // at the same height.
  list.mouse_out_spot = kit::node(canvas, "mouse_out_spot", {0, -900}, {10, 10});
}

}  // namespace tests_scene

// ---------------------------------------------------------------------------------------
// The scene

namespace {

// The emitter is a strip as wide as the canvas, 60 below its lower edge, so particles drift in
// from out of sight. At 70 units a second for 9 seconds a typical one travels 630 and fades out
// near the middle. The rate sets the density: 14 a second keeps about 126 alive, 2 a second about
// 18.
engine::Object* particles(Object& parent, const std::string& name, float rate, const std::string& sprite) {
  Object* o = kit::node(parent, name, {0, -600}, {10, 10});
  auto* p = o->add<engine::ParticleSystem>();
  p->emission_rate = rate;
  p->lifetime = 9;
  p->lifetime_spread = 3;
  p->speed = 70;
  p->speed_spread = 40;
  p->direction = 90;
  p->spread = 40;
  p->emit_area = {1920, 10};
  p->start_size = 14, p->end_size = 4;
  p->start_color = kit::kGoldLight, p->end_color = {1, 1, 1, 0};
  p->sprite = sprite;
  return o;
}

// A trail is off in two ways at first: the object is inactive and its FollowPointer is disabled.
// Both must be switched on before it follows the pointer; the follower is handed back through
// `follow` for this.
engine::Object* trail(Object& parent, const std::string& name, const std::string& sprite,
                      float size, engine::Handle<engine::Component>& follow) {
  Object* o = kit::node(parent, name, {0, -900}, {10, 10});
  auto* p = o->add<engine::ParticleSystem>();
  p->emission_rate = 60;
  p->lifetime = 0.45f;
  p->speed = 10;
  p->start_size = size, p->end_size = 2;
  p->start_color = kit::kGoldLight, p->end_color = {1, 0.6f, 0.2f, 0};
  p->sprite = sprite;
  auto* f = o->add<engine::FollowPointer>();
  f->enabled = false;
  follow = f;
  o->set_active(false);
  return o;
}

}  // namespace

// All screens are built first and linked afterwards, because the list and the question screen each
// need a pointer to the other. New references between screens belong after the last build call.
void build_tests_scene(Object& root) {
  Object* game = build_game_object(root);
  auto* list = game->add<app_1_tests>();

  Object* canvas = kit::canvas(root);
  list->Canvas = canvas;
  kit::backdrop(*canvas, "Background", kit::kArt)->get<engine::Image>()->sprite = "bg_tests";
  kit::moon(*canvas, {-700, 400});
  list->particles_back_high = particles(*canvas, "particles_back_high", 14, "particle_star");
  list->particles_back_low = particles(*canvas, "particles_back_low", 6, "particle_dot");
  list->particles_back_low0 = particles(*canvas, "particles_back_low0", 2, "particle_dot");

  tests_scene::build_test_list(*canvas, *list);
  app_2_testing* testing = tests_scene::build_question_screen(*canvas);
  build_reading_screens(*canvas);
  info_box* help = tests_scene::build_help_card(*canvas);

  // The two trail pairs, shared by the test list and the question screen, drawn on top.
  list->mouse1 = testing->mouse1 = trail(*canvas, "mouse1", "trail", 26, list->mousefollow1);
  // Both screens hold the same trail object, so hiding it from one hides it for the other. The
  // follower handle goes to the list alone.
  list->mouse2 = testing->mouse2 = trail(*canvas, "mouse2", "trail", 16, list->mousefollow2);
  list->mouseF1 = testing->mouseF1 = trail(*canvas, "mouseF1", "trail_front", 30, list->mousefollowF1);
  list->mouseF2 = testing->mouseF2 = trail(*canvas, "mouseF2", "trail_front", 18, list->mousefollowF2);

  // The interstitial schedule of the ad-supported edition (idle in the other edition).
  auto* ads_demo = build_demo(root, canvas);

  transitions* wipe = build_wipe(root);
  kit::scene_music(root, "music_tests");

  // References between the screens.
  list->Capp_2_testing = testing;
  list->Cinfo_box = help;
  list->Ctransitions = wipe;
  list->sound_select = kit::sound(*game, "list_sound_select", "select");
  list->sound_click = kit::sound(*game, "list_sound_click", "click");
  list->sound_ok = kit::sound(*game, "list_sound_ok", "ok");
  list->sound_wrong = kit::sound(*game, "list_sound_wrong", "wrong");
  list->but_normal = kit::kButtonNormal;
  list->but_selected = kit::kButtonSelected;
  list->but_pressed = kit::kButtonPressed;
  list->button_ok = "done_mark";
  list->button_multi = "icon_players";
  testing->Capp_1_tests = list;
  testing->Ctransitions = wipe;

  std::vector<outcome*> outcomes;
  // The flag includes inactive objects; without it, screens that start hidden would be missed and
  // stay unlinked.
  canvas->get_all_in_children<outcome>(outcomes, true);
  for (outcome* o : outcomes) {
    // Only empty links are filled, so whatever the screen's own builder has set stays as it is.
    if (!o->Capp_1_tests) o->Capp_1_tests = list;
    if (!o->Ctransitions) o->Ctransitions = wipe;
    // Pointers to the handles, so that writing through the array sets the fields of the question
    // screen. An outcome with user_this 3 goes to index 2, outcomeM3.
    engine::Handle<outcome>* group[5] = {&testing->outcomeM1, &testing->outcomeM2, &testing->outcomeM3,
                                         &testing->outcomeM4, &testing->outcomeM5};
    // The outcome with updateWorking becomes the main one of both screens and is not entered under
    // a user number as well. If several had the flag, the last one found would win. Others with a
    // number outside 1 to 5 are left out of the group.
    if (o->updateWorking) testing->Coutcome = list->Coutcome = o;
    else if (o->user_this >= 1 && o->user_this <= 5) *group[o->user_this - 1] = o;
  }
  // The main outcome exists only if the loop met one with updateWorking, so both uses are guarded.
  if (testing->Coutcome) list->obj_outcome1 = testing->Coutcome->object();
  if (testing->Coutcome) testing->Coutcome->Cdemo = ads_demo;
  // The list gets this helper in either case: the one found among the screens, or else a new one
  // on the game object.
  if (auto* f = canvas->get_in_children<functions_testing>(true)) list->Cfunctions_testing = f;
  else list->Cfunctions_testing = game->add<functions_testing>();
  if (auto* m = canvas->get_in_children<multiplayer>(true)) {
    list->Cmultiplayer = m;
    if (!m->Capp_1_tests) m->Capp_1_tests = list;
  }
  // If no controller is found, the question screen's multiplayer links simply stay unset.
  if (auto* mc = canvas->get_in_children<multiplayer_controller>(true)) {
    testing->Cmultiplayer_controller = mc;
    if (!mc->Capp_1_tests) mc->Capp_1_tests = list;
    if (!mc->Ctransitions) mc->Ctransitions = wipe;
    // These three are copied once, so the controller must have them by now. That holds only if
    // build_reading_screens has run before, and a later change in the controller would not reach
    // the question screen.
    testing->multiplayer_scroller = mc->multiplayer_scroller;
    testing->multi_scrollbar = mc->multi_scrollbar;
    testing->multi_content = mc->scroll_content;
  }
}

}  // namespace vellmira::scenes
