#pragma once
// Small null-tolerant helpers the screens share: a missing object is skipped quietly.
#include <initializer_list>
#include <memory>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"

namespace vellmira {

// Shows or hides an object.
inline void show(const engine::Handle<engine::Object>& o, bool on) {
  if (o) o->set_active(on);
}
// Shows or hides the object an image sits on.
inline void show(const engine::Handle<engine::Image>& i, bool on) {
  if (i) i->object()->set_active(on);
}

// Colours an image or a text label.
inline void tint(const engine::Handle<engine::Image>& i, engine::Color c) {
  if (i) i->color = c;
}
inline void tint(const engine::Handle<engine::Text>& t, engine::Color c) {
  if (t) t->set_color(c);
}

// Whether a screen's text fields take edits. A screen that is leaving takes none: an edit
// begun as it leaves would open its answer (the message box of a refused name, the on-screen
// keyboard) over a screen that is gone when the leaving ends and hands the input focus back.
// The screen's coming in lets them take edits again.
inline void take_edits(std::initializer_list<engine::InputField*> fields, bool take) {
  for (engine::InputField* f : fields)
    if (f) f->interactable = take;
}

// Interface sounds. `sound_mute` 1 silences them: play_unless_muted plays for any other
// value; play_if_sound_on plays only while it is 0, so a stored value other than 0 and 1
// keeps those screens silent as well.
inline void play_unless_muted(const engine::Handle<engine::AudioSource>& s) {
  if (globals::sound_mute != 1 && s) s->play();
}
inline void play_if_sound_on(const engine::Handle<engine::AudioSource>& s) {
  if (globals::sound_mute == 0 && s) s->play();
}

class BusyHolds;

// One step sequence's hold on its screen's busy flag (see BusyHolds): made by
// BusyHolds::sequence() in the first step and handed on, by value, to each continuation (a
// delayed call, a tween's completion, the next step), or kept in a field until the animation
// event that ends the sequence. The hold goes at release(), in the step that ends the sequence,
// or else when the last copy goes: a sequence that stops on any other path (an early return, a
// tween dropped with its target, the screen destroyed) leaves nothing held, and it lets go of
// its own hold only, never of another sequence's.
class BusyHold {
 public:
  BusyHold() = default;
  void release() {
    if (token_) token_->release();
  }

 private:
  friend class BusyHolds;
  class Token {
   public:
    explicit Token(std::weak_ptr<BusyHolds*> holds) : holds_(std::move(holds)) {}
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { release(); }
    void release();

   private:
    std::weak_ptr<BusyHolds*> holds_;
    bool released_ = false;
  };
  explicit BusyHold(std::shared_ptr<Token> token) : token_(std::move(token)) {}
  std::shared_ptr<Token> token_;
};

// A screen's busy flag (`movingnow`) where its step sequences can overlap (coming in, an edit
// with the system keyboard, a box opened over the screen): each sequence holds the flag under
// its own bit and lets go of that bit alone, so the end of one never clears what another still
// holds, and the flag reads set exactly while some sequence holds it. A sequence of timed steps
// takes a scoped BusyHold of its own instead (sequence()), so no path through it leaves the
// flag set.
class BusyHolds {
 public:
  explicit BusyHolds(bool& flag) : flag_(flag) {}
  BusyHolds(const BusyHolds&) = delete;
  BusyHolds& operator=(const BusyHolds&) = delete;
  void hold(unsigned who) {
    held_ |= who;
    flag_ = true;
  }
  void let_go(unsigned who) {
    held_ &= ~who;
    update();
  }
  // A hold for one step sequence, taken now.
  BusyHold sequence() {
    ++sequences_;
    update();
    return BusyHold(std::make_shared<BusyHold::Token>(self_));
  }

 private:
  friend class BusyHold;
  void end_sequence() {
    --sequences_;
    update();
  }
  void update() { flag_ = held_ != 0 || sequences_ > 0; }

  bool& flag_;
  unsigned held_ = 0;
  int sequences_ = 0;
  std::shared_ptr<BusyHolds*> self_ = std::make_shared<BusyHolds*>(this);
};

inline void BusyHold::Token::release() {
  if (released_) return;
  released_ = true;
  if (auto holds = holds_.lock()) (*holds)->end_sequence();
}

// The first step of a touch on an item: nothing while the screen is busy; a TV build (whose
// remote has no pointer of its own) highlights the item through the screen's own mover,
// other builds leave joystick mode; then the item's action runs.
template <class Screen>
void touch_item(Screen& screen, void (Screen::*mover)(int), int item, void (Screen::*action)()) {
  if (screen.movingnow) return;
  if (tv_build()) (screen.*mover)(item);
  else screen.Event_LoseJoystick();
  (screen.*action)();
}

}  // namespace vellmira
