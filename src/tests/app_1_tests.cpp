/*
 * Runs the menu of fifteen tests, spread over three pages as 6, 6 and 3 buttons, each with a help
 * button. Touch, pointer and joystick input end in the same Click methods, which play a chain of
 * timed steps and then open a test, a help box, another page or the start scene. A busy hold
 * travels through each chain and keeps movingnow set, so no second press can start meanwhile. The
 * page in G::inittest, the highlight in G::joystickno and button_pressed tell the later steps what
 * was chosen. PrepairAll must set up a page before BringHandPlusMenusUp brings it in.
 */
#include "src/tests/app_1_tests.h"

#include <cmath>
#include <utility>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/hooks.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/nav_graph.h"
#include "src/core/popup.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/core/transitions.h"
#include "src/tests/app_2_testing.h"
#include "src/tests/info_box.h"
#include "src/tests/reading_calls.h"

namespace vellmira {

using engine::Color;
using engine::Handle;
using engine::Image;
using engine::Object;
using engine::Vec3;
using G = globals;

namespace {

// The navigation graphs of the test list (joystick mode), one a page: the test buttons 1..6,
// the exit button 20, the page arrows 21 (left) and 22 (right) and the help buttons 11..16.
// kHand enters the hand from the left.
constexpr int kHand = -1;
// In each row 0 means no move. The row of test 1 reads: up to the exit button 20, down to test 2,
// left into the hand, right to the page arrow 22.
constexpr nav::Node kPage0Graph[] = {
    // item, {up, down, left, right}
    {1, {20, 2, kHand, 22}}, {2, {1, 3, kHand, 22}}, {3, {2, 4, kHand, 22}}, {4, {3, 5, kHand, 22}},
    {5, {4, 6, kHand, 22}},  {6, {5, 0, kHand, 22}}, {20, {0, 21, 0, 15}},   {21, {20, 0, 0, 13}},
    {22, {1, 0, 1, 0}},      {11, {16, 12, 13, 1}},  {12, {11, 0, 13, 1}},   {13, {14, 0, 21, 11}},
    {14, {15, 13, 20, 16}},  {15, {0, 14, 20, 16}},  {16, {0, 11, 15, 1}},
};
constexpr nav::Node kPage1Graph[] = {
    {1, {20, 2, kHand, 22}}, {2, {1, 3, kHand, 22}}, {3, {2, 4, kHand, 22}}, {4, {3, 5, kHand, 22}},
    {5, {4, 6, kHand, 22}},  {6, {5, 0, kHand, 22}}, {20, {0, 21, 0, 14}},   {21, {20, 0, 0, 12}},
    {22, {1, 0, 1, 0}},      {11, {15, 0, 12, 1}},   {12, {13, 21, 21, 15}}, {13, {14, 12, 20, 14}},
    {14, {0, 13, 20, 16}},   {15, {16, 11, 12, 1}},  {16, {0, 15, 13, 1}},
};
// Page 2 shows tests 1..3 and help buttons 11..13; down from test 3 leads nowhere.
constexpr nav::Node kPage2Graph[] = {
    {1, {20, 2, kHand, 22}}, {2, {1, 3, kHand, 22}}, {3, {2, 0, kHand, 22}}, {4, {3, 5, kHand, 22}},
    {5, {4, 6, kHand, 22}},  {6, {5, 0, kHand, 22}}, {20, {0, 21, 0, 11}},   {21, {20, 0, 0, 11}},
    {22, {1, 0, 1, 0}},      {11, {20, 21, 21, 12}}, {12, {13, 0, 11, 1}},   {13, {0, 12, 20, 1}},
};
// A page number outside 0..2: no help buttons, and nothing to the right of the left buttons.
constexpr nav::Node kNoPageGraph[] = {
    {1, {20, 2, kHand, 22}}, {2, {1, 3, kHand, 22}}, {3, {2, 4, kHand, 22}},
    {4, {3, 5, kHand, 22}},  {5, {4, 6, kHand, 22}}, {6, {5, 0, kHand, 22}},
    {20, {0, 21, 0, 0}},     {21, {20, 0, 0, 0}},    {22, {1, 0, 1, 0}},
};
static_assert(nav::targets_exist(kPage0Graph, {kHand}) && nav::targets_exist(kPage1Graph, {kHand}) &&
              nav::targets_exist(kPage2Graph, {kHand}) && nav::targets_exist(kNoPageGraph, {kHand}));
void show_of(const Handle<engine::Animator>& a, bool on) {
  if (a) a->object()->set_active(on);
}
// A missing spot gives the origin, so callers need no check of their own.
engine::Vec2 spot_of(const Handle<Object>& o) {
  return o ? engine::ui::world_position(*o) : engine::Vec2{0, 0};
}

// The calls of the reading screens, a folder below, into the test list.
void install_hooks() {
  namespace list = hooks::test_list;
  list::MousePositionOut.set([](app_1_tests& t) { t.MousePositionOut(); });
  list::StartMultiplayerQuestions.set([](app_1_tests& t) { t.StartMultiplayerQuestions(); });
  list::ReturnBaraText.set([](app_1_tests& t) { return t.ReturnBaraText(); });
  list::ClickExitMultiplayer.set([](app_1_tests& t) { t.ClickExitMultiplayer(); });
  list::ComeBackToHandAndMenu.set([](app_1_tests& t) { t.ComeBackToHandAndMenu(); });
}
}  // namespace

int app_1_tests::buttons_on_page(int page) {
  // Any page outside 0..2 has 0 buttons. The range checks below rest on this: with no buttons,
  // every button number is refused.
  return page == 0 || page == 1 ? 6 : page == 2 ? 3 : 0;
}

int app_1_tests::test_of_button(int which) const {
  if (which < 1 || which > buttons_on_page(G::inittest)) return 0;
  // Tests are numbered through the pages: button 2 on page 1 is test 8, and button 3 on page 2 is
  // test 15. The result 0 means no test.
  return which + 6 * G::inittest;
}

// ---------------------------------------------------------------------------------------
// Creation

void app_1_tests::awake() {
  install_hooks();

  show_of(menu_hand_animator, true);
  show_of(menu_buttons_animator, true);
  show_of(side_menu_animator, true);
  G::dialogue_open = focus::kNone;
  // Taken here already, so input stays locked from creation until the first entrance has finished;
  // start() passes the hold on to that chain.
  arriving_ = busy_.sequence();
  // No group has been chosen yet when the count is 0; the code below treats a count under 2 as a
  // single player.
  if (G::players == 0) G::players = 1;

  // Without a known detail level the three particle layers stay as the scene has them; otherwise
  // exactly one of them is matched to the level.
  if (const std::optional<detail_level::Level> d = detail()) {
    show(particles_back_high, *d == detail_level::kHigh);
    show(particles_back_low, *d == detail_level::kMedium);
    show(particles_back_low0, *d == detail_level::kLow);
  }

  const int gs = G::GL_GUISIZE;
  if (gs == size_class::kMediumScreen || gs == size_class::kSmallScreen) {
    // At these scales the side and help buttons take a finger's 7 mm and the side buttons'
    // labels read, on the phones of both classes.
    const float s_side = 1.5f, s_menu = gs == size_class::kMediumScreen ? 0.65f : 0.7f, s_help = 0.65f;
    for (auto* r : {&rect_button_exit, &rect_button_left, &rect_button_right})
      if (*r) (*r)->rect().scale = {s_side, s_side, 1};
    for (auto* r : {&menu_buttons1, &menu_buttons2, &menu_buttons3})
      if (*r) (*r)->rect().scale = {s_menu, s_menu, 1};
    auto scale_help = [&](const Handle<Image>& i) {
      if (i) i->object()->rect().scale = {s_help, s_help, 1};
    };
    // The rows stand further apart than on a large screen (108), so that at the page's scale
    // each takes a finger's 7 mm; lower, and starting higher under their title, so that the
    // last keeps above the page arrows.
    const bool medium = gs == size_class::kMediumScreen;
    const float pitch = medium ? 123.f : 115.f, first = medium ? 380.f : 360.f,
                title_y = medium ? 460.f : 432.f;
    auto space_rows = [&](auto& icons) {
      for (size_t k = 0; k < icons.size(); ++k) {
        if (!icons[k]) continue;
        engine::Object* row = icons[k]->object()->parent();
        // Row k lies k pitches below the first: on a medium screen the sixth row (k = 5) stands at
        // 380 - 5 x 123 = -235, on a small one at 360 - 5 x 115 = -215.
        row->rect().anchored_position.y = first - pitch * k;
        row->rect().size_delta.y = 90;
      }
      // The page's title ("…_content" holds "…_title") above them.
      engine::Object* page = icons[0] ? icons[0]->object()->parent()->parent() : nullptr;
      // The name is cut at its last underscore to find the sibling title, so "abc_content" leads
      // to "abc_title". Renaming these scene objects would leave the title in its old place.
      const std::string& name = page ? page->name() : std::string();
      if (engine::Object* title = page ? page->child(name.substr(0, name.rfind('_')) + "_title") : nullptr)
        title->rect().anchored_position.y = title_y;
    };
    // The group's player count beside the list reads (capitals of 1.4 mm), clear of the exit
    // button's label.
    if (side_multiplayer_obj) {
      side_multiplayer_obj->rect().scale = {1.2f, 1.2f, 1};
      side_multiplayer_obj->rect().anchored_position.y = 110;
    }
    space_rows(img_buttonA);
    space_rows(img_buttonB);
    space_rows(img_buttonC);
    for (auto& i : img_buttonInfoA) scale_help(i);
    for (auto& i : img_buttonInfoB) scale_help(i);
    for (auto& i : img_buttonInfoC) scale_help(i);
  }

  // Both sides are converted before the division; as integers, 1920 / 1080 would give 1 instead of
  // about 1.78.
  const float r = static_cast<float>(engine::platform().screen_width()) /
                  static_cast<float>(engine::platform().screen_height());
  const float hand_off = gs == size_class::kMediumScreen  ? 10.f
                         : gs == size_class::kSmallScreen ? 20.f
                                                          : 0.f;
  const float buttons_off = gs == size_class::kMediumScreen  ? 20.f
                            : gs == size_class::kSmallScreen ? 40.f
                                                             : 0.f;
  // The band gives the base positions and the size class shifts them further left: 16 by 9 on a
  // medium screen puts the hand at -290 - 10 = -300 and the buttons at 70 - 20 = 50.
  float hand_x = 0, buttons_x = 0;
  bool band = true;
  switch (aspect_band(r)) {
    case AspectBand::kWider: hand_x = -296, buttons_x = 100; break;
    case AspectBand::k16by9: hand_x = -290, buttons_x = 70; break;
    case AspectBand::k16by10: hand_x = -250, buttons_x = 70; break;
    case AspectBand::k3by2: hand_x = -230, buttons_x = 70; break;
    case AspectBand::k4by3: hand_x = -190, buttons_x = 50; break;
    case AspectBand::k5by4: hand_x = -180, buttons_x = 30; break;
    // With no usable ratio the positions from the scene are kept.
    case AspectBand::kNotANumber: band = false; break;
  }
  if (band) {
    if (rect_bighand) rect_bighand->rect().anchored_position = {hand_x - hand_off, -405};
    if (rect_bigbuttons) rect_bigbuttons->rect().anchored_position = {buttons_x - buttons_off, 0};
  }
}

void app_1_tests::start() {
  show(obj_outcome1, false);
  if (Cinfo_box) Cinfo_box->object()->set_active(false);
  reading_calls::hide_card(Coutcome);
  park_cursor();
  // Joystick mode needs the normal trail pair visible for cursor_step to move; mouse mode goes
  // through the trail switch below, which also turns the followers on.
  if (joystick_mode()) show(mouse1, true), show(mouse2, true);
  if (G::GL_INPUT == input_mode::kMouse) Event_ShowJoystickTrails();
  PrepairAll(G::inittest);
  // The hold taken in awake moves into the chain and is released only in ShowFirstMenu. The wait
  // adds 0.2 s to the 1.6 s of the entrance.
  WaitAndDo(0.2f, [this, busy = std::move(arriving_)] { BringHandPlusMenusUp(busy); });
  if (Ctransitions) Ctransitions->StartTransitionIn();
}

// ---------------------------------------------------------------------------------------
// Services

std::string app_1_tests::ReturnBaraText() {
  language_table* table = current_language_table();
  const int n = G::test_selected;
  if (!table || n < 1 || n > 15) return "";
  // Each test's text lies two numbers after the previous one: test 1 reads 2 x 1 + 23 = 25, test
  // 15 reads 53. Other test numbers, or a missing table, give an empty text.
  return table->LoadTextUniv(2 * n + 23);
}

void app_1_tests::ClickExitMultiplayer() {
  G::joystickno = 0;
  open_popup(Template_Popup, Canvas.get(), popup::enumPopupButtons::Yes_No, "201|0", "multiplayer_exit");
  // Gives back the hold that GotoQuestions or GotoMultiplayerMenu took for the running test.
  testing_.release();
}

void app_1_tests::MousePositionOut() { park_cursor(); }

// ---------------------------------------------------------------------------------------
// Pages

void app_1_tests::PrepairAll(int which) {
  // The page number is stored first because the routine takes no argument and reads the page from
  // there.
  G::inittest = which;
  start_routine(PrepairAllCo());
}

engine::Routine app_1_tests::PrepairAllCo() {
  // A single player sees which tests are finished, and buttoncompleted keeps the answer for the
  // question asked in ClickTextButton. In a group each button gets the group picture, and
  // buttoncompleted is neither read nor changed.
  if (G::players < 2) {
    for (int t = 1; t <= 15; ++t) {
      buttoncompleted[t] = reading_calls::finished_test(Cfunctions_testing, t) == 1 ? 1 : 0;
      if (buttoncompleted[t] == 1)
        if (auto img = test_button_image((t - 1) / 6, (t - 1) % 6 + 1)) img->sprite = button_ok;
    }
  } else {
    for (int t = 1; t <= 15; ++t)
      if (auto img = test_button_image((t - 1) / 6, (t - 1) % 6 + 1)) img->sprite = button_multi;
  }
  const int p = G::inittest;
  if (p >= 0 && p <= 2) {
    show(obj_menu_buttons, true);
    show(obj_menu_buttons_lines, p == 0);
    show(obj_menu_buttons_fingers, p == 1);
    show(obj_menu_buttons_extras, p == 2);
    for (auto& o : obj_line) show(o, p == 0);
    for (auto& o : obj_finger) show(o, p == 1);
    for (auto& o : obj_extra) show(o, p == 2);
    // The arrows are open only towards an existing page: page 0 has no left neighbour and page 2
    // no right one. The highlight code reads these two flags to pick the arrow colours.
    sidemenu_right = p != 2;
    sidemenu_left = p != 0;
    tint(img_button_left, sidemenu_left ? but_normal : but_deactive_normal);
    tint(img_button_right, sidemenu_right ? but_normal : but_deactive_normal);
  }
  if (G::players > 1) {
    if (side_multiplayer_color && Capp_2_testing)
      side_multiplayer_color->color = Capp_2_testing->ReturnUserColor();
    if (side_multiplayer_lang) {
      side_multiplayer_lang->code = "200|36※:<br>" + std::to_string(G::players);
      side_multiplayer_lang->SetText();
    }
    show(side_multiplayer_obj, true);
  }
  co_await engine::next_frame();
}

// First of four steps that bring in the hand, the buttons, the help buttons and the side menu.
// They wait 0.2, 0.5, 0.4 and 0.5 s, so ShowFirstMenu runs after 1.6 s. The hold goes along from
// step to step, and dropping it from one capture would free input in the middle of the entrance.
void app_1_tests::BringHandPlusMenusUp(BusyHold busy) {
  trigger(menu_hand_animator, "comein");
  WaitAndDo(0.2f, [this, busy] { BringHandPlusMenusUp2(busy); });
}
void app_1_tests::BringHandPlusMenusUp2(BusyHold busy) {
  trigger(menu_buttons_animator, "comein");
  WaitAndDo(0.5f, [this, busy] { BringHandPlusMenusUp3(busy); });
}
void app_1_tests::BringHandPlusMenusUp3(BusyHold busy) {
  trigger(menu_hand_animator, "show_info");
  WaitAndDo(0.4f, [this, busy] { ShowSideMenus(busy); });
}
void app_1_tests::ShowSideMenus(BusyHold busy) {
  trigger(side_menu_animator, "comein");
  if (G::players > 1) trigger(side_menu_animator, "multi_in");
  WaitAndDo(0.5f, [this, busy] { ShowFirstMenu(busy); });
}

void app_1_tests::ComeBackToHandAndMenu() {
  park_cursor();
  // Back to the normal trail layer after the question screen. In touch mode this is left out,
  // since the call would make the trails visible.
  if (G::GL_INPUT != input_mode::kTouch) MoveCursorBack(0);
  testing_rightnow = 0;
  // The new hold is taken before the test's hold is released, so the busy flag does not fall
  // between the two and let a press through.
  BusyHold busy = busy_.sequence();
  testing_.release();
  // ClickTextButton4 switched these two animators' objects off; they must be active again before
  // the entrance sets triggers on them.
  show_of(menu_hand_animator, true);
  show_of(side_menu_animator, true);
  PrepairAll(G::inittest);
  WaitAndDo(0.2f, [this, busy] { BringHandPlusMenusUp(busy); });
}

// ---------------------------------------------------------------------------------------
// Test start

void app_1_tests::Touch_ClickTextButton(int which) {
  if (movingnow) return;
  // This comes before the press: leaving joystick mode calls ChooseButton(0), which resets the
  // button colours and would wipe out the pressed tint.
  if (tv_build()) ChooseButton(which);
  else Event_LoseJoystick();
  ClickTextButton(which, true);
}

void app_1_tests::ClickTextButton(int which, bool checkalreadydoneit) {
  // A button that names no test (outside the page, or a page outside 0..2) starts nothing.
  const int t = test_of_button(which);
  if (t < 1 || t > 15) return;
  // Kept for the delayed steps and the answers to the question, because the highlight in
  // G::joystickno may be cleared before they run.
  button_pressed = which;
  play(sound_ok);
  BusyHold busy = busy_.sequence();
  tint(test_button_image(G::inittest, which), but_pressed);
  // Only a single player is asked before repeating a finished test. AlreadyDoneGontinue passes
  // false, as the same question would otherwise come up again after the answer.
  if (G::players < 2 && checkalreadydoneit && buttoncompleted[t] == 1) {
    WaitAndDo(0.1f, [this, busy] { ClickTextButtonDone2(busy); });
    return;
  }
  // Each button has its own trigger, "click1" to "click6", numbered by its place on the page and
  // not by the test.
  if (menu_buttons_animator) menu_buttons_animator->set_trigger("click" + std::to_string(which));
  WaitAndDo(0.1f, [this, busy] { ClickTextButton2(busy); });
}

void app_1_tests::ClickTextButtonDone2(BusyHold busy) {
  tint(test_button_image(G::inittest, button_pressed), joystick_mode() ? but_selected : but_normal);
  play(sound_wrong);
  // The hold is parked here while the question is open, so the list behind it takes no presses.
  // Either answer must give it back.
  asking_ = std::move(busy);
  open_popup(Template_Popup, Canvas.get(), popup::enumPopupButtons::Yes_No, "200|9", "already_done");
}

void app_1_tests::AlreadyDoneGontinue() {
  G::joystickno = button_pressed;
  // The parked hold moves into a local, so it lasts until ClickTextButton has taken one of its own
  // and the busy flag stays set in between.
  BusyHold asked = std::move(asking_);
  ClickTextButton(button_pressed, false);
}

void app_1_tests::AlreadyDoneCancel() {
  // Puts the highlight number back on the button that was pressed, so navigation goes on from
  // there.
  G::joystickno = button_pressed;
  asking_.release();
}

// Start of the exit before a test. The waits here and in the next step, 0.1 and 0.7 s, follow the
// 0.1 s of the press, so the test opens 0.9 s after it.
void app_1_tests::ClickTextButton2(BusyHold busy) {
  trigger(side_menu_animator, "leave");
  trigger(menu_hand_animator, "hide_info");
  if (G::players > 1) trigger(side_menu_animator, "multi_out");
  tint(test_button_image(G::inittest, button_pressed), but_selected);
  WaitAndDo(0.1f, [this, busy] { ClickTextButton3(busy); });
}

void app_1_tests::ClickTextButton3(BusyHold busy) {
  park_cursor();
  trigger(menu_hand_animator, "leave");
  trigger(menu_buttons_animator, "leave");
  WaitAndDo(0.7f, [this, busy] { ClickTextButton4(busy); });
}

void app_1_tests::ClickTextButton4(BusyHold press) {
  // Clears the highlight while G::inittest still names the page whose colours have to be reset.
  ChooseButton(0);
  show(obj_menu_buttons_lines, false);
  show(obj_menu_buttons_fingers, false);
  show(obj_menu_buttons_extras, false);
  show_of(menu_hand_animator, false);
  show_of(side_menu_animator, false);
  if (G::players > 1) GotoMultiplayerMenu(true);
  else GotoQuestions();
  press.release();  // the test holds the flag now
}

void app_1_tests::GotoQuestions() {
  // In a group testing_ may still hold the flag from the hand-over card. The new hold is taken
  // before it replaces the old one, so the flag stays set.
  testing_ = busy_.sequence();
  testing_rightnow = 1;
  G::joystickno = 0;
  G::dialogue_open = focus::kNone;
  // Must be set before PrepairTest starts the test. It counts as test_of_button does: button 2
  // pressed on page 1 gives 2 + 6 = 8.
  G::test_selected = button_pressed + 6 * G::inittest;
  if (Capp_2_testing) Capp_2_testing->PrepairTest();
}

void app_1_tests::StartMultiplayerQuestions() { GotoQuestions(); }

void app_1_tests::GotoMultiplayerMenu(bool resetall) {
  testing_ = busy_.sequence();
  // A fresh start clears the answers of all five players and begins with player 1; without it the
  // current player number stands.
  if (resetall) {
    ResetMultiplayerValues();
    multiplayer_playing = 1;
  }
  // Only a turn of a player who takes part shows a hand-over card.
  if (multiplayer_playing >= 1 && multiplayer_playing <= G::players && multiplayer_playing <= 5)
    reading_calls::show_handover(Cmultiplayer, multiplayer_playing);
}

void app_1_tests::ResetMultiplayerValues() {
  G::multiplayer1_gender = G::multiplayer2_gender = G::multiplayer3_gender =
      G::multiplayer4_gender = G::multiplayer5_gender = 0;
  // The five answer sets are cleared whatever the group's size, so a larger group later finds no
  // old answers. Slots 0 to 154 are written, so each set must hold at least 155 entries; a missing
  // set is skipped.
  for (int p = 1; p <= 5; ++p)
    if (auto* a = G::multiplayer_answers(p))
      for (int s = 0; s <= 154; ++s) (*a)[s] = 0;
}

// ---------------------------------------------------------------------------------------
// Help buttons

void app_1_tests::Touch_ClickInfoButton(int which) {
  if (movingnow) return;
  if (tv_build()) ChooseButton(which);
  else Event_LoseJoystick();
  ClickInfoButton(which);
}

void app_1_tests::ClickInfoButton(int which) {
  const int p = G::inittest;
  // The allowed numbers follow the page: 11..16 on pages 0 and 1, and 11..13 on page 2.
  if (p < 0 || p > 2 || which < 11 || which > 10 + buttons_on_page(p)) return;
  button_pressed = which;
  play(sound_ok);
  tint(help_button_image(p, which - 10), but_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickInfoButton2(busy); });
}

