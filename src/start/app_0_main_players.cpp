// The player-count panel of the main menu: it swings in behind set players, offers the
// counts 1..5 and either closes again or, for a group of 2..5, leaves for scene "tests".
#include <string>
#include <utility>

#include "engine/anim/tween.h"
#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/language.h"
#include "src/core/screen_util.h"
#include "src/core/transitions.h"
#include "src/start/app_0_main.h"

namespace vellmira {

namespace {
// Angle at which the panel rests when closed. Opening rotates it from there to 0, and both ways of
// closing rotate it back.
constexpr float kTurnClosed = -20;
// Seconds for the two halves of a count button's pulse: ClickMultiplayerMenu shrinks it to 0.9 in
// the first, ClickMultiplayerMenuB grows it back to 1 in the second, about a quarter of a second
// together.
constexpr float kPulseDown = 0.08333f;
constexpr float kPulseUp = 0.1666f;
}  // namespace

// Exactly one tick stays visible for 1..5; a number outside that range would hide all five.
void app_0_main::set_ticks(int shown) {
  for (int i = 1; i <= 5; ++i) show(player_tick[i], i == shown);
}

// ---------------------------------------------------------------- opening

void app_0_main::ClickSetPlayers() {
  play(sound_ok);
  // The hold is kept in a member because the next step, ClickSetPlayers2, is not called from here;
  // it takes the hold out again with std::move.
  pressing_ = busy_.sequence();
  color_main_buttons(1);
  // Stays on while the panel is up; ReturnFromMultiplayerMenu2 switches it off when the main
  // buttons come back.
  if (buttons_group) buttons_group->blocks_raycasts = true;
  trigger("buttons_click1");
}

void app_0_main::ClickSetPlayers2() {
  BusyHold busy = std::move(pressing_);
  tint(button_img[1], joystick_mode() ? but_selected : but_normal);
  play(sound_slide);
  if (player_canvas)
    engine::tween_alpha(player_canvas.get(), 1, 0.3f).ease(engine::Ease::InOutSine).owner(this);
  // The rotation, not the fade, carries the sequence on. Without a rect there is nothing to wait
  // for, so the last step runs at once; otherwise the hold would never be released and
  // MultiplayerMenu would stay unset.
  if (!player_rect) {
    ClickSetPlayers3(busy);
    return;
  }
  engine::tween_rotate(player_rect.get(), 0, 0.3f).ease(engine::Ease::OutBounce).owner(this).on_complete([this, busy] {
    ClickSetPlayers3(busy);
  });
}

void app_0_main::ClickSetPlayers3(BusyHold busy) {
  if (joystick_mode()) {
    play(sound_select);
    tint(player_img[1], but_selected);
  } else {
    tint(player_img[1], but_normal);
  }
  // Only tick 1 is switched on here. Both ways of closing end with set_ticks(1), so the other
  // ticks are already hidden when the panel opens again.
  show(player_tick[1], true);
  globals::players = 1;
  globals::joystickno = 1;
  busy.release();
  MultiplayerMenu = 1;
}

// Moves the highlight only: globals::players keeps its value until ClickMultiplayerMenu takes the
// count.
void app_0_main::ChooseMuliplayerButton(int which) {
  if (which < 1 || which > 5) return;
  play(sound_select);
  for (int i = 1; i <= 5; ++i) tint(player_img[i], i == which ? but_selected : but_normal);
  globals::joystickno = which;
}

// ---------------------------------------------------------------- choosing a count

void app_0_main::ClickMultiplayerMenu(int which) {
  if (which < 1 || which > 5) return;
  BusyHold busy = busy_.sequence();
  globals::players = which;
  // A count of 1 is no group, so it gets the other sound and leaves ticks and text alone;
  // ClickMultiplayerMenuB then closes the panel. A count of 3 moves the tick to 3 and ends the
  // text in ": 3".
  if (which == 1) {
    play(sound_wrong);
  } else {
    play(sound_ok);
    set_ticks(which);
    if (players_text) players_text->SetCode("<sprite=0> ※200|36※: " + std::to_string(which));
  }
  tint(player_img[which], but_pressed);
  if (!player_rects[which]) {
    ClickMultiplayerMenuB(which, busy);
    return;
  }
  engine::tween_scale(player_rects[which].get(), {0.9f, 0.9f, 1}, kPulseDown)
      .ease(engine::Ease::InOutQuad)
      .owner(this)
      .on_complete([this, which, busy] { ClickMultiplayerMenuB(which, busy); });
}

void app_0_main::ClickMultiplayerMenuB(int which, BusyHold busy) {
  // Closing the panel takes a hold of its own before this one goes.
  auto next = [this, which, busy]() mutable {
    if (which == 1) {
      ReturnFromMultiplayerMenu();
      busy.release();
    } else {
      ClickMultiplayerMenuC(busy);
    }
  };
  // Also true when ClickMultiplayerMenu came straight here for want of a rect, so the fork is
  // still reached without a pulse.
  if (which < 1 || which > 5 || !player_rects[which]) {
    next();
    return;
  }
  engine::tween_scale(player_rects[which].get(), {1, 1, 1}, kPulseUp)
      .ease(engine::Ease::InOutQuad)
      .owner(this)
      .on_complete(next);
}

void app_0_main::ClickMultiplayerMenuC(BusyHold busy) {
  play(sound_slide);
  if (player_canvas)
    engine::tween_alpha(player_canvas.get(), 0, 0.3f).ease(engine::Ease::InOutSine).owner(this);
  if (!player_rect) {
    ClickMultiplayerMenuD(busy);
    return;
  }
  engine::tween_rotate(player_rect.get(), kTurnClosed, 0.3f)
      .ease(engine::Ease::InSine)
      .owner(this)
      .on_complete([this, busy] { ClickMultiplayerMenuD(busy); });
}

void app_0_main::ClickMultiplayerMenuD(BusyHold busy) {
  // globals::players is left out of this reset on purpose of the sequence: it still carries the
  // count chosen in ClickMultiplayerMenu.
  MultiplayerMenu = 0;
  for (int i = 1; i <= 5; ++i) tint(player_img[i], but_normal);
  set_ticks(1);
  globals::test_selected = 0;
  globals::joystickno = 0;
  globals::inittest = 0;
  if (Ctransitions) Ctransitions->GotoPistaTransitionOut("tests");
  // Moved into a member instead of released, so the hold outlives this call while the transition
  // runs.
  leaving_ = std::move(busy);
}

// ---------------------------------------------------------------- closing

void app_0_main::ReturnFromMultiplayerMenu() {
  play(sound_slide);
  // When the call comes from ClickMultiplayerMenuB, that caller's hold is still up, so there is no
  // moment between the two without one.
  BusyHold busy = busy_.sequence();
  for (int i = 1; i <= 5; ++i) tint(player_img[i], but_normal);
  set_ticks(1);
  if (player_canvas)
    engine::tween_alpha(player_canvas.get(), 0, 0.3f).ease(engine::Ease::InOutSine).owner(this);
  if (!player_rect) {
    ReturnFromMultiplayerMenu2(busy);
    return;
  }
  engine::tween_rotate(player_rect.get(), kTurnClosed, 0.3f)
      .ease(engine::Ease::InSine)
      .owner(this)
      .on_complete([this, busy] { ReturnFromMultiplayerMenu2(busy); });
}

void app_0_main::ReturnFromMultiplayerMenu2(BusyHold busy) {
  if (joystick_mode()) {
    play(sound_select);
    tint(button_img[1], but_selected);
  } else {
    // The pointer that opened the panel may still rest on the button: it enters it again,
    // and the button takes its hover look back.
    tint(button_img[1], but_normal);
    engine::ui::hover_again();
  }
  // Closing falls back to one player, whatever count was set before.
  globals::players = 1;
  globals::joystickno = 1;
  MultiplayerMenu = 0;
  if (buttons_group) buttons_group->blocks_raycasts = false;
  busy.release();
  trigger("buttons_poke");
}

// ---------------------------------------------------------------- touch and pointer

void app_0_main::Touch_ClickMultiplayerMenu(int which) {
  if (movingnow) return;
  // On a TV build the highlight moves to the count first and the click follows at once; elsewhere
  // the click counts only if Activated_Touch(1) returns 1.
  if (tv_build()) {
    ChooseMuliplayerButton(which);
    ClickMultiplayerMenu(which);
    return;
  }
  if (Activated_Touch(1) == 1) ClickMultiplayerMenu(which);
}

void app_0_main::Event_Multi_Enter(int which) {
  if (which < 1 || which > 5) return;
  Event_LoseJoystick();
  tint(player_img[which], but_selected);
}

void app_0_main::Event_Multi_Exit(int which) {
  if (which < 1 || which > 5) return;
  tint(player_img[which], but_normal);
}

void app_0_main::Event_Multi_click(int which) {
  if (which < 1 || which > 5) return;
  play(sound_click);
  tint(player_img[which], but_pressed);
}

}  // namespace vellmira
