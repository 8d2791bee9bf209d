#pragma once
// The consent screen `gdpr_consent`: asks whether the user agrees to personalised advertising,
// stores the answer in `demo_gdpr_consent` and saves at once, shows a reply box, and when left
// goes back by the name of the active scene ("companies": the start-up check on "Logo";
// "start": the settings panel on "Settings") and destroys itself. Created from
// "Template_gdpr" under the opener's canvas; touch and pointer input only, no focus code.
#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/text/text.h"
#include "engine/ui/ui.h"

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
  engine::Handle<engine::Text> que_title, que_text, que_but1, que_but2;
  engine::Handle<engine::Text> reply_title1, reply_text1, reply_title2, reply_text2;
  engine::Handle<engine::CanvasGroup> que_cgroup, reply1_cgroup, reply2_cgroup;
  engine::Handle<engine::AudioSource> sound_ok, sound_slide;
  // Internal.
  bool movingnow = false;

  // Touch handlers bound in the template.
  void Touch_Click_Agree();
  void Touch_Click_NotAgree();
  void Touch_Click_Leave();

  void awake() override;
  void start() override;

 private:
  void PopupShown();
  void Agree2();
  void Agree3();
  void NotAgree2();
  void NotAgree3();
  void Leave2();
  void Answer(int consent, void (gdpr_consent::*next)());
  void ShowReply(engine::Object* box, engine::CanvasGroup* group, void (gdpr_consent::*done)());
  void play(const engine::Handle<engine::AudioSource>& s);
};

}  // namespace vellmira
