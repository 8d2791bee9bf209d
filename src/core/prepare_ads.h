#pragma once
// The pre-ad box `prepare_ads`: opened by the interstitial schedule over a single-player
// reading card. With verified internet access it shows the ready box, whose watch button
// removes the box and shows the interstitial; otherwise the not-ready box, whose reload button
// tests access again. Holds the input focus code 5000 while open; no way out but the watch
// button. Touch and pointer input; a TV build, which has no pointer, also presses the shown
// box's button with the remote's confirm key. Created from "Template_PrepareAds".
#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/screen_util.h"

namespace vellmira {

class prepare_ads : public engine::Behaviour {
 public:
  inline static constexpr const char* kTemplate = "Template_PrepareAds";

  // From the template.
  engine::Handle<engine::Image> black_back;
  engine::Color clr_black{0, 0, 0, 0.75f};
  engine::Handle<engine::Object> ready_box, notready_box;
  engine::Handle<engine::Object> button_watch, button_reload;
  engine::Handle<engine::Text> ready_title, ready_text, notready_title, notready_text;
  engine::Handle<engine::CanvasGroup> ready_cgroup, notready_cgroup;
  engine::Handle<engine::AudioSource> sound_ok, sound_slide, sound_wrong;
  engine::Color but_normal{1, 1, 1, 1}, but_selected{1, 0.85f, 0.35f, 1};
  // Internal.
  bool movingnow = false;
  int dialogue_open = 0;  // the state record's focus code saved at creation
  bool netVerified = true;

  // Touch handlers bound in the template.
  void Touch_Click_WatchAd();
  void Touch_Click_Reload();

  void awake() override;
  void start() override;
  // A TV build: confirm presses the button of the box on screen; back does nothing.
  void update() override;
  // Destroyed with its scene while open: the saved focus code goes back, so the next screens
  // are not left without input.
  void on_destroy() override;

  // Box sizes (width x height) by size class and language 1..8.
  struct BoxSizes {
    engine::Vec2 ready, notready;
  };
  // false for a language outside 1..8 or a size class outside 0..2 (template sizes kept).
  static bool SizesFor(int guisize, int language, BoxSizes& out);

 private:
  // Each step sequence carries its hold on the busy flag (the box comes in, a press and its
  // fade, a reload that comes in again).
  void StartEverything(BusyHold busy);
  void ReadyShown(BusyHold busy);
  void NotReadyShown(BusyHold busy);
  void WatchAd2(BusyHold busy);
  void Reload2(BusyHold busy);
  void play(const engine::Handle<engine::AudioSource>& s);
  void highlight(const engine::Handle<engine::Object>& button) const;

  BusyHolds busy_{movingnow};
  BusyHold coming_in_;  // from awake() until start() hands it to the box's slide-in
  bool holds_focus_ = false;
};

}  // namespace vellmira