void app_1_tests::ClickInfoButton2(BusyHold busy) {
  // The pressed tint ends here. In joystick mode the button is still the highlighted item, so it
  // goes back to the selected colour and not to the normal one.
  tint(help_button_image(G::inittest, button_pressed - 10), joystick_mode() ? but_selected : but_normal);
  if (Cinfo_box) {
    Cinfo_box->object()->set_active(true);
    Cinfo_box->prepare_Info(button_pressed);
  }
  // Released only once the box has been activated and filled, so the list takes no press before
  // that.
  busy.release();
}

// ---------------------------------------------------------------------------------------
// Exit

void app_1_tests::Touch_ClickExit() {
  touch_item(*this, &app_1_tests::ChooseButton, 20, &app_1_tests::ClickExit);
}

void app_1_tests::ClickExit() {
  // The check sits here and not just in the touch handler, because PressEscapeKey and the back key
  // call this method directly.
  if (movingnow) return;
  play(sound_ok);
  tint(img_button_exit, but_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickExit2(busy); });
}

// The way out takes 0.1 s for the press, then 0.3 and 0.2 s, so the scene change starts 0.6 s
// after the press.
void app_1_tests::ClickExit2(BusyHold busy) {
  ChooseButton(0);
  trigger(side_menu_animator, "leave");
  trigger(menu_hand_animator, "hide_info");
  if (G::players > 1) trigger(side_menu_animator, "multi_out");
  WaitAndDo(0.3f, [this, busy] { ClickExit3(busy); });
}

