// The trophies panel: reading the flags, opening with its bounce, closing, input and modes.
#include "src/start/trophies.h"

#include <string_view>

#include "engine/anim/tween.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/palette.h"
#include "src/core/screen_util.h"
#include "src/start/app_0_main.h"

namespace vellmira {

using engine::Color;

namespace {
constexpr Color kLitLabel = kBlack;
}  // namespace

void trophies::play(const H<engine::AudioSource>& s) const { play_if_sound_on(s); }

void trophies::ok_color(Color c) {
  if (!button_yes) return;
  if (auto* img = button_yes->get<engine::Image>()) img->color = c;
}

// ---------------------------------------------------------------- flags

std::array<int, trophies::kTrophies> trophies::parse_flags(const std::string& flags) {
  // Zero-filled at the start, so entries the text does not reach stay 0: "1|0|1" gives 1, 0, 1 and
  // then thirteen zeros.
  std::array<int, kTrophies> out{};
  std::string_view rest = flags;
  for (int k = 0; k < kTrophies && !rest.empty(); ++k) {
    const size_t bar = rest.find('|');
    out[k] = parse_code_int(rest.substr(0, bar));
    // The last item has no bar behind it; an empty rest then ends the loop. Without this case,
    // npos + 1 would wrap to 0 and the same item would be read again.
    rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
  }
  return out;
}

int trophies::percent_of(const std::array<int, kTrophies>& flags) {
  long long sum = 0;  // sixteen large values must not overflow
  for (int v : flags) sum += v;
  // Multiplying before dividing keeps the fraction from being lost early: five flags of 1 give 500
  // / 16 = 31, while 5 / 16 would already be 0.
  const long long p = sum * 100 / kTrophies;
  return static_cast<int>(p < 0 ? 0 : (p > 100 ? 100 : p));
}

void trophies::UpdateEverything() {
  const auto flags = parse_flags(globals::SV_ACHIEVEMENTS);
  if (title) title->SetCode("203|32※ (" + std::to_string(percent_of(flags)) + "%)");
  for (int k = 0; k < kTrophies; ++k) {
    // Entries are only ever lit here; one whose flag is not exactly 1 keeps the colours it has.
    if (flags[k] != 1) continue;
    tint(icon[k], color_active);
    tint(text[k], kLitLabel);
  }
}

// ---------------------------------------------------------------- opening and closing

void trophies::AppearTrophies() {
  BusyHold busy = busy_.sequence();
  globals::dialogue_open = focus::kPanel;
  // Made transparent before it is activated, so the panel cannot show at full strength before its
  // fade. update() also waits for alpha 1 before it reads input.
  if (cgroup) cgroup->alpha = 0;
  object()->set_active(true);
  UpdateEverything();
  if (thebox) thebox->rect().anchored_position = {0, 50};
  play(sound_slide);

  if (cgroup) engine::tween_alpha(cgroup.get(), 1, 0.1f).ease(engine::Ease::InOutSine).owner(this);
  if (black_back)
    engine::tween_color(black_back.get(), kDimBack, 0.25f).ease(engine::Ease::InOutSine).owner(this);
  // The box's move carries the sequence on to Shown2. Without a box no completion would come and
  // the busy hold would stay, so the step is called directly.
  if (thebox)
    engine::tween_move(thebox.get(), {0, 10}, 0.4f).ease(engine::Ease::OutBounce).owner(this).on_complete([this, busy] {
      Shown2(busy);
    });
  else Shown2(busy);
}

void trophies::Shown2(BusyHold busy) {
  if (joystick_mode()) {
    play(sound_select);
    ok_color(clr_selected);
  } else {
    ok_color(clr_normal);
  }
  // Set in pointer mode too, because myTouchJoystick closes the panel only while the highlight is
  // 1.
  globals::joystickno = 1;
  busy.release();
}

void trophies::ClickHideTrophies() {
  BusyHold busy = busy_.sequence();
  ok_color(clr_pressed);
  play(sound_ok);
  WaitAndDo(0.1f, [this, busy] { ClickHideTrophies2(busy); });
}

void trophies::ClickHideTrophies2(BusyHold busy) {
  ok_color(clr_normal);
  play(sound_slide);
  if (cgroup) engine::tween_alpha(cgroup.get(), 0, 0.4f).ease(engine::Ease::OutSine).owner(this);
  if (black_back)
    engine::tween_color(black_back.get(), kClearBlack, 0.4f).ease(engine::Ease::OutSine).owner(this);
  if (thebox)
    engine::tween_move(thebox.get(), {0, 50}, 0.4f).ease(engine::Ease::OutSine).owner(this).on_complete([this, busy] {
      Hide3(busy);
    });
  else Hide3(busy);
}

void trophies::Hide3(BusyHold busy) {
  // The highlight is handed back before the focus is freed, so whoever reads input next finds the
  // right item.
  globals::joystickno = 7;  // the main menu's trophies button
  object()->set_active(false);
  busy.release();
  globals::dialogue_open = focus::kNone;
}

// ---------------------------------------------------------------- input

void trophies::update() {
  if (globals::dialogue_open != focus::kPanel || movingnow || !cgroup || cgroup->alpha != 1) return;
  read_input();
}

void trophies::read_input() {
  if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  // The axis move may just have started closing; a key in the same frame must not start it a
  // second time.
  if (movingnow) return;
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void trophies::myTouchJoystick(int direction) {
  if (!joystick_mode()) {
    // Outside joystick mode confirm is ignored, back closes the panel as a touch would, and a move
    // only switches the mode.
    if (direction == nav::kConfirm) return;
    if (direction == nav::kBack) Touch_ClickHideTrophies();
    else Activated_Joystick();
    return;
  }
  if ((direction == nav::kConfirm || direction == nav::kBack) && globals::joystickno == 1)
    ClickHideTrophies();
}

// ---------------------------------------------------------------- modes (also in a TV build)

void trophies::Event_LoseJoystick() {
  if (!joystick_mode()) return;
  globals::GL_INPUT = pointer_mode();
  ok_color(clr_normal);
  play(sound_click);
  if (Capp_0_main) Capp_0_main->Event_LoseJoystickTrails();
}

void trophies::Activated_Joystick() {
  if (!joystick_takes_over(true)) return;
  if (Capp_0_main) Capp_0_main->ActivateJoystick();
  ok_color(clr_selected);
  globals::joystickno = 1;
}

// ---------------------------------------------------------------- touch and pointer

void trophies::Touch_ClickHideTrophies() {
  // Checked before the mode switch, so a touch during a slide neither changes the mode nor starts
  // a second close.
  if (movingnow) return;
  Event_LoseJoystick();
  ClickHideTrophies();
}

void trophies::Event_Ok_Enter() {
  Event_LoseJoystick();
  ok_color(clr_selected);
}

void trophies::Event_Ok_Exit() { ok_color(clr_normal); }

void trophies::Event_Ok_click() {
  play(sound_click);
  ok_color(clr_pressed);
}

}  // namespace vellmira
