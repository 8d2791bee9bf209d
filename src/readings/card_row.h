#pragma once
// The joystick part of a card whose highlights are one row of three buttons (1 left, 2 middle,
// 3 right, the card's way out): the reading card (e-mail, more tests, exit) and the hand-over
// card (name field, gender, leave) both move this way.
//
// The card provides SelectButton(int) (0 clears the highlight), Touch_ClickExit(),
// Activated_Joystick() and a sound_click source; `press` holds what the select key does on
// highlights 1, 2 and 3.
#include <array>

#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/screen_util.h"

namespace vellmira::card_row {

template <class Card>
using Presses = std::array<void (Card::*)(), 3>;

// One move or key (a direction code, nav::). In touch mode the back key presses the way out,
// select does nothing and any other move hands the card to the joystick. In joystick mode left
// and right step along the row, select presses the highlight, and back goes to the way out, or
// presses it when it is highlighted.
template <class Card>
void move(Card& card, int direction, const Presses<Card>& press) {
  if (!joystick_mode()) {
    if (direction == nav::kConfirm) return;
    if (direction == nav::kBack) card.Touch_ClickExit();
    else card.Activated_Joystick();
    return;
  }
  const int at = globals::joystickno;
  if (at < 1 || at > 3) return;
  if (direction == nav::kLeft && at > 1) card.SelectButton(at - 1);
  if (direction == nav::kRight && at < 3) card.SelectButton(at + 1);
  if (direction == nav::kConfirm || (direction == nav::kBack && at == 3)) (card.*press[at - 1])();
  if (direction == nav::kBack && at != 3) card.SelectButton(3);
}

// The pointer takes over from the joystick: the highlight goes, with a click (skipped on TV
// builds, whose remote has no pointer of its own).
template <class Card>
void lose_joystick(Card& card) {
  if (!pointer_leaves_joystick()) return;
  globals::GL_INPUT = input_mode::kTouch;
  card.SelectButton(0);
  play_unless_muted(card.sound_click);
}

// The joystick takes over from the pointer (input mode 2) with highlight `first`.
template <class Card>
void activate_joystick(Card& card, int first) {
  if (!joystick_takes_over()) return;
  card.SelectButton(first);
}

}  // namespace vellmira::card_row
