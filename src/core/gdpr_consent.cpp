/*
 * Asks for advertising consent, stores the answer, shows the matching reply and then lets the
 * scene underneath carry on. The screen is a chain of tweens in which each completion step starts
 * the next one. A BusyHold travels along the chain and is released when the question or a reply
 * has arrived, while the input handlers turn away as long as movingnow is set. On the TV build
 * joystickno tells which button the keys act on.
 */
#include "src/core/gdpr_consent.h"

#include "engine/anim/tween.h"
#include "engine/scene/scene.h"
#include "src/core/ads.h"
#include "src/core/ads_tween.h"
#include "src/core/companies.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/joystick_reader.h"
#include "src/core/popup.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"

namespace vellmira {

namespace {

using engine::Ease;
using ads_tween::run;
using ads_tween::then;

// Layout values for one screen size class, applied once in awake(). The flag set_but2_spacing
// marks whether but2_spacing counts, so a class can keep the template's own line spacing.
struct SizeClass {
  engine::Vec2 que, reply1, reply2;
  float font;
  bool set_but2_spacing;
  float but2_spacing;
  float button_scale;
  // The answer buttons' labels (drawn at button_scale) and the buttons' height, which holds
  // them on two lines.
  float button_font, button_h;
};

// Size classes 1 (medium) and 2 (small); class 0 keeps the template.
constexpr SizeClass kSizes[2] = {
    {{1180, 920}, {940, 450}, {940, 460}, 42, false, 0, 0.6f, 62, 200},
    {{1380, 1015}, {1000, 540}, {1000, 540}, 50, true, -22, 0.7f, 56, 200},
};

void set_size(const engine::Handle<engine::Object>& o, engine::Vec2 s) {
  if (o) o->rect().set_size(s.x, s.y);
}

void set_scale(const engine::Handle<engine::Object>& o, float s) {
  if (o) o->rect().scale = {s, s, 1};
}

}  // namespace

void gdpr_consent::play(const engine::Handle<engine::AudioSource>& s) { play_unless_muted(s); }

void gdpr_consent::awake() {
  // Taken before start() runs, so the hold already exists when the opening slide begins.
  coming_in_ = busy_.sequence();
  const int cls = globals::GL_GUISIZE;
  if (cls != size_class::kMediumScreen && cls != size_class::kSmallScreen) return;
  // The test above lets only classes 1 and 2 through, which are entries 0 and 1 of the table.
  const SizeClass& z = kSizes[cls - 1];
  set_size(que_box, z.que);
  set_size(reply_box1, z.reply1);
  set_size(reply_box2, z.reply2);
  for (auto* t : {&que_title, &que_text, &reply_title1, &reply_text1, &reply_title2, &reply_text2})
    if (*t) (*t)->set_font_size(z.font);
  for (auto* t : {&que_but1, &que_but2})
    if (*t) (*t)->set_font_size(z.button_font);
  if (z.set_but2_spacing && que_but2) que_but2->set_line_spacing(z.but2_spacing);
  for (auto* b : {&button_box1, &button_box2}) {
    set_scale(*b, z.button_scale);
    // Only the height changes; the width is written back as the template has it.
    if (*b) (*b)->rect().set_size((*b)->rect().size_delta.x, z.button_h);
  }
}

// ---------------------------------------------------------------- opening

void gdpr_consent::start() {
  play(sound_slide);
  if (que_cgroup) {
    show(que_cgroup->object(), true);
    run(engine::tween_alpha(que_cgroup.get(), 1, 0.1f), Ease::OutSine, this);
  }
  // The exchange empties coming_in_, so the member does not keep a second hold after PopupShown()
  // has released its own. The step hangs on the slide of 0.2 seconds, which outlasts the fade of
  // 0.1. If que_box is missing, then() runs the step at once and the hold is still released.
  then(engine::tween_move(que_box.get(), {0, 0}, 0.2f), Ease::OutSine, this,
       [this, busy = std::exchange(coming_in_, {})] { PopupShown(busy); });
  run(engine::tween_color(black_back.get(), clr_black, 0.2f), Ease::InOutSine, this);
}

void gdpr_consent::PopupShown(BusyHold busy) {
  busy.release();
  if (tv_build()) SelectButton(1);
}

// ---------------------------------------------------------------- keys (TV build)

void gdpr_consent::update() {
  if (!tv_build() || movingnow) return;
  if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  // The axis input may just have started an answer. Without this second test a key in the same
  // frame could still move the highlight, since SelectButton() does not look at movingnow.
  if (movingnow) return;
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

// With 1 or 2 selected, the directions move between the two answers and confirm gives the selected
// one. With 3, confirm and back both leave the reply. Back does nothing on the question, so the
// keys cannot pass it without an answer.
void gdpr_consent::myTouchJoystick(int direction) {
  using namespace nav;
  if (joystickno == 1 || joystickno == 2) {
    if (direction == kLeft || direction == kUp) SelectButton(1);
    else if (direction == kRight || direction == kDown) SelectButton(2);
    else if (direction == kConfirm) joystickno == 1 ? Touch_Click_Agree() : Touch_Click_NotAgree();
  } else if (joystickno == 3) {
    if (direction == kConfirm || direction == kBack) Touch_Click_Leave();
  }
}

void gdpr_consent::SelectButton(int which) {
  // 0 is allowed and takes the highlight off all four buttons.
  if (which < 0 || which > 3) return;
  joystickno = which;
  const engine::Handle<engine::Object>* buttons[] = {&button_box1, &button_box2, &button_leave1,
                                                     &button_leave2};
  for (int i = 0; i < 4; ++i) {
    // Value 3 lights entries 2 and 3, the leave buttons of both replies, so the caller need not
    // know which reply is up. Values 1 and 2 light entry 0 or 1.
    const bool on = which == 3 ? i >= 2 : i == which - 1;
    if (*buttons[i])
      if (auto* img = (*buttons[i])->get<engine::Image>())
        img->color = on ? but_selected : but_normal;
  }
}

// ---------------------------------------------------------------- answers

void gdpr_consent::Touch_Click_Agree() { Answer(1, &gdpr_consent::Agree2); }

void gdpr_consent::Touch_Click_NotAgree() { Answer(2, &gdpr_consent::NotAgree2); }

// Common path of both answers: consent is 1 for agreement and 2 for refusal, and next is the step
// that shows the matching reply. The answer is stored and passed on while the question is still
// fading, so it does not depend on the user closing the reply.
void gdpr_consent::Answer(int consent, void (gdpr_consent::*next)(BusyHold)) {
  if (movingnow) return;
  BusyHold busy = busy_.sequence();
  play(sound_ok);
  then(engine::tween_alpha(que_cgroup.get(), 0, 0.1f), Ease::OutSine, this,
       [this, next, busy] { (this->*next)(busy); });
  globals::demo_gdpr_consent = consent;
  globals::save_globals();
  ads_consent_changed();
}

// Swaps the question for one of the two replies. Here too done is tied to the slide of the box,
// not to the shorter fade, so both have ended before the hold is released and the leave button
// selected.
void gdpr_consent::ShowReply(engine::Object* box, engine::CanvasGroup* group, BusyHold busy,
                             void (gdpr_consent::*done)(BusyHold)) {
  if (que_cgroup) show(que_cgroup->object(), false);
  play(sound_slide);
  if (group) {
    show(group->object(), true);
    run(engine::tween_alpha(group, 1, 0.1f), Ease::OutSine, this);
  }
  show(box, true);
  then(engine::tween_move(box, {0, 0}, 0.2f), Ease::OutSine, this,
       [this, done, busy] { (this->*done)(busy); });
}

void gdpr_consent::Agree2(BusyHold busy) {
  ShowReply(reply_box1.get(), reply1_cgroup.get(), busy, &gdpr_consent::Agree3);
}
void gdpr_consent::Agree3(BusyHold busy) {
  busy.release();
  if (tv_build()) SelectButton(3);
}
void gdpr_consent::NotAgree2(BusyHold busy) {
  ShowReply(reply_box2.get(), reply2_cgroup.get(), busy, &gdpr_consent::NotAgree3);
}
void gdpr_consent::NotAgree3(BusyHold busy) {
  busy.release();
  if (tv_build()) SelectButton(3);
}

// ---------------------------------------------------------------- leaving

void gdpr_consent::Touch_Click_Leave() {
  if (movingnow) return;
  BusyHold busy = busy_.sequence();
  play(sound_ok);
  // Fades both replies without asking which one is up. Only the second fade carries the next step,
  // which suffices because both last 0.1 seconds.
  run(engine::tween_alpha(reply1_cgroup.get(), 0, 0.1f), Ease::OutSine, this);
  then(engine::tween_alpha(reply2_cgroup.get(), 0, 0.1f), Ease::OutSine, this,
       [this, busy] { Leave2(busy); });
}

// The hold lasts until the screen goes: this step destroys it.
void gdpr_consent::Leave2(BusyHold /*busy*/) {
  const std::string& scene = engine::active_scene();
  if (scene == "companies") {
    // At start-up this resumes the chain that stopped for want of consent. It now finds a value
    // other than 0 and goes on to the internet check.
    if (engine::Object* logo = engine::find("Logo"))
      if (auto* c = logo->get<companies>()) c->Check_Ads_Gdpr();
  } else if (scene == "start") {
    // In scene "start" the screen hands control back to the settings popup; in any other scene it
    // just closes.
    popup_actions::call("Settings", kReturnToSettings);
  }
  engine::destroy(object());
}

}  // namespace vellmira
