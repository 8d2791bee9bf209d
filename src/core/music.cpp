/*
 * Drives scene components through handles set elsewhere, and those for the music and the image may
 * be empty. Fades run as tweens that write the image's colour step by step, and fading out ends by
 * destroying the image's object.
 */
#include "src/core/music.h"

#include "engine/anim/tween.h"
#include "src/core/globals.h"
#include "src/core/screen_util.h"

namespace vellmira {

void music::awake() {
  if (globals::music_mute == 0 && ThisMusic) ThisMusic->play();
}

void menu_animation::Play_Select() { play_if_sound_on(sound_select); }
void menu_animation::Play_Ok() { play_if_sound_on(sound_ok); }
void menu_animation::Play_Wrong() { play_if_sound_on(sound_wrong); }
void menu_animation::Play_Slide() { play_if_sound_on(sound_slide); }

void hideeverything::awake() {
  if (!theimage) return;
  // Hide starts opaque, ready for HideitNow to fade out; Show starts clear, ready for ShowitNow.
  if (hideChoices == enumhideChoices::Hide) theimage->color = full_color;
  else if (hideChoices == enumhideChoices::Show) theimage->color = empty_color;
}

void hideeverything::ShowitNow() {
  if (!theimage) return;
  // The tween keeps its own handle and tests it at each step, since the image may go before the
  // fade ends.
  engine::Handle<engine::Image> img = theimage;
  engine::tween_color(this, theimage->color, full_color, time, [img](engine::Color c) {
    if (img) img->color = c;
  }).ease(engine::Ease::InOutSine);
}

void hideeverything::HideitNow() {
  if (!theimage) return;
  engine::Handle<engine::Image> img = theimage;
  engine::tween_color(this, theimage->color, empty_color, time,
                      [img](engine::Color c) {
                        if (img) img->color = c;
                      })
      .ease(engine::Ease::InOutSine)
      .on_complete([this] { HideitNow2(); });
}

void hideeverything::HideitNow2() {
  if (theimage && theimage->object()) engine::destroy(theimage->object());
}

}  // namespace vellmira