void app_1_tests::ClickExit3(BusyHold busy) {
  trigger(menu_hand_animator, "leave");
  trigger(menu_buttons_animator, "leave");
  WaitAndDo(0.2f, [this, busy] { ClickExit4(busy); });
}

void app_1_tests::ClickExit4(BusyHold busy) {
  // The group ends with the list: the start scene gets a single player, no chosen test and no
  // highlight.
  G::players = 1;
  G::test_selected = 0;
  G::joystickno = 0;
  if (Ctransitions) Ctransitions->GotoPistaTransitionOut("start");
  // The hold is kept in a member and not released, so the list stays locked while the transition
  // to the start scene runs.
  leaving_ = std::move(busy);
}

void app_1_tests::PressEscapeKey() { ClickExit(); }
void app_1_tests::PressEscapeKeyGo() {
  // Saved before quitting, since nothing after the quit can be relied on to run.
  G::save_globals();
  engine::platform().quit();
  quitting_.release();
}
void app_1_tests::PressEscapeKeyCancel() { quitting_.release(); }

// ---------------------------------------------------------------------------------------
// Page arrows

void app_1_tests::Touch_ClickLeft() {
  touch_item(*this, &app_1_tests::ChooseButton, 21, &app_1_tests::ClickLeft);
}
void app_1_tests::Touch_ClickRight() {
  touch_item(*this, &app_1_tests::ChooseButton, 22, &app_1_tests::ClickRight);
}

