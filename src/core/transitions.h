#pragma once
// The screen wipe between scenes. A screen that leaves its scene calls
// GotoPistaTransitionOut("start" / "tests"): the wipe covers the screen and, when the
// wipe-out has completed (the scene binds the wipe's completion to GotoPista), the named
// scene replaces the current one. The new scene's first screen calls StartTransitionIn()
// before its first frame.
#include <string>

#include "engine/object/object.h"
#include "engine/routine/routine.h"

namespace engine {
class ScreenWipe;
}

namespace vellmira {

class transitions : public engine::Behaviour {
 public:
  engine::Handle<engine::ScreenWipe> WipeScreen;  // set in the scene
  std::string pistaname;
  bool doesnotchangescene = false;

  void GotoPistaTransitionOut(std::string thepistaname);
  void StartTransitionIn();
  void SamePistaTransitionOut();
  // End of the wipe-out (bound to the wipe's completion event by the scene).
  void GotoPista();

  engine::Routine ScreenTransitionIn(engine::ScreenWipe* wipe);
  engine::Routine ScreenTransitionOut(engine::ScreenWipe* wipe);
};

}  // namespace vellmira
