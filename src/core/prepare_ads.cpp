/*
 * Slides a box in over the current screen, with one button that depends on whether net access is
 * verified. awake() takes the input focus and a busy hold, and start() passes that hold to
 * StartEverything(), which picks the box and animates it. The hold travels by value through the
 * tween completions, so presses are ignored until the box has settled. Watching hands the focus
 * back, destroys the object and shows the ad; reloading fades the box and runs StartEverything()
 * again.
 */
#include "src/core/prepare_ads.h"

#include "engine/anim/tween.h"
#include "engine/net/reachability.h"
#include "src/core/ads.h"
#include "src/core/ads_tween.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/joystick_reader.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"

namespace vellmira {

namespace {

using engine::Ease;
using ads_tween::run;
using ads_tween::then;

constexpr float kWidths[3] = {650, 790, 925};

// Heights per language (English .. Russian): ready and not ready, in size classes 0, 1, 2.
struct Heights {
  float ready[3], notready[3];
};
constexpr Heights kHeights[8] = {
    {{673, 735, 835}, {673, 735, 835}},  // English
    {{673, 735, 835}, {673, 735, 835}},  // Greek
    {{700, 780, 885}, {700, 780, 885}},  // German
    {{750, 785, 890}, {673, 740, 820}},  // French
    {{700, 740, 835}, {665, 740, 830}},  // Spanish
    {{700, 740, 820}, {673, 695, 775}},  // Italian
    {{700, 740, 830}, {673, 730, 830}},  // Portuguese
    {{740, 780, 890}, {700, 740, 830}},  // Russian
};

// Size classes 1 and 2: font size of the four labels and scale of the two buttons.
constexpr float kFonts[2] = {42, 50};
constexpr float kButtonScales[2] = {0.7f, 0.8f};

void set_size(const engine::Handle<engine::Object>& o, engine::Vec2 s) {
  if (o) o->rect().set_size(s.x, s.y);
}

}  // namespace

bool prepare_ads::SizesFor(int guisize, int language, BoxSizes& out) {
  // Languages count from 1 and table rows from 0: class 1 with language 4 reads row 3 and gives
  // 790 x 785 ready and 790 x 740 not ready. On false, out is left untouched.
  if (guisize < 0 || guisize > 2 || language < 1 || language > 8) return false;
  const Heights& h = kHeights[language - 1];
  out.ready = {kWidths[guisize], h.ready[guisize]};
  out.notready = {kWidths[guisize], h.notready[guisize]};
  return true;
}

void prepare_ads::play(const engine::Handle<engine::AudioSource>& s) { play_unless_muted(s); }

// ---------------------------------------------------------------- creation and opening

void prepare_ads::awake() {
  // Taken here and not in start(), so that movingnow is set from creation until the box has
  // settled.
  coming_in_ = busy_.sequence();
  dialogue_open = globals::dialogue_open;
  globals::dialogue_open = focus::kOverlay;
  holds_focus_ = true;

  const int cls = globals::GL_GUISIZE;
  BoxSizes sizes;
  if (SizesFor(cls, globals::language, sizes)) {
    set_size(ready_box, sizes.ready);
    set_size(notready_box, sizes.notready);
  }
  if (cls == size_class::kMediumScreen || cls == size_class::kSmallScreen) {
    // Class 0 keeps the template's sizes, so the tables begin at class 1: a small screen, class 2,
    // reads index 1 and gets font size 50 and scale 0.8.
    for (auto* t : {&ready_title, &ready_text, &notready_title, &notready_text})
      if (*t) (*t)->set_font_size(kFonts[cls - 1]);
    const float s = kButtonScales[cls - 1];
    for (auto* b : {&button_watch, &button_reload})
      if (*b) (*b)->rect().scale = {s, s, 1};
  }
}

// Emptying the field leaves the tween callbacks with the only copies, so the flag also clears if a
// tween is dropped before its end.
void prepare_ads::start() { StartEverything(std::exchange(coming_in_, {})); }

void prepare_ads::on_destroy() {
  // The saved code goes back only while the current one is still this box's own; after WatchAd2()
  // holds_focus_ is false and nothing is written.
  if (holds_focus_ && globals::dialogue_open == focus::kOverlay)
    globals::dialogue_open = dialogue_open;
  holds_focus_ = false;
}

void prepare_ads::StartEverything(BusyHold busy) {
  netVerified = true;
  // With no checker, access counts as verified and the ready box shows.
  if (auto* r = engine::net::Reachability::instance()) netVerified = r->verified();
  play(sound_slide);

  engine::Object* box = netVerified ? ready_box.get() : notready_box.get();
  engine::CanvasGroup* group = netVerified ? ready_cgroup.get() : notready_cgroup.get();
  if (box) {
    box->rect().anchored_position = {0, 60};
    box->set_active(true);
  }
  if (group) {
    group->alpha = 0;
    run(engine::tween_alpha(group, 1, 0.1f), Ease::OutSine, this);
  }
  if (netVerified)
    then(engine::tween_move(box, {0, 0}, 0.2f), Ease::OutSine, this,
         [this, busy] { ReadyShown(busy); });
  else
    then(engine::tween_move(box, {0, 0}, 0.2f), Ease::OutSine, this,
         [this, busy] { NotReadyShown(busy); });

  // After a reload the backdrop may already have its colour, and then no second tween runs.
  if (black_back && !(black_back->color == clr_black))
    run(engine::tween_color(black_back.get(), clr_black, 0.2f), Ease::InOutSine, this);
}

// The shown box's one button, highlighted on a TV build, where the remote's confirm presses it.
void prepare_ads::ReadyShown(BusyHold busy) {
  busy.release();
  highlight(button_watch);
}

void prepare_ads::NotReadyShown(BusyHold busy) {
  play(sound_wrong);
  busy.release();
  highlight(button_reload);
}

void prepare_ads::highlight(const engine::Handle<engine::Object>& button) const {
  if (!tv_build() || !button) return;
  if (auto* img = button->get<engine::Image>()) img->color = but_selected;
}

void prepare_ads::update() {
  if (!tv_build() || movingnow || globals::dialogue_open != focus::kOverlay) return;
  if (joystick::read_keys() != nav::kConfirm) return;
  // netVerified still tells which box StartEverything() put up, so confirm matches the button on
  // screen.
  if (netVerified) Touch_Click_WatchAd();
  else Touch_Click_Reload();
}

// ---------------------------------------------------------------- watch

void prepare_ads::Touch_Click_WatchAd() {
  if (movingnow) return;
  // sequence() sets movingnow, so the test above has to come first; a second press during the fade
  // then returns there.
  BusyHold busy = busy_.sequence();
  play(sound_ok);
  then(engine::tween_alpha(ready_cgroup.get(), 0, 0.1f), Ease::OutSine, this,
       [this, busy] { WatchAd2(busy); });
}

void prepare_ads::WatchAd2(BusyHold busy) {
  if (ready_box) ready_box->set_active(false);
  if (black_back) {
    engine::Color clear = black_back->color;
    clear.a = 0;
    run(engine::tween_color(black_back.get(), clear, 0.2f), Ease::InOutSine, this);
  }
  // The focus goes back before the object is destroyed and the ad opens; with holds_focus_
  // cleared, on_destroy() can't overwrite a code set later.
  globals::dialogue_open = dialogue_open;
  holds_focus_ = false;
  busy.release();
  engine::destroy(object());
  ads_show();  // at once, without waiting for the backdrop
}

// ---------------------------------------------------------------- reload

void prepare_ads::Touch_Click_Reload() {
  if (movingnow) return;
  BusyHold busy = busy_.sequence();
  play(sound_ok);
  // A probing checker probes again now, so the test after the fade sees a fresh result.
  if (auto* r = engine::net::Reachability::instance()) r->recheck();
  then(engine::tween_alpha(notready_cgroup.get(), 0, 0.1f), Ease::OutSine, this,
       [this, busy] { Reload2(busy); });
}

void prepare_ads::Reload2(BusyHold busy) {
  if (notready_box) notready_box->set_active(false);
  // The press's own hold is passed on, so the flag stays set from the press until the next box has
  // settled.
  StartEverything(busy);
}

}  // namespace vellmira