void app_1_tests::ClickLeft() {
  const int p = G::inittest;
  // On the first page the arrow answers with the refusal sound and its deactivated colours only.
  // The hold still covers those 0.1 s, so repeated presses do not overlap.
  if (p == 0) {
    play(sound_wrong);
    tint(img_button_left, but_deactive_pressed);
    // The lambda is mutable because release() changes the hold it has captured; the other steps
    // pass their hold on instead.
    WaitAndDo(0.1f, [this, busy = busy_.sequence()]() mutable {
      tint(img_button_left, but_deactive_selected);
      busy.release();
    });
    return;
  }
  if (p != 1 && p != 2) return;
  play(sound_ok);
  tint(img_button_left, but_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickLeft2(busy); });
}

void app_1_tests::ClickRight() {
  const int p = G::inittest;
  // The mirror of ClickLeft: the last page refuses, pages 0 and 1 turn, and other page numbers do
  // nothing.
  if (p == 2) {
    play(sound_wrong);
    tint(img_button_right, but_deactive_pressed);
    WaitAndDo(0.1f, [this, busy = busy_.sequence()]() mutable {
      tint(img_button_right, but_deactive_selected);
      busy.release();
    });
    return;
  }
  if (p != 0 && p != 1) return;
  play(sound_ok);
  tint(img_button_right, but_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickRight2(busy); });
}

