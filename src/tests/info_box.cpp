/*
 * Opens a help text over the calling screen, scrolls it and passes it on by e-mail. prepare_Info
 * keeps the opener's highlight and focus in fields, takes the focus and triggers "comein";
 * FinishComingIn ends that phase, ClickExit starts the way out, and FinishLeave gives back what
 * was kept and hides the card. In between, update reads the input and passes moves to
 * myTouchJoystick. The step sequences hold movingnow through busy_, and update ignores input while
 * it is set.
 */
#include "src/tests/info_box.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/time/time.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/screen_util.h"
#include "src/core/email_export.h"
#include "src/core/screen_classes.h"

namespace vellmira {

using engine::Color;
using engine::Handle;
using engine::Image;
using G = globals;

void info_box::awake() {
  const int gs = G::GL_GUISIZE;
  // Other size classes keep the layout of the scene.
  if (gs != size_class::kMediumScreen && gs != size_class::kSmallScreen) return;
  // The buttons grow from the scene's 0.55 as the cards do, and stand apart by more than their
  // width. On the phones of both classes the help text's capitals stand at least 1.8 mm high
  // and the buttons' labels 1.4 mm.
  const float font = 47, scale = 0.75f;
  const engine::Vec2 exit_pos = {340, 100};
  const engine::Vec2 mail_pos = gs == size_class::kMediumScreen ? engine::Vec2{120, 100}
                                                                : engine::Vec2{140, 100};
  const engine::Vec2 card = gs == size_class::kMediumScreen ? engine::Vec2{800, 880}
                                                            : engine::Vec2{800, 980};
  const engine::Vec2 area = gs == size_class::kMediumScreen ? engine::Vec2{580, 530}
                                                            : engine::Vec2{580, 620};
  if (scroller_intext) scroller_intext->set_font_size(font);
  if (img_button_exit) {
    auto& r = img_button_exit->object()->rect();
    r.scale = {scale, scale, 1};
    r.anchored_position = exit_pos;
  }
  if (main_email_butt) {
    auto& r = main_email_butt->rect();
    r.scale = {scale, scale, 1};
    r.anchored_position = mail_pos;
  }
  if (rect_card) rect_card->rect().size_delta = card;
  if (rct_big_text) rct_big_text->rect().size_delta = area;
}

// Turns the pressed button and the page into a test number from 1 to 15, or 0 when the page has no
// such button. Pages 0 and 1 have six buttons and page 2 has three: button 13 on page 1 gives 3 +
// 6 = 9, on page 2 it gives 15, and button 14 on page 2 gives 0.
int info_box::card_test() const {
  const int b = button_pressed, p = G::inittest;
  const int buttons = p == 0 || p == 1 ? 6 : p == 2 ? 3 : 0;
  if (b < 11 || b > 10 + buttons) return 0;
  return (b - 10) + 6 * p;
}

std::string info_box::help_text_code() const {
  // Test 1 gives "201|26" and test 15 gives "201|54".
  const int t = card_test();
  return t ? "201|" + std::to_string(2 * t + 24) : std::string();
}

// ---------------------------------------------------------------------------------------
// Opening and closing

void info_box::prepare_Info(int which) {
  button_pressed = which;
  if (G::players == 0) G::players = 1;
  // This hold outlives the function: it blocks update until FinishComingIn releases it.
  coming_in_ = busy_.sequence();
  // The opener's values must be copied before the two globals are overwritten below, because
  // FinishLeave restores them from these fields.
  joystickno = G::joystickno;
  dialogue_open = G::dialogue_open;
  G::dialogue_open = focus::kResults;
  G::joystickno = 0;
  start_routine(prepare_InfoCo());
}

engine::Routine info_box::prepare_InfoCo() {
  if (lng_big_text) {
    lng_big_text->code = help_text_code();
    lng_big_text->SetText();
  }
  if (G::players <= 1 && scr_big_text) scr_big_text->set_value(1);
  if (CAnimator) CAnimator->set_trigger("comein");
  co_await engine::next_frame();
}

void info_box::FinishComingIn() {
  if (joystick_mode()) SelectButton(1);
  coming_in_.release();
}

void info_box::PlaySlide() { play(sound_slide); }

void info_box::Touch_ClickExit() {
  touch_item(*this, &info_box::SelectButton, 1, &info_box::ClickExit);
}

void info_box::ClickExit() {
  play(sound_ok);
  tint(img_button_exit, but_pressed);
  // The hold lasts through the 0.1 s of pressed colour and the "leave" animation, until
  // FinishLeave, so a second press read by update cannot start another exit.
  leaving_ = busy_.sequence();
  WaitAndDo(0.1f, [this] { ClickExit2(); });
}

void info_box::ClickExit2() {
  tint(img_button_exit, but_normal);
  if (CAnimator) CAnimator->set_trigger("leave");
}

void info_box::FinishLeave() {
  G::dialogue_open = dialogue_open;
  G::joystickno = joystickno;
  dialogue_open = focus::kNone;
  joystickno = 0;
  leaving_.release();
  object()->set_active(false);
}

// ---------------------------------------------------------------------------------------
// E-mail export

void info_box::Touch_ClickExportEmail() {
  touch_item(*this, &info_box::SelectButton, 2, &info_box::ClickExportEmail);
}

void info_box::ClickExportEmail() {
  play(sound_ok);
  tint(img_button_email, but_pressed);
  // The closure carries the hold, so the flag stays set until ClickExportEmail2 has opened the
  // export.
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickExportEmail2(busy); });
}

