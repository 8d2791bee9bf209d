/*
 * Runs the results panel: a hand with fifteen numbered spots, a scrolling text, and the e-mail and
 * exit buttons. Preparing it counts the finished tests and shows a summary; pressing a spot fades
 * the text out, swaps in that test's reading and fades it back. Presses run as chains of delayed
 * steps that carry a hold from busy_ until their last step, while entering and leaving keep theirs
 * in coming_in_ and leaving_. Keys and joystick come in through update, pointer and touch through
 * their handlers, and both end in the same Click methods. isatNumber tells what the text shows, 0
 * being the summary.
 */
#include "src/readings/results.h"

#include <cmath>

#include "engine/anim/tween.h"
#include "engine/input/input.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "src/core/email_export.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/nav_graph.h"
#include "src/core/hooks.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/readings/functions_testing.h"
#include "src/readings/names.h"
#include "src/readings/scene_lookup.h"

namespace vellmira {

using engine::Color;
using engine::Object;
using G = globals;

// ---------------------------------------------------------------------------------------
// Creation

void hand_outcome::awake() {
  // An object already set in the scene is kept; the lookup only fills an empty reference.
  if (!Cinput_emails_internet)
    Cinput_emails_internet = readings::scene_object(object(), "input_emails_internet");
  float size = 0, scale = 0;
  // On the phones of both classes the results text's capitals stand at least 1.8 mm high, the
  // buttons' labels' 1.4 mm.
  if (G::GL_GUISIZE == size_class::kMediumScreen || G::GL_GUISIZE == size_class::kSmallScreen)
    size = 47, scale = 0.5f;
  // For other size classes size stays 0 and the scene's own font, button scale and layout remain
  // untouched.
  if (size == 0) return;
  if (scroller_intext) scroller_intext->set_font_size(size);
  for (auto* o : {&main_exit_butt, &main_email_butt})
    if (*o) (*o)->rect().scale = {scale, scale, (*o)->rect().scale.z};
  lay_out_for_finger();
}

// On a phone the card takes the screen's height and nearly its width, and the hand, drawn at
// 1.5, stands at its left with its spots over that height: each spot takes a finger's 7 mm
// between its neighbours and its number reads (capitals of 1.4 mm). The text and its buttons
// take the room to the right of the hand.
void hand_outcome::lay_out_for_finger() {
  Object* card = object()->child("results_card");
  // The hand has no reference of its own; it is reached as the parent of the first spot's image.
  Object* hand = im_no[0] ? im_no[0]->object()->parent() : nullptr;
  Object* group = canvas_text ? canvas_text->object() : nullptr;
  Object* view = rct_big_text_content ? rct_big_text_content->parent() : nullptr;
  // Checked before anything is moved, so the layout is either applied to card, hand and text
  // together or not at all.
  if (!card || !hand || !group || !view) return;
  constexpr float kHand = 1.5f, kHeight = 1080;
  // With a canvas 1920 wide, w is 1880, the hand stands at x -460 and its spots run from -880 to
  // -20. The text then goes from 20 to 830, so tw is 810, and the buttons sit at 260 and 590
  // around its middle, 425.
  const float w = engine::ui::canvas().width - 40;
  card->rect().set_size(w, kHeight);
  // The spots reach 420 left of the hand's middle and 440 right of it, 548 below and 460 above.
  hand->rect().scale = {kHand, kHand, 1};
  // The 44 evens out the unequal reach of the spots: 548 below and 460 above become -504 and 504,
  // inside the card's half height of 540.
  hand->rect().anchored_position = {-w / 2 + 480, 44};
  // The text from 40 right of the hand's spots (the back marker's frame stands 20 beyond them)
  // to its scroll bar by the card's rim, and from under the card's top down to the buttons.
  const float left = -w / 2 + 960, right = w / 2 - 110, top = kHeight / 2 - 60, bottom = -340;
  const float tw = right - left, th = top - bottom;
  group->rect().anchored_position = {(left + right) / 2, (top + bottom) / 2};
  group->rect().set_size(tw + 40, th);
  view->rect().set_size(tw, th);
  if (scr_big_text) {
    scr_big_text->object()->rect().anchored_position.x = tw / 2 + 20;
    scr_big_text->object()->rect().set_size(16, th);
  }
  if (img_big_text) img_big_text->object()->rect().set_size(tw + 20, th + 20);
  // Side by side under the text, from the card's bottom edge.
  const float middle = (left + right) / 2;
  if (main_email_butt) main_email_butt->rect().anchored_position = {middle - 165, 110};
  if (main_exit_butt) main_exit_butt->rect().anchored_position = {middle + 165, 110};
}

// ---------------------------------------------------------------------------------------
// Opening

void hand_outcome::prepare_Outcome() {
  // A player count of 0 is turned into 1 before the panel uses it.
  if (G::players == 0) G::players = 1;
  // Held until SelectInitialButton releases it at the end of the entry.
  coming_in_ = busy_.sequence();
  G::dialogue_open = focus::kResults;
  start_routine(prepare_OutcomeCo());
}

// Order matters: the tests are checked first, then counted, and only then is the summary built,
// because TextForAll prints tests_completed. Entry 0 of buttonactive is unused, while im_no starts
// at 0, hence t - 1. Without Cfunctions_testing every spot is shown as off.
engine::Routine hand_outcome::prepare_OutcomeCo() {
  show(back_button, false);
  tests_completed = 0;
  buttonactive.fill(0);
  for (int t = 1; t <= 15; ++t)
    if (Cfunctions_testing && Cfunctions_testing->finished_Test(t) == 1) buttonactive[t] = 1;
  for (int t = 1; t <= 15; ++t)
    if (im_no[t - 1]) im_no[t - 1]->sprite = buttonactive[t] == 1 ? button_on : button_off;
  for (int t = 1; t <= 15; ++t) tests_completed += buttonactive[t];
  if (lng_big_text) lng_big_text->SetCode(TextForAll());
  if (G::players <= 1 && scr_big_text) scr_big_text->set_value(1);
  isatNumber = 0;
  co_await engine::next_frame();
}

void hand_outcome::StartComeIn() { trigger("comein"); }
void hand_outcome::MiddleComingIn() { trigger("hand_open"); }

void hand_outcome::FinishComingIn() {
  trigger("hand_moving");
  SelectInitialButton();
}

// Ends the entry. With a joystick the exit button gets the first highlight, so that G::joystickno
// holds a number this panel knows; otherwise nothing is highlighted.
void hand_outcome::SelectInitialButton() {
  if (joystick_mode()) SelectButton(21);
  G::dialogue_open = focus::kResults;
  coming_in_.release();
}

void hand_outcome::MiddleLeave() { trigger("hand_close"); }
void hand_outcome::StartLeave() { trigger("leave"); }
void hand_outcome::PlaySlide() { play(sound_slide); }

// Last step of leaving. Focus and highlight number are handed back before the main menu is called,
// and its button 5 is chosen only in joystick mode. The hold taken in ClickExit is released at the
// very end.
void hand_outcome::FinishLeave() {
  object()->set_active(false);
  G::dialogue_open = focus::kNone;
  G::joystickno = 5;
  if (Capp_0_main) {
    if (joystick_mode()) hooks::main_menu::ChooseButton(*Capp_0_main, 5);
    hooks::main_menu::ReturnFromResults(*Capp_0_main);
  }
  leaving_.release();
}

// ---------------------------------------------------------------------------------------
// Texts

std::string hand_outcome::profile_label() const {
  // The main menu's own label wins when its hook is installed. Otherwise the selected profile's
  // name is used, and a general text when the selection is no profile or its name is blank.
  if (Capp_0_main && hooks::main_menu::GetKartelaName.is_set())
    return hooks::main_menu::GetKartelaName(*Capp_0_main);
  const int u = G::user_selected;
  if (G::is_profile(u) && !readings::is_blank_name(G::user_name[u])) return G::user_name[u];
  return LoadTextMain(4);
}

// Returns codes and markup for lng_big_text rather than finished text. Only the profile label goes
// through literal_part, which sets it apart from the codes around it. With 7 finished tests the
// count reads 7/15.
std::string hand_outcome::TextForAll() const {
  const int gender = functions_testing::profile_gender(G::user_selected);
  return "<size=50>\u203B200|8\u203B</size><br><br>" + functions_testing::player_label(gender) +
         ": " + literal_part(profile_label()) + ".<br>\u203B200|20\u203B " +
         std::to_string(tests_completed) + "/15.<br><br>\u203B200|21";
}

// Uses the count taken when the panel was prepared, so it agrees with the summary.
std::string hand_outcome::ReturnTestCompleted() const {
  return LoadTextMain(20) + " " + std::to_string(tests_completed) + "/15.";
}

std::string hand_outcome::ReturnEmailSubject() const {
  return mail_subject(G::CL_TITLE + " " + profile_label() + ": " + ReturnTestCompleted());
}

// Sends what the text area holds at that moment: the summary, or the reading of the open spot. The
// footer is added after mail_message has done its work.
std::string hand_outcome::ReturnEmailMessage() const {
  return mail_message(txt_big_text ? txt_big_text->text() : std::string()) + G::CL_FOOTER;
}

// Overwrites slots 0 to 154 of user0_answers with 1, which satisfies every finish row. Choices
// then give their first item, while the sentence of test 6 that needs value 2 in slot 56 stays
// out.
void hand_outcome::FakeResults() {
  for (int s = 0; s <= 154; ++s) G::user0_answers[s] = 1;
}

// ---------------------------------------------------------------------------------------
// Spot press

void hand_outcome::ClickButtonNo(int number) {
  // Starts a chain: 0.1 s in the pressed colour, 0.1 s fade out, swap of the text, 0.1 s wait, 0.1
  // s fade in. The later steps read clickedNumber from the member, so another press must not start
  // before ClickButtonNoAppeared releases the hold.
  play(sound_ok);
  clickedNumber = number;
  BusyHold busy = busy_.sequence();
  color_spot(number, but_pressed);
  WaitAndDo(0.1f, [this, busy] { ClickButtonNo2(busy); });
}

void hand_outcome::ClickButtonNo2(BusyHold busy) {
  color_spot(clickedNumber, but_selected);
  // The fade starts from the present alpha, so a text that is already partly faded does not jump.
  const float from = canvas_text ? canvas_text->alpha : 1;
  engine::Handle<engine::CanvasGroup> g = canvas_text;
  engine::tween_value(this, from, 0, 0.1f,
                      [g](float a) {
                        if (g) g->alpha = a;
                      })
      .ease(engine::Ease::InOutSine)
      .on_complete([this, busy] { ClickButtonNoDissapear(busy); });
}

void hand_outcome::ClickButtonNoDissapear(BusyHold busy) {
  // The text is swapped here, once the fade out is complete. A spot other than the open one opens
  // its reading; the open one closes it. From the summary, pressing 4 fires "no4" and sets
  // isatNumber to 4; pressing 4 again fires "no0" and brings the summary back.
  if (clickedNumber != isatNumber) {
    if (back_button && clickedNumber >= 1 && clickedNumber <= 15 && im_no[clickedNumber - 1]) {
      // The back button is laid over the pressed spot, which is the one that closes the reading.
      engine::ui::set_world_position(*back_button,
                                     engine::ui::world_position(*im_no[clickedNumber - 1]->object()));
    }
    show(back_button, true);
    trigger("no" + std::to_string(clickedNumber));
    std::string code;
    if (Cfunctions_testing) {
      // The reading names the profile as the panel's heading does.
      if (Cfunctions_testing->player_name)
        Cfunctions_testing->player_name->set_text(engine::plain_run(profile_label()));
      code = Cfunctions_testing->SetResultsText(clickedNumber);
    }
    if (lng_big_text) lng_big_text->SetCode(code);
    isatNumber = clickedNumber;
  } else {
    show(back_button, false);
    trigger("no0");
    if (lng_big_text) lng_big_text->SetCode(TextForAll());
    isatNumber = 0;
  }
  WaitAndDo(0.1f, [this, busy] { ClickButtonNoDissapearLater(busy); });
}

void hand_outcome::ClickButtonNoDissapearLater(BusyHold busy) {
  // The scroll bar is reset while the text is still invisible, so the jump is not seen.
  if (G::players <= 1 && scr_big_text) scr_big_text->set_value(1);
  const float from = canvas_text ? canvas_text->alpha : 0;
  engine::Handle<engine::CanvasGroup> g = canvas_text;
  engine::tween_value(this, from, 1, 0.1f,
                      [g](float a) {
                        if (g) g->alpha = a;
                      })
      .ease(engine::Ease::InOutSine)
      .on_complete([this, busy] { ClickButtonNoAppeared(busy); });
}

// The end of the chain; a new step added to it must pass the hold on to here.
void hand_outcome::ClickButtonNoAppeared(BusyHold busy) { busy.release(); }

// ---------------------------------------------------------------------------------------
// E-mail and leaving

void hand_outcome::ClickExportEmail() {
  play(sound_ok);
  BusyHold busy = busy_.sequence();
  tint(img_button_email, but_pressed);
  WaitAndDo(0.1f, [this, busy] { ClickExportEmail2(busy); });
}

void hand_outcome::ClickExportEmail2(BusyHold busy) {
  // A joystick user still has the highlight on this button after the press, so it returns to the
  // selected colour instead of the normal one.
  tint(img_button_email, joystick_mode() ? but_selected : but_normal);
  open_email_export(*this);
  busy.release();
}

void hand_outcome::ClickExit() {
  play(sound_ok);
  // Kept in a member and not passed along, because the release comes in FinishLeave, after the
  // leave animation, which the delayed call does not reach.
  leaving_ = busy_.sequence();
  tint(img_button_exit, but_pressed);
  WaitAndDo(0.1f, [this] { ClickExit2(); });
}

void hand_outcome::ClickExit2() {
  tint(img_button_exit, but_normal);
  if (joystick_mode() && Capp_0_main) hooks::main_menu::MousePositionOut(*Capp_0_main);
  show(back_button, false);
  StartLeave();
}

// ---------------------------------------------------------------------------------------
// Highlight and navigation

void hand_outcome::color_spot(int n, Color c) {
  // Numbers outside 1 to 15 are ignored, so callers may pass 0, 20 or 21.
  if (n >= 1 && n <= 15) tint(im_no[n - 1], c);
}

void hand_outcome::SelectButton(int which) {
  const bool spot = which >= 1 && which <= 15;
  // Accepts 0, the spots 1 to 15, e-mail 20 and exit 21. Anything else leaves colours and
  // G::joystickno as they are.
  if (which != 0 && !spot && which != 20 && which != 21) return;
  // 0 clears the highlights and hides the back button, without a sound and without changing
  // G::joystickno.
  if (which == 0) {
    for (int n = 1; n <= 15; ++n) color_spot(n, but_normal);
    tint(img_button_email, but_normal);
    tint(img_button_exit, but_normal);
    show(back_button, false);
    return;
  }
  const engine::Handle<Object>& target = spot          ? spot_no[which - 1]
                                         : which == 20 ? spot_button_email
                                                       : spot_button_exit;
  if (target && Capp_0_main) {
    engine::Vec2 p = engine::ui::world_position(*target);
    hooks::main_menu::SetCursorPosition(*Capp_0_main, {p.x, p.y, 10});
  }
  play(sound_select);
  // Every item is coloured anew, so one highlight remains whatever was lit before: for 20, all
  // spots and the exit button turn normal.
  for (int n = 1; n <= 15; ++n) color_spot(n, n == which ? but_selected : but_normal);
  tint(img_button_email, which == 20 ? but_selected : but_normal);
  tint(img_button_exit, which == 21 ? but_selected : but_normal);
  G::joystickno = which;
}

void hand_outcome::myTouchJoystick(int direction) {
  // Outside joystick mode nothing is highlighted, so confirm has no target and is dropped. Back
  // leaves at once, and a direction only wakes the joystick.
  if (!joystick_mode()) {
    if (direction == nav::kConfirm) return;
    if (direction == nav::kBack) Touch_ClickExit();
    else Activated_Joystick();
    return;
  }
  const int h = G::joystickno;
  const bool spot = h >= 1 && h <= 15;
  // The number is shared with other screens, so a value that is not one of this panel's items is
  // ignored.
  if (!spot && h != 20 && h != 21) return;
  // The spots 1..15, then the e-mail button 20 and the exit button 21, in a ring.
  static constexpr auto kGraph = nav::ring({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 21});
  // In the ring 20 lies between 15 and 21, and 21 closes it to 1. Other directions change no
  // highlight; the vertical axis scrolls the text.
  switch (direction) {
    case nav::kLeft:
    case nav::kRight: SelectButton(nav::Graph(kGraph).to(h, direction)); break;
    case nav::kConfirm:
      if (spot) ClickButtonNo(h);
      if (h == 20) ClickExportEmail();
      if (h == 21) ClickExit();
      break;
    case nav::kBack:
      // Back takes two presses from a spot: the first moves to the exit button, the second leaves.
      if (h == 21) ClickExit();
      else SelectButton(21);
      break;
    default: break;
  }
}

void hand_outcome::Event_LoseJoystick() {
  if (!pointer_leaves_joystick()) return;
  // The mode is switched before the highlights are cleared, so code that asks for the mode from
  // here on sees touch.
  G::GL_INPUT = input_mode::kTouch;
  SelectButton(0);
  play(sound_click);
  if (Capp_0_main) hooks::main_menu::Event_LoseJoystickTrails(*Capp_0_main);
}

void hand_outcome::Activated_Joystick() {
  if (!joystick_takes_over()) return;
  SelectButton(21);
}

// ---------------------------------------------------------------------------------------
// Pointer and touch handlers

void hand_outcome::Event_Number_Enter(int whichnumber) {
  // Must come before the colouring: when it ends joystick mode it calls SelectButton(0), which
  // would wipe a highlight set earlier.
  Event_LoseJoystick();
  color_spot(whichnumber, but_selected);
}
void hand_outcome::Event_Number_Exit(int whichnumber) { color_spot(whichnumber, but_normal); }
// Gives only the sound and the pressed colour; the reading is opened through Touch_ClickButtonNo.
void hand_outcome::Event_Number_click(int whichnumber) {
  play(sound_click);
  color_spot(whichnumber, but_pressed);
}
void hand_outcome::Event_Export_Enter() {
  Event_LoseJoystick();
  tint(img_button_email, but_selected);
}
void hand_outcome::Event_Export_Exit() { tint(img_button_email, but_normal); }
void hand_outcome::Event_Export_click() {
  play(sound_click);
  tint(img_button_email, but_pressed);
}
void hand_outcome::Event_Exit_Enter() {
  Event_LoseJoystick();
  tint(img_button_exit, but_selected);
}
void hand_outcome::Event_Exit_Exit() { tint(img_button_exit, but_normal); }
void hand_outcome::Event_Exit_click() {
  play(sound_click);
  tint(img_button_exit, but_pressed);
}

void hand_outcome::Touch_ClickButtonNo(int tnumber) {
  // Keeps a tap from starting a second chain while the panel is busy.
  if (movingnow) return;
  if (tv_build()) SelectButton(tnumber);
  else Event_LoseJoystick();
  ClickButtonNo(tnumber);
}

void hand_outcome::Touch_ClickExportEmail() {
  touch_item(*this, &hand_outcome::SelectButton, 20, &hand_outcome::ClickExportEmail);
}

void hand_outcome::Touch_ClickExit() {
  touch_item(*this, &hand_outcome::SelectButton, 21, &hand_outcome::ClickExit);
}

// ---------------------------------------------------------------------------------------
// Per frame

void hand_outcome::update() {
  if (G::dialogue_open != focus::kResults || movingnow) return;
  read_input();
  // Asked again because read_input may have started a press or moved the focus in this same frame.
  if (G::dialogue_open == focus::kResults && !movingnow) MovingScrollerNow();
}

void hand_outcome::read_input() {
  UpDownAxisValue = joystick::axis("Vertical");  // scrolls the text
  // A result of 0 means no input. A direction and a key can both arrive in one frame; the key then
  // acts on the newly highlighted item.
  if (const int dir = joystick::read_horizontal(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void hand_outcome::MovingScrollerNow() {
  const float a = UpDownAxisValue;
  if (a != 0) {
    // The indicator shows how hard the stick is pushed: at -0.5 its alpha is 0.1 and the content
    // moves by 10, at full push 0.2 and 20.
    colorb.a = std::fabs(a) * 0.2f;
    tint(img_big_text, colorb);
    engine::scroll_content(rct_big_text_content.get(), {0, a * -20});
  } else if (img_big_text && img_big_text->color.a != 0) {
    // Reached once after scrolling stops; later frames find the alpha at 0 and skip the tint.
    colorb.a = 0;
    tint(img_big_text, colorb);
  }
}

void hand_outcome::play(const H<engine::AudioSource>& s) const { play_unless_muted(s); }

void hand_outcome::trigger(const std::string& name) const {
  if (CAnimator) CAnimator->set_trigger(name);
}

}  // namespace vellmira