// Common first step of both page turns. The arrow loses its pressed tint and the cursor is parked
// before the parts it may point at move away.
void app_1_tests::start_page_change(int, bool left) {
  park_cursor();
  tint(left ? img_button_left : img_button_right, but_normal);
  trigger(side_menu_animator, "leave");
  trigger(menu_hand_animator, "hide_info");
  if (G::players > 1) trigger(side_menu_animator, "multi_out");
}

void app_1_tests::ClickLeft2(BusyHold busy) {
  start_page_change(-1, true);
  WaitAndDo(0.3f, [this, busy] { ClickLeft3(busy); });
}
void app_1_tests::ClickLeft3(BusyHold busy) {
  trigger(menu_hand_animator, "leave");
  trigger(menu_buttons_animator, "leave");
  WaitAndDo(0.7f, [this, busy] { ClickLeft4(busy); });
}
void app_1_tests::ClickLeft4(BusyHold busy) {
  // Remembers which arrow turned the page, so that choose_first_button puts the highlight back on
  // it and the user can go on paging.
  put_cursor_sides = 1;
  // ClickLeft let only pages 1 and 2 through and the hold has blocked input since, so the result
  // is 0 or 1.
  PrepairAll(G::inittest - 1);
  WaitAndDo(0.1f, [this, busy] { BringHandPlusMenusUp(busy); });
}
void app_1_tests::ClickRight2(BusyHold busy) {
  start_page_change(1, false);
  WaitAndDo(0.3f, [this, busy] { ClickRight3(busy); });
}
void app_1_tests::ClickRight3(BusyHold busy) {
  trigger(menu_hand_animator, "leave");
  trigger(menu_buttons_animator, "leave");
  WaitAndDo(0.7f, [this, busy] { ClickRight4(busy); });
}
void app_1_tests::ClickRight4(BusyHold busy) {
  put_cursor_sides = 2;
  // By the same reasoning this gives page 1 or 2, as ClickRight turns only pages 0 and 1.
  PrepairAll(G::inittest + 1);
  WaitAndDo(0.1f, [this, busy] { BringHandPlusMenusUp(busy); });
}

