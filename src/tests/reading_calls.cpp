#include "src/tests/reading_calls.h"

#if __has_include("src/readings/outcome.h")
#include "src/readings/outcome.h"
#define VM_HAVE_OUTCOME 1
#endif
#if __has_include("src/readings/multiplayer.h")
#include "src/readings/multiplayer.h"
#define VM_HAVE_MULTIPLAYER 1
#endif
#if __has_include("src/readings/multiplayer_controller.h")
#include "src/readings/multiplayer_controller.h"
#define VM_HAVE_MULTI_CONTROLLER 1
#endif
#if __has_include("src/readings/functions_testing.h")
#include "src/readings/functions_testing.h"
#define VM_HAVE_FUNCTIONS_TESTING 1
#endif

namespace vellmira::reading_calls {

void show_and_prepare(const engine::Handle<outcome>& card, float time) {
#ifdef VM_HAVE_OUTCOME
  if (outcome* o = card.get()) {
    o->object()->set_active(true);
    o->prepare_Outcome(time);
  }
#endif
}

void hide_card(const engine::Handle<outcome>& card) {
#ifdef VM_HAVE_OUTCOME
  if (outcome* o = card.get()) o->object()->set_active(false);
#endif
}

engine::Object* main_box(const engine::Handle<outcome>& card) {
#ifdef VM_HAVE_OUTCOME
  if (outcome* o = card.get()) return o->ReturnMainBox();
#endif
  return nullptr;
}

void start_group_results(const engine::Handle<multiplayer_controller>& c) {
#ifdef VM_HAVE_MULTI_CONTROLLER
  if (multiplayer_controller* m = c.get()) {
    m->object()->set_active(true);
    m->InitController();
  }
#endif
}

void show_handover(const engine::Handle<multiplayer>& m, int which_player) {
#ifdef VM_HAVE_MULTIPLAYER
  if (multiplayer* p = m.get()) {
    p->object()->set_active(true);
    p->ShowMessage(which_player);
  }
#endif
}

int finished_test(const engine::Handle<functions_testing>& f, int whichtest) {
#ifdef VM_HAVE_FUNCTIONS_TESTING
  if (functions_testing* p = f.get()) return p->finished_Test(whichtest);
#endif
  return 0;
}

}  // namespace vellmira::reading_calls
