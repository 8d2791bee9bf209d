/*
 * Turns named animation events into calls on the start scene's objects. After bind_events has
 * registered the methods on an animator, an event reaches its method by name, and the method acts
 * through one of the handles: a button group, a sound or the main menu. Buttons_Poke goes the
 * other way and sets a trigger on the canvas animator. The object keeps no state between events,
 * so the handles must be set before the events arrive.
 */
#include "src/start/start_animator_helper.h"

#include <utility>

#include "src/core/globals.h"
#include "src/core/screen_util.h"
#include "src/start/app_0_main.h"

namespace vellmira {

void start_animator_helper::ShowMainButtons() { show(obj_main_buttons, true); }
void start_animator_helper::HideMainButtons() { show(obj_main_buttons, false); }
void start_animator_helper::ShowSideButtons() { show(obj_side_buttons, true); }
void start_animator_helper::HideSideButtons() { show(obj_side_buttons, false); }

// The animation sets the moment of this second press step, while the work itself is done in
// app_0_main. With an empty handle the event passes without effect.
void start_animator_helper::ClickSetPlayers2() {
  if (Capp_0_main) Capp_0_main->ClickSetPlayers2();
}
void start_animator_helper::ClickPalmLines2() {
  if (Capp_0_main) Capp_0_main->ClickPalmLines2();
}
void start_animator_helper::ClickPalmFingers2() {
  if (Capp_0_main) Capp_0_main->ClickPalmFingers2();
}
void start_animator_helper::ClickPalmExtras2() {
  if (Capp_0_main) Capp_0_main->ClickPalmExtras2();
}
void start_animator_helper::ClickResults2() {
  if (Capp_0_main) Capp_0_main->ClickResults2();
}

void start_animator_helper::Buttons_Poke() {
  if (canvas_animator) canvas_animator->set_trigger("buttons_poke");
}

void start_animator_helper::Play_Select() { play_if_sound_on(sound_select); }
void start_animator_helper::Play_Ok() { play_if_sound_on(sound_ok); }
void start_animator_helper::Play_Wrong() { play_if_sound_on(sound_wrong); }
void start_animator_helper::Play_Slide() { play_if_sound_on(sound_slide); }

void start_animator_helper::bind_events(engine::Animator& animator) {
  auto bind = [&](const char* name, void (start_animator_helper::*fn)()) {
    animator.bind_event(name, this, fn);
  };
  // The text, not the C++ name, links a method to its event: if a method is renamed, its string
  // must stay as the animations spell it.
  bind("ShowMainButtons", &start_animator_helper::ShowMainButtons);
  bind("HideMainButtons", &start_animator_helper::HideMainButtons);
  bind("ShowSideButtons", &start_animator_helper::ShowSideButtons);
  bind("HideSideButtons", &start_animator_helper::HideSideButtons);
  bind("ClickSetPlayers2", &start_animator_helper::ClickSetPlayers2);
  bind("ClickPalmLines2", &start_animator_helper::ClickPalmLines2);
  bind("ClickPalmFingers2", &start_animator_helper::ClickPalmFingers2);
  bind("ClickPalmExtras2", &start_animator_helper::ClickPalmExtras2);
  bind("ClickResults2", &start_animator_helper::ClickResults2);
  bind("Buttons_Poke", &start_animator_helper::Buttons_Poke);
  bind("Play_Select", &start_animator_helper::Play_Select);
  bind("Play_Ok", &start_animator_helper::Play_Ok);
  bind("Play_Wrong", &start_animator_helper::Play_Wrong);
  bind("Play_Slide", &start_animator_helper::Play_Slide);
}

}  // namespace vellmira