// ---------------------------------------------------------------------------------------
// Cursor layer and small entry points

void app_1_tests::MoveCursorBack(int goback) {
  // 0 selects the normal trail pair, 1 and 2 the front pair. Another value is stored but leaves
  // the visible pair as it is.
  cursonintheback = goback;
  if (goback == 0)
    show(mouse1, true), show(mouse2, true), show(mouseF1, false), show(mouseF2, false);
  else if (goback == 1 || goback == 2)
    show(mouse1, false), show(mouse2, false), show(mouseF1, true), show(mouseF2, true);
}

// The depth given by the caller is replaced by 10, the same depth used wherever this class sets
// the position.
void app_1_tests::SetCursorPosition(Vec3 p) { cursor_position = {p.x, p.y, 10}; }
void app_1_tests::GoToExitButton() { ChooseButton(20); }
// The target must exist on the page: page 2 ends at help button 13, while the pages with six have
// a 16.
void app_1_tests::EnterHandFromLeft() { ChooseButton(G::inittest == 2 ? 13 : 16); }

// ---------------------------------------------------------------------------------------
// Highlight

Handle<Image> app_1_tests::test_button_image(int page, int n) const {
  // An empty handle stands for no such button. A page outside 0..2 has no buttons and ends here,
  // so the last choice below can only mean page 2. The lookups that follow work the same way.
  if (n < 1 || n > buttons_on_page(page)) return {};
  return page == 0 ? img_buttonA[n - 1] : page == 1 ? img_buttonB[n - 1] : img_buttonC[n - 1];
}
Handle<Image> app_1_tests::help_button_image(int page, int n) const {
  if (n < 1 || n > buttons_on_page(page)) return {};
  return page == 0   ? img_buttonInfoA[n - 1]
         : page == 1 ? img_buttonInfoB[n - 1]
                     : img_buttonInfoC[n - 1];
}
Handle<Object> app_1_tests::test_button_spot(int page, int n) const {
  if (n < 1 || n > buttons_on_page(page)) return {};
  return page == 0   ? cursor_buttonA[n - 1]
         : page == 1 ? cursor_buttonB[n - 1]
                     : cursor_buttonC[n - 1];
}
Handle<Object> app_1_tests::help_button_spot(int page, int n) const {
  if (n < 1 || n > buttons_on_page(page)) return {};
  return page == 0   ? cursor_buttonInfoA[n - 1]
         : page == 1 ? cursor_buttonInfoB[n - 1]
                     : cursor_buttonInfoC[n - 1];
}
Handle<engine::Text> app_1_tests::test_label(int page, int n) const {
  if (n < 1 || n > buttons_on_page(page)) return {};
  return page == 0 ? textA[n - 1] : page == 1 ? textB[n - 1] : textC[n - 1];
}
Handle<Image> app_1_tests::help_cable(int page, int n) const {
  if (n < 1 || n > buttons_on_page(page)) return {};
  return page == 0 ? lineCable[n - 1] : page == 1 ? fingerCable[n - 1] : extraCable[n - 1];
}

void app_1_tests::color_hand_part(int page, int n, bool selected) {
  if (page == 0) {
    if (n >= 1 && n <= 6) tint(line[n - 1], selected ? line_selected : line_normal);
  } else if (page == 1) {
    const Color c = selected ? finger_selected : finger_normal;
    // On the fingers page button 1 stands for the whole set, and buttons 2..6 for single entries:
    // button 4 colours finger[2].
    if (n == 1)
      for (auto& f : finger) tint(f, c);
    else if (n >= 2 && n <= 6) tint(finger[n - 2], c);
  } else if (page == 2) {
    if (n >= 1 && n <= 3) tint(extra[n - 1], selected ? finger_selected : finger_normal);
  }
}

void app_1_tests::set_arrow_colors() {
  tint(img_button_left, sidemenu_left ? but_normal : but_deactive_normal);
  tint(img_button_right, sidemenu_right ? but_normal : but_deactive_normal);
}

// Moves the highlight to an item: the cursor target, the colours and G::joystickno change
// together. Numbers 1..6 are tests, 11..16 help buttons, 20..22 the side buttons, and 0 clears the
// highlight without a sound. Other numbers change nothing.
void app_1_tests::ChooseButton(int which) {
  const int p = G::inittest;
  const bool page_ok = p >= 0 && p <= 2;
  if ((which >= 1 && which <= 6) || (which >= 11 && which <= 16)) {
    const bool help = which >= 11;
    const int n = help ? which - 10 : which;
    // Page 2 has only three of each kind, so the image lookups and colours are limited to buttons
    // the page really shows.
    if (page_ok && n <= buttons_on_page(p)) {
      const engine::Vec2 s = spot_of(help ? help_button_spot(p, n) : test_button_spot(p, n));
      cursor_position = {s.x, s.y, 10};
      // The reset has to come before the tints, because it would turn the newly selected button
      // back to normal.
      ResetMainColors();
      tint(help ? help_button_image(p, n) : test_button_image(p, n), but_selected);
      tint(img_button_exit, but_normal);
      set_arrow_colors();
      // Test and help button of the same number share the hand part and the label: choosing 3 or
      // 13 lights the same line. The cable belongs to the help button alone.
      color_hand_part(p, n, true);
      if (auto t = test_label(p, n)) t->set_color(line_selected);
      if (help) tint(help_cable(p, n), cable_selected);
    }
    play(sound_select);
    G::joystickno = which;
    return;
  }
  if (which >= 20 && which <= 22) {
    const Handle<Object>& spot = which == 20   ? cursor_button_exit
                                 : which == 21 ? cursor_button_left
                                               : cursor_button_right;
    const engine::Vec2 s = spot_of(spot);
    cursor_position = {s.x, s.y, 10};
    play(sound_select);
    ResetMainColors();
    tint(img_button_exit, which == 20 ? but_selected : but_normal);
    set_arrow_colors();
    // An arrow without a page behind it can still be highlighted; it then shows the deactivated
    // version of the selected colour.
    if (which == 21) tint(img_button_left, sidemenu_left ? but_selected : but_deactive_selected);
    if (which == 22) tint(img_button_right, sidemenu_right ? but_selected : but_deactive_selected);
    G::joystickno = which;
    return;
  }
  if (which == 0) {
    if (page_ok) {
      park_cursor();
      ResetMainColors();
      tint(img_button_exit, but_normal);
      set_arrow_colors();
    }
    G::joystickno = 0;
  }
}