void info_box::ClickExportEmail2(BusyHold busy) {
  tint(img_button_email, joystick_mode() ? but_selected : but_normal);
  open_email_export(*this);
  busy.release();
}

std::string info_box::ReturnEmailSubject() {
  std::string subject = G::CL_TITLE + " ";
  const int t = card_test();
  // A title's number is one below that of its help text: test 1 uses 25 here and 26 in
  // help_text_code. Outside the nine languages 0 to 8, or without a test, the subject keeps just
  // the general title.
  if (t && G::language >= 0 && G::language <= 8) subject += LoadTextUniv(2 * t + 23);
  return mail_subject(subject);
}

std::string info_box::ReturnEmailMessage() {
  return mail_message(txt_big_text ? txt_big_text->text() : std::string()) + G::CL_FOOTER;
}

// ---------------------------------------------------------------------------------------
// Highlight, navigation, mode switches, pointer handlers

void info_box::SelectButton(int which) {
  if (which == 0) {
    tint(img_button_email, but_normal), tint(img_button_exit, but_normal);
    G::joystickno = 0;
  } else if (which == 1) {
    play(sound_select);
    tint(img_button_email, but_normal), tint(img_button_exit, but_selected);
    G::joystickno = 1;
  } else if (which == 2) {
    play(sound_select);
    tint(img_button_email, but_selected), tint(img_button_exit, but_normal);
    G::joystickno = 2;
  }
}

// Outside joystick mode a move just wakes the highlight, while back closes the card. In joystick
// mode back on the e-mail button first goes to exit, so it takes a second back to close.
void info_box::myTouchJoystick(int d) {
  if (!joystick_mode()) {
    if (d == nav::kBack) Touch_ClickExit();
    else if (nav::is_move(d)) Activated_Joystick();
    return;
  }
  const int h = G::joystickno;
  if (h == 1) {
    if (d == nav::kConfirm || d == nav::kBack) ClickExit();
    else if (d == nav::kLeft) SelectButton(2);
  } else if (h == 2) {
    if (d == nav::kRight || d == nav::kBack) SelectButton(1);
    else if (d == nav::kConfirm) ClickExportEmail();
  }
}

void info_box::Event_LoseJoystick() {
  if (!pointer_leaves_joystick()) return;
  G::GL_INPUT = input_mode::kTouch;
  SelectButton(0);
  play(sound_click);
}
void info_box::Activated_Touch() { Event_LoseJoystick(); }
void info_box::Activated_Joystick() {
  if (!joystick_takes_over()) return;
  SelectButton(1);
}

void info_box::Event_Exit_Enter() {
  Event_LoseJoystick();
  tint(img_button_exit, but_selected);
}
void info_box::Event_Exit_Exit() { tint(img_button_exit, but_normal); }
void info_box::Event_Exit_click() {
  play(sound_click);
  tint(img_button_exit, but_pressed);
}
void info_box::Event_Export_Enter() {
  Event_LoseJoystick();
  tint(img_button_email, but_selected);
}
void info_box::Event_Export_Exit() { tint(img_button_email, but_normal); }
void info_box::Event_Export_click() {
  play(sound_click);
  tint(img_button_email, but_pressed);
}

// ---------------------------------------------------------------------------------------
// Per-frame input and scrolling

void info_box::update() {
  if (G::dialogue_open != focus::kResults || movingnow) return;
  UpDownAxisValue = engine::input().axis("Vertical");  // scrolls the text
  if (const int dir = joystick::read_horizontal(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  if (const int key = joystick::read_keys()) myTouchJoystick(key);

  // Asked again because the navigation above may have started an exit or an export in this same
  // frame, and the text should not scroll then.
  if (G::dialogue_open != focus::kResults || movingnow) return;
  const float v = UpDownAxisValue;
  if (v != 0) {
    // The tint grows with the deflection: an axis value of -0.5 gives alpha 0.1 and moves the
    // content by +10 in this frame.
    colorb.a = std::fabs(v) * 0.2f;
    tint(img_big_text, colorb);
    if (rct_big_text_content) rct_big_text_content->rect().anchored_position.y += v * -20.f;
  } else if (colorb.a != 0) {
    // Runs once after scrolling stops; with the alpha back at 0 later frames skip the tint.
    colorb.a = 0;
    tint(img_big_text, colorb);
  }
}

void info_box::play(const Handle<engine::AudioSource>& s) const { play_if_sound_on(s); }

}  // namespace vellmira
