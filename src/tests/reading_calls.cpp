/*
 * Wraps calls on the reading and group result objects so that a caller needs neither their full
 * types nor a null check of its own. Where a call shows something, the object is made active
 * before its method runs.
 */
#include "src/tests/reading_calls.h"

#include "src/readings/outcome.h"
#include "src/readings/multiplayer.h"
#include "src/readings/multiplayer_controller.h"
#include "src/readings/functions_testing.h"

namespace vellmira::reading_calls {

void show_and_prepare(const engine::Handle<outcome>& card, float time) {
  if (outcome* o = card.get()) {
    o->object()->set_active(true);
    o->prepare_Outcome(time);
  }
}

void hide_card(const engine::Handle<outcome>& card) {
  if (outcome* o = card.get()) o->object()->set_active(false);
}

engine::Object* main_box(const engine::Handle<outcome>& card) {
  if (outcome* o = card.get()) return o->ReturnMainBox();
  // Callers have to expect null here, since a missing card yields it too.
  return nullptr;
}

void start_group_results(const engine::Handle<multiplayer_controller>& c) {
  if (multiplayer_controller* m = c.get()) {
    m->object()->set_active(true);
    m->InitController();
  }
}

void show_handover(const engine::Handle<multiplayer>& m, int which_player) {
  if (multiplayer* p = m.get()) {
    p->object()->set_active(true);
    p->ShowMessage(which_player);
  }
}

int finished_test(const engine::Handle<functions_testing>& f, int whichtest) {
  if (functions_testing* p = f.get()) return p->finished_Test(whichtest);
  // Without a composer a test counts as not finished.
  return 0;
}

}  // namespace vellmira::reading_calls
