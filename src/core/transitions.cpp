/*
 * Starts the screen wipe in either direction and loads the next scene when the wipe-out ends. The
 * two outward calls share one routine and differ in doesnotchangescene, which GotoPista() reads
 * later, along with the stored scene name, to decide whether to load.
 */
#include "src/core/transitions.h"

#include "engine/scene/scene.h"
#include "engine/transition/wipe.h"

namespace vellmira {

void transitions::GotoPistaTransitionOut(std::string thepistaname) {
  pistaname = std::move(thepistaname);
  doesnotchangescene = false;
  start_routine(ScreenTransitionOut(WipeScreen.get()));
}

void transitions::SamePistaTransitionOut() {
  doesnotchangescene = true;
  start_routine(ScreenTransitionOut(WipeScreen.get()));
}

void transitions::StartTransitionIn() { start_routine(ScreenTransitionIn(WipeScreen.get())); }

void transitions::GotoPista() {
  if (doesnotchangescene) return;
  if (pistaname.empty()) return;  // no wipe-out path leaves it empty
  engine::load_scene(pistaname);
}

engine::Routine transitions::ScreenTransitionOut(engine::ScreenWipe* wipe) {
  if (!wipe) co_return;
  const float d = engine::ScreenWipe::duration(std::vector<engine::ScreenWipe*>{wipe});
  wipe->prepare_out();
  wipe->start_out();
  // Nothing follows the wait: the scene load hangs on GotoPista(), not on this routine reaching
  // its end.
  co_await engine::wait_seconds(d);
}

engine::Routine transitions::ScreenTransitionIn(engine::ScreenWipe* wipe) {
  if (!wipe) co_return;
  // The wait is the out-transition's duration, as the wipe reports it for the list.
  const float d = engine::ScreenWipe::duration(std::vector<engine::ScreenWipe*>{wipe});
  wipe->prepare_in();
  wipe->start_in();
  co_await engine::wait_seconds(d);
}

}  // namespace vellmira
