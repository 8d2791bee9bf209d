/*
 * Gates an object's pointer events on their way to the question screen: each handler asks relays()
 * when the event arrives and then tests its handle, so a change of focus or input mode takes
 * effect without rebinding.
 */
#include "src/tests/image_collider.h"

#include "engine/ui/ui.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/tests/app_2_testing.h"

namespace vellmira {

namespace {
bool relays() {
  return globals::dialogue_open == focus::kNone &&
         (globals::GL_INPUT == input_mode::kMouse || globals::GL_INPUT == input_mode::kTouch);
}
}  // namespace

void image_collider::OnPointerEnter() {
  if (relays() && Capp_2_testing) Capp_2_testing->Event_ImageTest_Enter(WhichOne);
}
void image_collider::OnPointerExit() {
  if (relays() && Capp_2_testing) Capp_2_testing->Event_ImageTest_Exit(WhichOne);
}
void image_collider::OnPointerDown() {
  if (relays() && Capp_2_testing) Capp_2_testing->Touch_ClickResult(WhichOne);
}

void image_collider::bind_pointer_events() {
  auto* h = object()->get<engine::PointerHandlers>();
  // Handlers the object already has are reused; the assignments below replace their earlier enter,
  // exit and down callbacks.
  if (!h) h = object()->add<engine::PointerHandlers>();
  h->enter = [this] { OnPointerEnter(); };
  h->exit = [this] { OnPointerExit(); };
  h->down = [this] { OnPointerDown(); };
}

}  // namespace vellmira
