#include "src/scenes/wipe_object.h"

#include "engine/transition/wipe.h"

namespace vellmira::scenes {

namespace {
// Starts the wipe-in before the first frame (scenes whose first screen does not).
class open_wipe_in : public engine::Behaviour {
 public:
  engine::Handle<transitions> target;
  void start() override {
    if (target) target->StartTransitionIn();
  }
};
}  // namespace

transitions* build_wipe(engine::Object& root, bool open_in) {
  engine::Object* o = root.add_child("Transitions");
  o->rect().stretch();
  auto* wipe = o->add<engine::ScreenWipe>();
  wipe->style = engine::ScreenWipe::Style::Circle;
  wipe->in_duration = 0.6f;
  wipe->out_duration = 0.6f;
  // Covered from the scene's first frame, which is drawn before any start() has run: the scene
  // never shows for a frame before its wipe-in, and the frame it comes in under the closed
  // wipe of the scene before draws almost nothing.
  wipe->prepare_in();
  auto* t = o->add<transitions>();
  t->WipeScreen = wipe;
  engine::Handle<transitions> th = t;
  wipe->on_out_finished = engine::call_while_alive(th, &transitions::GotoPista);
  if (open_in) o->add<open_wipe_in>()->target = t;
  return t;
}

}  // namespace vellmira::scenes
