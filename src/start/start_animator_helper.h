#pragma once
// The relay `start_animator_helper` on the animated canvas of scene "start": the events of
// the canvas animations call these methods, which show and hide the button groups, play the
// interface sounds and hand the two-step presses of the main buttons back to the main menu.
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/object/object.h"

namespace vellmira {

class app_0_main;

class start_animator_helper : public engine::Behaviour {
 public:
  engine::Handle<app_0_main> Capp_0_main;
  engine::Handle<engine::Animator> canvas_animator;
  engine::Handle<engine::AudioSource> sound_select, sound_ok, sound_wrong, sound_slide;
  engine::Handle<engine::Object> obj_main_buttons, obj_side_buttons;

  void ShowMainButtons();
  void HideMainButtons();
  void ShowSideButtons();
  void HideSideButtons();
  void ClickSetPlayers2();
  void ClickPalmLines2();
  void ClickPalmFingers2();
  void ClickPalmExtras2();
  void ClickResults2();
  void Buttons_Poke();
  void Play_Select();
  void Play_Ok();
  void Play_Wrong();
  void Play_Slide();

  // Binds every method above to the animator event of the same name.
  void bind_events(engine::Animator& animator);
};

}  // namespace vellmira
