#pragma once
// Small scene components: the scene's background music, the interface sounds that
// animation events play, and a full-screen image that fades between two colours.
#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/ui.h"

namespace vellmira {

// Starts the scene's music when the scene is created, unless music is switched off.
class music : public engine::Behaviour {
 public:
  engine::Handle<engine::AudioSource> ThisMusic;
  void awake() override;
};

// Sounds for animation events; each plays only while sounds are on.
class menu_animation : public engine::Behaviour {
 public:
  engine::Handle<engine::AudioSource> sound_select, sound_ok, sound_wrong, sound_slide;
  void Play_Select();
  void Play_Ok();
  void Play_Wrong();
  void Play_Slide();
};

class hideeverything : public engine::Behaviour {
 public:
  enum class enumhideChoices : int { Show = 0, Hide = 1 };
  engine::Handle<engine::Image> theimage;
  enumhideChoices hideChoices = enumhideChoices::Show;
  float time = 0.5f;
  engine::Color empty_color{0, 0, 0, 0};
  engine::Color full_color{0, 0, 0, 1};

  void awake() override;
  void ShowitNow();
  void HideitNow();

 private:
  void HideitNow2();
};

}  // namespace vellmira
