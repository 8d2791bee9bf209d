#pragma once
// The consent screen `gdpr_consent`: asks whether the user agrees to personalised advertising,
// stores the answer in `demo_gdpr_consent` and saves at once, shows a reply box, and when left
// goes back by the name of the active scene ("companies": the start-up check on "Logo";
// "start": the settings panel on "Settings") and destroys itself. Created from
// "Template_gdpr" under the opener's canvas; no focus code. Touch and pointer input; a TV
// build, which has no pointer, also takes the remote's keys: a highlight over the two answers
// (1 agree, 2 decline) and on the reply box's leave button (3), confirm presses it.
#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/screen_util.h"

namespace vellmira {

class gdpr_consent : public engine::Behaviour {
 public:
  inline static constexpr const char* kTemplate = "Template_gdpr";
  // The settings panel's way back, bound by the panel's code in the message box's action
  // registry (popup_actions) and called on the object "Settings".
  inline static constexpr const char* kReturnToSettings = "settings::Return_ClickGdbr";

  // From the template.
  engine::Handle<engine::Image> black_back;
  engine::Color clr_black{0, 0, 0, 0.75f};
  engine::Handle<engine::Object> que_box, reply_box1, reply_box2;
  engine::Handle<engine::Object> button_box1, button_box2;
  engine::Handle<engine::Object> button_leave1, button_leave2;
  engine::Color but_normal{1, 1, 1, 1}, but_selected{1, 0.85f, 0.35f, 1};
  engine::Handle<engine::Text> que_title, que_text, que_but1, que_but2;
  engine::Handle<engine::Text> reply_title1, reply_text1, reply_title2, reply_text2;
  engine::Handle<engine::CanvasGroup> que_cgroup, reply1_cgroup, reply2_cgroup;
  engine::Handle<engine::AudioSource> sound_ok, sound_slide;
  // Internal.
  bool movingnow = false;
  int joystickno = 0;  // the screen's own highlight on a TV build (0 none)
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  // Touch handlers bound in the template.
  void Touch_Click_Agree();
  void Touch_Click_NotAgree();
  void Touch_Click_Leave();

  void awake() override;
  void start() override;
  void update() override;

  // Keys of a TV build: directions move between the answers, confirm presses the highlighted
  // button, back leaves a reply box.
  void myTouchJoystick(int direction);
  void SelectButton(int which);

 private:
  void PopupShown(BusyHold busy);
  void Agree2(BusyHold busy);
  void Agree3(BusyHold busy);
  void NotAgree2(BusyHold busy);
  void NotAgree3(BusyHold busy);
  void Leave2(BusyHold busy);
  void Answer(int consent, void (gdpr_consent::*next)(BusyHold));
  void ShowReply(engine::Object* box, engine::CanvasGroup* group, BusyHold busy,
                 void (gdpr_consent::*done)(BusyHold));
  void play(const engine::Handle<engine::AudioSource>& s);

  // The busy flag, held by sliding in, by an answer and its reply, and by leaving.
  BusyHolds busy_{movingnow};
  BusyHold coming_in_;  // from awake() until start() hands it to the slide-in
};

}  // namespace vellmira