// Resets the page's buttons, labels, cables and hand parts, but not the exit button or the arrows.
// Callers that move the highlight set those themselves.
void app_1_tests::ResetMainColors() {
  const int p = G::inittest;
  const int n = buttons_on_page(p);
  for (int k = 1; k <= n; ++k) {
    tint(test_button_image(p, k), but_normal);
    tint(help_button_image(p, k), but_normal);
    tint(help_cable(p, k), cable_normal);
    if (auto t = test_label(p, k)) t->set_color(line_normal);
  }
  if (p == 0)
    for (auto& l : line) tint(l, line_normal);
  if (p == 1)
    for (auto& f : finger) tint(f, finger_normal);
  if (p == 2)
    for (auto& e : extra) tint(e, finger_normal);
}

void app_1_tests::ShowFirstMenu(BusyHold busy) {
  // The highlight is placed before the hold is released, so the first key read starts from a valid
  // item.
  choose_first_button();
  busy.release();
}

// In joystick mode, the highlight of a page just shown: the arrow the page was turned by, or
// the first test button.
void app_1_tests::choose_first_button() {
  if (joystick_mode()) {
    if (put_cursor_sides == 2) ChooseButton(22);
    else if (put_cursor_sides == 1) ChooseButton(21);
    else if (put_cursor_sides == 0) ChooseButton(1);
  }
  // Cleared in pointer mode as well; otherwise a later switch to the joystick would jump to an
  // arrow used long before.
  put_cursor_sides = 0;
}

// ---------------------------------------------------------------------------------------
// Pointer handlers

void app_1_tests::Event_Leave_Enter() {
  Event_LoseJoystick();
  tint(img_button_exit, but_selected);
}
void app_1_tests::Event_Leave_Exit() { tint(img_button_exit, but_normal); }
void app_1_tests::Event_Leave_click() {
  play(sound_click);
  tint(img_button_exit, but_pressed);
}
void app_1_tests::Event_Next_Enter() {
  Event_LoseJoystick();
  // The last page's arrow stays in its deactivated colours under the pointer. These handlers ask
  // the page number itself and not the sidemenu flags.
  tint(img_button_right, G::inittest == 2 ? but_deactive_selected : but_selected);
}
void app_1_tests::Event_Next_Exit() {
  tint(img_button_right, G::inittest == 2 ? but_deactive_normal : but_normal);
}
void app_1_tests::Event_Next_click() {
  play(sound_click);
  tint(img_button_right, G::inittest == 2 ? but_deactive_pressed : but_pressed);
}
void app_1_tests::Event_Previous_Enter() {
  Event_LoseJoystick();
  tint(img_button_left, G::inittest == 0 ? but_deactive_selected : but_selected);
}
void app_1_tests::Event_Previous_Exit() {
  tint(img_button_left, G::inittest == 0 ? but_deactive_normal : but_normal);
}
void app_1_tests::Event_Previous_click() {
  play(sound_click);
  tint(img_button_left, G::inittest == 0 ? but_deactive_pressed : but_pressed);
}

void app_1_tests::Event_Button_Enter(int n) {
  Event_LoseJoystick();
  const int p = G::inittest;
  if (n < 1 || n > buttons_on_page(p)) return;
  tint(test_button_image(p, n), but_selected);
  color_hand_part(p, n, true);
  if (auto t = test_label(p, n)) t->set_color(line_selected);
}
void app_1_tests::Event_Button_Exit(int n) {
  const int p = G::inittest;
  if (n < 1 || n > buttons_on_page(p)) return;
  tint(test_button_image(p, n), but_normal);
  // Entering also lit the hand part and the label, so leaving resets the whole page and not just
  // this button.
  ResetMainColors();
}
void app_1_tests::Event_Button_click(int n) {
  play(sound_click);
  const int p = G::inittest;
  if (n < 1 || n > buttons_on_page(p)) return;
  tint(test_button_image(p, n), but_pressed);
}
void app_1_tests::Event_ButtonInfo_Enter(int which) {
  Event_LoseJoystick();
  const int p = G::inittest, n = which - 10;
  if (n < 1 || n > buttons_on_page(p)) return;
  tint(help_button_image(p, n), but_selected);
  color_hand_part(p, n, true);
  if (auto t = test_label(p, n)) t->set_color(line_selected);
  // The cable is lit only from the help button; entering the test button of the same number leaves
  // it normal.
  tint(help_cable(p, n), cable_selected);
}
void app_1_tests::Event_ButtonInfo_Exit(int which) {
  const int p = G::inittest, n = which - 10;
  if (n < 1 || n > buttons_on_page(p)) return;
  tint(help_button_image(p, n), but_normal);
  ResetMainColors();
}
void app_1_tests::Event_ButtonInfo_click(int which) {
  play(sound_click);
  const int p = G::inittest, n = which - 10;
  if (n < 1 || n > buttons_on_page(p)) return;
  tint(help_button_image(p, n), but_pressed);
}

// ---------------------------------------------------------------------------------------
// Input mode switches and cursor trails

void app_1_tests::Event_LoseJoystick() {
  if (!pointer_leaves_joystick()) return;
  // The new mode must be in place before the trails are switched, because Event_LoseJoystickTrails
  // decides by it whether they stay visible.
  G::GL_INPUT = pointer_mode();
  Event_LoseJoystickTrails();
  ChooseButton(0);
  play(sound_click);
}
void app_1_tests::Activated_Touch() { Event_LoseJoystick(); }

void app_1_tests::Activated_Joystick() {
  if (!joystick_takes_over(true)) return;
  // Puts the highlight on an item at once, since the pointer mode had cleared it and navigation
  // needs a starting point.
  choose_first_button();
  Event_ShowJoystickTrails();
}

