/*
 * Runs the group's results: a row of cards to scroll and a bottom panel with the e-mail and exit
 * buttons. The panel's state is not kept in a field but asked of the animator by tag ("out",
 * "playing" while it peeks, "in") and changed by the triggers "playin", "comein" and "leave".
 * G::joystickno tells who gets the stick: 1 the scrolling, 2 the e-mail button, 3 the exit button.
 * Each frame update first reads input and then scrolls, and scrolling on at the end of the cards
 * brings the panel up. The button actions run 0.1 s after the press under a hold on the busy flag.
 */
#include "src/readings/multiplayer_controller.h"

#include <algorithm>

#include "engine/anim/tween.h"
#include "engine/input/input.h"
#include "engine/time/time.h"
#include "src/core/email_export.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/hooks.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/popup.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/core/transitions.h"
#include "src/readings/outcome.h"
#include "src/readings/scene_lookup.h"

namespace vellmira {

using engine::Color;
using engine::Object;
using G = globals;

// ---------------------------------------------------------------------------------------
// Creation

void multiplayer_controller::awake() {
  // Released in InitControllerCo, so no input is read until that routine has set up the screen.
  arriving_ = busy_.sequence();
  if (!Cinput_emails_internet)
    Cinput_emails_internet = readings::scene_object(object(), "input_emails_internet");
  // At 0.5 the buttons' labels read on the phones of both classes (capitals of 1.4 mm).
  float box_w = 0, max_size = 0, spacing = 0, scale = 0, ex = 0, xx = 0;
  if (G::GL_GUISIZE == size_class::kMediumScreen)
    box_w = 1200, max_size = 39.2f, spacing = -15, scale = 0.5f, ex = -100, xx = 220;
  if (G::GL_GUISIZE == size_class::kSmallScreen)
    box_w = 1380, max_size = 45, spacing = -25, scale = 0.5f, ex = -100, xx = 220;
  // A width of 0 means neither phone class matched, and the scene's layout is kept.
  if (box_w == 0) return;
  if (card_box) card_box->rect().size_delta = {box_w, 450};
  if (text_message) {
    text_message->set_max_font_size(max_size);
    text_message->set_line_spacing(spacing);
  }
  if (rct_email) {
    rct_email->rect().scale = {scale, scale, 1};
    rct_email->rect().anchored_position = {ex, -113};
  }
  if (rct_exit) {
    rct_exit->rect().scale = {scale, scale, 1};
    rct_exit->rect().anchored_position = {xx, -113};
  }
  // On a phone the message takes the panel's width and the room down to the buttons, so it
  // need not shrink below a readable size, and the arrow on the panel's top edge takes a
  // finger's 7 mm.
  if (text_message) {
    // Leaves 50 on each side of a centred text: 1200 gives 1100 and 1380 gives 1280.
    text_message->object()->rect().set_size(box_w - 100, 200);
    text_message->object()->rect().anchored_position.y = 95;
    text_message->set_font_size(40);
    // Replaces the limit set above: the medium class rises from 39.2 to 40 and the small one keeps
    // 45, so the automatic size moves between 37 and 40 or 37 and 45.
    text_message->set_max_font_size(std::max(max_size, 40.f));
    text_message->set_min_font_size(37);
    text_message->set_auto_size(true);
  }
  // Taller there, its foot stands 25 into the panel (at 200), so that the peeking panel still
  // shows it whole.
  if (Object* arrow = card_box ? card_box->child("multi_arrow") : nullptr) {
    arrow->rect().set_size(150, 132);
    // 66 is half the arrow's height of 132, which puts its foot at 200. The panel is 450 high, so
    // its top edge lies at 225, 25 above that foot.
    arrow->rect().anchored_position.y = 200 + 66;
  }
}

void multiplayer_controller::InitController() { start_routine(InitControllerCo()); }

engine::Routine multiplayer_controller::InitControllerCo() {
  // The cards open on player 1, at the left end of the row.
  if (Object* content = scroll_content.get())
    if (engine::ScrollView* view = engine::ScrollView::holding(*content))
      view->set_horizontal_value(0);
  // Focus and highlight are set before the hold is released, so the first update that gets through
  // finds both in place.
  G::dialogue_open = focus::kGroupResults;
  G::joystickno = 1;
  arriving_.release();
  co_await engine::next_frame();
}

// ---------------------------------------------------------------------------------------
// Per frame

void multiplayer_controller::update() {
  if (G::dialogue_open != focus::kGroupResults || movingnow) return;
  read_input();
  // Checked again because read_input may have started an action or moved the focus, and the cards
  // must not scroll in that same frame.
  if (G::dialogue_open != focus::kGroupResults || movingnow) return;
  // On a television both ways of scrolling run in each frame, whatever the highlight; elsewhere
  // the input mode and the highlight choose one.
  if (tv_build()) {
    joystick_scrolling();
    touch_scrolling();
  } else if (G::joystickno == 1 && joystick_mode()) {
    joystick_scrolling();
  } else {
    touch_scrolling();
  }
}

void multiplayer_controller::read_input() {
  // The scrolling takes this frame's stick: released, or away on a button, it stands still.
  UpDownAxisValue = G::joystickno == 1 ? joystick::axis("Vertical") : 0;
  LeftRightAxisValue = G::joystickno == 1 ? joystick::axis("Horizontal") : 0;
  // At highlight 1 the stick belongs to the scrolling, so it makes navigation steps just on the
  // buttons. Keys are read in either case.
  if (G::joystickno >= 2) {
    if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  }
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void multiplayer_controller::joystick_scrolling() {
  const float v = UpDownAxisValue, h = LeftRightAxisValue;
  // A full push down, v = -1, moves the content by 20 in one frame; half a push moves it by 10.
  if (v != 0 || h != 0) engine::scroll_content(scroll_content.get(), {h * -20, v * -20});
  const bool at_end = big_scrollbar && big_scrollbar->value <= 0;
  // `pressure_down` counts frames of pushing down at the end of the cards. At 20 the hidden panel
  // peeks out, and at 40 the peeking panel comes in fully. Pushing down before the end is reached
  // leaves the count unchanged.
  if (v < 0 && at_end) {
    pressure_down += 1;
    if (pressure_down >= 40 && panel_is("playing")) {
      panel_trigger("comein");
      if (joystick_mode()) SetButtons(3);
    } else if (pressure_down >= 20 && pressure_down < 40 && panel_is("out")) {
      panel_trigger("playin");
    }
  } else if (v >= 0 && pressure_down > 0) {
    // Once the push stops, the count runs back one per frame, and a panel that is still peeking
    // leaves at 0. After 25 frames of pushing it therefore stays about 25 frames more.
    pressure_down -= 1;
    if (pressure_down <= 0) {
      pressure_down = 0;
      if (panel_is("playing")) panel_trigger("leave");
    }
  }
}

void multiplayer_controller::touch_scrolling() {
  const float dt = engine::delta_time();
  // Without a scrollbar the value reads as 1, which never changes and is not the end.
  const float value = big_scrollbar ? big_scrollbar->value : 1;
  secondsWaiting2 += dt;
  if (secondsWaiting2 > 0.1f) {
    secondsWaiting2 = 0;
    // Samples the scrollbar about every 0.1 s: a changed value adds one, an unchanged one takes
    // one away. The sixth change in a row, after some 0.6 s of scrolling, sends an open panel
    // back, while a short nudge does not.
    if (value != old_scoller_value) moving_scoller += 1;
    else moving_scoller = std::max(0.f, moving_scoller - 1);
    old_scoller_value = value;
    if (moving_scoller > 5) {
      moving_scoller = 0;
      if (panel_is("in")) Touch_ClickBackToScoller();
    }
  }
  if (big_scrollbar && big_scrollbar->value <= 0 && secondsWaiting == 0 && panel_is("out")) {
    panel_trigger("playin");
    // `secondsWaiting` at 0 means that no peek is being timed, so a tiny value above 0 starts the
    // clock.
    secondsWaiting = 0.001f;
  } else if (secondsWaiting > 0) {
    secondsWaiting += dt;
    if (secondsWaiting > 3) {
      secondsWaiting = 0;
      // Moves the bar just off the end. Left at 0, it would make the panel peek again as soon as
      // it was out.
      if (big_scrollbar && big_scrollbar->value <= 0) big_scrollbar->set_value(0.01f);
      if (panel_is("playing")) panel_trigger("leave");
    }
  }
}

// ---------------------------------------------------------------------------------------
// Highlight and navigation

void multiplayer_controller::SetButtons(int which) {
  switch (which) {
    // Number 0 removes both highlights silently and leaves `joystickno` alone; the other numbers
    // store it below.
    case 0: tint(img_email, clr_normal), tint(img_exit, clr_normal); return;
    case 1:
      play(sound_select);
      tint(img_email, clr_normal), tint(img_exit, clr_normal);
      break;
    case 2:
      play(sound_select);
      tint(img_email, clr_selected), tint(img_exit, clr_normal);
      break;
    case 3:
      play(sound_select);
      tint(img_email, clr_normal), tint(img_exit, clr_selected);
      break;
    default: return;
  }
  G::joystickno = which;
}

void multiplayer_controller::myTouchJoystick(int direction) {
  if (!joystick_mode()) {
    if (direction == nav::kConfirm) return;
    if (direction == nav::kBack) {
      if (panel_is("in")) Touch_ClickBackToScoller();
      else ClickController();
      return;
    }
    // The first direction pressed in touch mode just switches to the joystick and is not carried
    // out as a move as well.
    Activated_Joystick();
    return;
  }
  switch (G::joystickno) {
    case 1:
      if (direction == nav::kConfirm || direction == nav::kBack) ClickController();
      break;
    case 2:
      if (direction == nav::kUp || direction == nav::kBack) ClickBackToScoller();
      if (direction == nav::kRight) SetButtons(3);
      if (direction == nav::kConfirm) ClickExportEmail();
      break;
    case 3:
      if (direction == nav::kUp || direction == nav::kBack) ClickBackToScoller();
      if (direction == nav::kLeft) SetButtons(2);
      if (direction == nav::kConfirm) ClickExit();
      break;
    default: break;
  }
}

void multiplayer_controller::ClickController() {
  // read_input can lead here before the scrolling of the same frame. With the count left at 1,
  // that scrolling would bring it to 0 and could send the peeking panel away with "leave" right
  // after "comein".
  UpDownAxisValue = LeftRightAxisValue = 0;
  pressure_down = 0;
  if (panel_is("out") || panel_is("playing")) {
    panel_trigger("comein");
    if (joystick_mode()) SetButtons(3);
    else G::joystickno = 3;
  }
}

void multiplayer_controller::ClickBackToScoller() {
  // Highlight 1 afterwards gives the stick back to the scrolling.
  panel_trigger("leave");
  if (joystick_mode()) SetButtons(1);
  else G::joystickno = 1;
}

// ---------------------------------------------------------------------------------------
// Pointer, touch and modes

void multiplayer_controller::Event_Export_Enter() {
  Event_LoseJoystick();
  tint(img_email, clr_selected);
}
void multiplayer_controller::Event_Export_Exit() { tint(img_email, clr_normal); }
void multiplayer_controller::Event_Export_click() {
  play(sound_click);
  tint(img_email, clr_pressed);
}
void multiplayer_controller::Event_Leave_Enter() {
  Event_LoseJoystick();
  tint(img_exit, clr_selected);
}
void multiplayer_controller::Event_Leave_Exit() { tint(img_exit, clr_normal); }
void multiplayer_controller::Event_Leave_click() {
  play(sound_click);
  tint(img_exit, clr_pressed);
}

void multiplayer_controller::Touch_ClickExportEmail() {
  if (movingnow) return;
  const bool in = panel_is("in");
  if (tv_build()) SetButtons(2);
  else Event_LoseJoystick();
  // The button acts just when the panel was fully in. On a peeking panel the same press brings it
  // in first, so a touch near the edge does not start an export.
  if (in) {
    ClickExportEmail();
  } else {
    panel_trigger("comein");
    G::joystickno = 3;
  }
}

void multiplayer_controller::Touch_ClickExit() {
  if (movingnow) return;
  // Follows the rule of the e-mail button: a press before the panel is in opens it and does not
  // exit.
  const bool in = panel_is("in");
  if (tv_build()) SetButtons(3);
  else Event_LoseJoystick();
  if (in) {
    ClickExit();
  } else {
    panel_trigger("comein");
    G::joystickno = 3;
  }
}

void multiplayer_controller::Touch_ClickArrow() {
  if (movingnow || panel_is("in")) return;
  Event_LoseJoystick();
  panel_trigger("comein");
  G::joystickno = 3;
}

void multiplayer_controller::Touch_ClickBackToScoller() {
  if (movingnow) return;
  if (!tv_build()) Event_LoseJoystick();
  ClickBackToScoller();
}

void multiplayer_controller::Event_LoseJoystick() {
  // Nothing changes unless the pointer really ends joystick mode, so the enter handlers can call
  // this each time.
  if (!pointer_leaves_joystick()) return;
  G::GL_INPUT = input_mode::kTouch;
  SetButtons(0);
  play(sound_click);
}

void multiplayer_controller::Activated_Joystick() {
  if (!joystick_takes_over()) return;
  SetButtons(3);
  G::dialogue_open = focus::kGroupResults;
}

void multiplayer_controller::PlaySlide() { play(sound_slide); }

// ---------------------------------------------------------------------------------------
// E-mail

outcome* multiplayer_controller::card(int player) const {
  // Gives null for a number outside 1..5, and the e-mail builders check for it.
  switch (player) {
    case 1: return CoutcomeM1.get();
    case 2: return CoutcomeM2.get();
    case 3: return CoutcomeM3.get();
    case 4: return CoutcomeM4.get();
    case 5: return CoutcomeM5.get();
    default: return nullptr;
  }
}

std::string multiplayer_controller::ReturnEmailSubject() const {
  std::string s = G::CL_TITLEM + " ";
  // Outside 2..5 players the subject is the title alone. With three players it is the title, a
  // space and the three name tags parted by ", ".
  if (G::players < 2 || G::players > 5) return mail_subject(s);
  for (int p = 1; p <= G::players; ++p) {
    if (p > 1) s += ", ";
    if (outcome* c = card(p)) s += c->ReturnNameTagMultiplayer();
  }
  return mail_subject(s);
}

std::string multiplayer_controller::ReturnEmailMessage() const {
  const std::string title = Capp_1_tests ? hooks::test_list::ReturnBaraText(*Capp_1_tests)
                                         : std::string();
  std::string m = "<b>" + title + "</b><br><br>";
  if (G::players < 2 || G::players > 5) return mail_message(m) + G::CL_FOOTER;
  static const std::string kDashes = std::string(37, '-') + "<br>";
  // Each player's block is a line of 37 dashes, the underlined name with a colon, and the card's
  // text. A missing card still gets its block, with both texts empty.
  for (int p = 1; p <= G::players; ++p) {
    outcome* c = card(p);
    m += kDashes;
    m += "<u>" + engine::plain_run(c ? c->ReturnNameTagMultiplayer() : std::string()) + ":</u> ";
    m += (c ? c->ReturnBigText() : std::string()) + "<br>";
  }
  m += kDashes + "<br>";
  if (lng_message)
    if (auto* t = lng_message->object()->get<engine::Text>()) m += t->text();
  // The footer is added after mail_message has run, so that call does not work on it.
  return mail_message(m) + G::CL_FOOTER;
}

void multiplayer_controller::ClickExportEmail() {
  play(sound_ok);
  tint(img_email, clr_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickExportEmail2(busy); });
}

void multiplayer_controller::ClickExportEmail2(BusyHold busy) {
  tint(img_email, joystick_mode() ? clr_selected : clr_normal);
  open_email_export(*this);
  // Released after the export has been opened, so update stays shut while that happens.
  busy.release();
}

// ---------------------------------------------------------------------------------------
// Exit

void multiplayer_controller::ClickExit() {
  play(sound_ok);
  tint(img_exit, clr_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickExit2(busy); });
}