// The shown pair is always the pair that the per-frame glide moves: the normal pair for
// layer 0, the front pair for layers 1 and 2 (the question screen passes its own layer).
void app_1_tests::set_trails(bool normal_pair_shown, bool follow) {
  show(mouse1, normal_pair_shown), show(mouse2, normal_pair_shown);
  show(mouseF1, !normal_pair_shown), show(mouseF2, !normal_pair_shown);
  for (auto* f : {&mousefollowF1, &mousefollowF2, &mousefollow1, &mousefollow2})
    if (*f) (*f)->enabled = follow;
}

void app_1_tests::Event_LoseJoystickTrails() { Event_LoseJoystickTrails(cursonintheback); }
void app_1_tests::Event_LoseJoystickTrails(int layer) {
  // In a TV build the trails stay as they are when the pointer takes over.
  if (tv_build()) return;
  if (G::GL_INPUT == input_mode::kMouse) {
    set_trails(layer == 0, true);
  } else {
    // Touch has no resting pointer to follow, so both pairs are hidden and their followers
    // stopped.
    show(mouse1, false), show(mouse2, false), show(mouseF1, false), show(mouseF2, false);
    for (auto* f : {&mousefollowF1, &mousefollowF2, &mousefollow1, &mousefollow2})
      if (*f) (*f)->enabled = false;
  }
}

void app_1_tests::Event_ShowJoystickTrails() { Event_ShowJoystickTrails(cursonintheback); }
void app_1_tests::Event_ShowJoystickTrails(int layer) {
  // Followers run only for the mouse. In joystick mode they are off, as cursor_step moves the pair
  // itself and the two would pull against each other.
  set_trails(layer == 0, G::GL_INPUT == input_mode::kMouse);
}

// ---------------------------------------------------------------------------------------
// Navigation

void app_1_tests::myTouchJoystick(int d) {
  if (!(nav::is_move(d) || d == nav::kConfirm || d == nav::kBack)) return;
  if (!joystick_mode()) {
    if (d == nav::kConfirm) return;
    if (d == nav::kBack) ClickExit();
    else Activated_Joystick();
  }
  const int h = G::joystickno;
  const int p = G::inittest;
  const nav::Graph graph = p == 0   ? nav::Graph(kPage0Graph)
                           : p == 1 ? nav::Graph(kPage1Graph)
                           : p == 2 ? nav::Graph(kPage2Graph)
                                    : nav::Graph(kNoPageGraph);
  if (nav::is_move(d)) {
    // The table turns the present highlight and direction into a target: on page 0, down from 3
    // gives 4 and right from 3 gives 22. The hand is no item of its own, so its mark is resolved
    // by page.
    const int to = graph.to(h, d);
    if (to == kHand) EnterHandFromLeft();
    else if (to != nav::kNoMove) ChooseButton(to);
    return;
  }
  // Confirm presses the highlight; back goes to the exit button, or presses it.
  const bool confirm = d == nav::kConfirm;
  // The order matters. On the exit button both confirm and back press it; from any other item of
  // the page back only moves there. The branches after that are therefore reached by confirm, or
  // with a highlight the graph does not know, such as 0.
  if (h == 20) ClickExit();
  else if (!confirm && graph.find(h)) ChooseButton(20);
  else if (h >= 1 && h <= 6) ClickTextButton(h, true);
  else if (h == 21) ClickLeft();
  else if (h == 22) ClickRight();
  else if (h >= 11 && h <= 16 && graph.find(h)) ClickInfoButton(h);
}

// ---------------------------------------------------------------------------------------
// Per-frame input and trails

void app_1_tests::update() {
  read_input();
  cursor_step();
}

void app_1_tests::read_input() {
  // Input belongs to the list only while no dialogue has the focus, no timed chain is running, and
  // neither a test nor a group's turn is under way.
  if (G::dialogue_open != focus::kNone || movingnow || testing_rightnow != 0 || multiplayer_playing != 0)
    return;
  if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void app_1_tests::cursor_step() {
  if (testing_rightnow != 0 || multiplayer_playing != 0 || !joystick_mode()) return;
  const int p = G::inittest, h = G::joystickno;
  // A help button's spot is read again each frame and not just when chosen, so the cursor keeps to
  // it if the hand moves.
  if (p >= 0 && p <= 2 && h >= 11 && h <= 10 + buttons_on_page(p)) {
    const engine::Vec2 s = spot_of(help_button_spot(p, h - 10));
    cursor_position = {s.x, s.y, 10};
  }
  // The share of the remaining way covered in this frame, independent of the frame rate: 1/60 s
  // gives 1 - exp(-16/60), about 0.23, and two frames of 1/120 s together cover the same. The
  // clamp keeps it within 0..1, so the cursor cannot overshoot.
  const float f = engine::clamp01(1 - std::exp(-16 * engine::clock().unscaled_delta));
  // The trails live in canvas space, so the camera's conversion keeps x and y.
  const Vec3 target = cursor_position;
  const bool normal = cursonintheback == 0;
  // Only the pair of the current layer glides. A missing trail is skipped and the other one still
  // moves.
  for (const Handle<Object>* o : {normal ? &mouse1 : &mouseF1, normal ? &mouse2 : &mouseF2}) {
    Object* t = o->get();
    if (!t) continue;
    engine::Vec2 pos = engine::ui::world_position(*t);
    engine::ui::set_world_position(*t, {pos.x + (target.x - pos.x) * f, pos.y + (target.y - pos.y) * f});
    // The depth glides by the same share, towards the 10 stored with each target.
    t->rect().depth += (target.z - t->rect().depth) * f;
  }
}

// ---------------------------------------------------------------------------------------
// Small helpers

void app_1_tests::park_cursor() {
  const engine::Vec2 s = spot_of(mouse_out_spot);
  cursor_position = {s.x, s.y, 10};
}

void app_1_tests::play(const Handle<engine::AudioSource>& s) const { play_if_sound_on(s); }

void app_1_tests::trigger(const Handle<engine::Animator>& a, const char* name) const {
  if (a) a->set_trigger(name);
}

}  // namespace vellmira