void multiplayer_controller::ClickExit2(BusyHold busy) {
  tint(img_exit, clr_normal);
  // Here the hold goes before the test list is called, so the busy flag no longer carries this
  // press when the list takes over.
  busy.release();
  if (Capp_1_tests) hooks::test_list::ClickExitMultiplayer(*Capp_1_tests);
}

void multiplayer_controller::ClickExitFinishCancel() {
  if (joystick_mode()) SetButtons(3);
  else G::joystickno = 3;
  // Without this focus code update would return at once and the results would no longer react.
  G::dialogue_open = focus::kGroupResults;
}

void multiplayer_controller::ClickExitFinishOk() {
  G::dialogue_open = focus::kNone;
  G::inittest = 0;
  // Below 2 the answers in use are the selected profile's again, no longer a group player's.
  G::players = 0;
  G::test_selected = 0;
  if (engine::Scrollbar* bar = multi_scrollbar.get()) {
    // The tween runs for 0.3 s, so its callback checks a handle in case the scrollbar is gone by
    // then.
    engine::Handle<engine::Scrollbar> h = bar;
    engine::tween_value(this, bar->value, 1, 0.3f, [h](float v) {
      if (h) h->set_value(v);
    }).ease(engine::Ease::InOutSine);
  }
  panel_trigger("leave");
  if (multiplayer_scroller) multiplayer_scroller->set_trigger("leave");
  play(sound_slide);
  if (Ctransitions) Ctransitions->GotoPistaTransitionOut("start");
}

// ---------------------------------------------------------------------------------------

bool multiplayer_controller::panel_is(const char* tag) const {
  // Without an animator each tag reads as false, so the steps that depend on the panel's state are
  // skipped.
  return canimator && canimator->is_tag(0, tag);
}

void multiplayer_controller::panel_trigger(const char* name) const {
  if (canimator) canimator->set_trigger(name);
}

void multiplayer_controller::play(const H<engine::AudioSource>& s) const { play_unless_muted(s); }

}  // namespace vellmira
