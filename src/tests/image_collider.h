#pragma once
// The answer-image relay `image_collider`: passes the pointer's enter, exit and press on an
// answer picture to the question screen with the picture's answer number, only while no
// panel holds the input focus and the input mode is mouse or touch.
#include "engine/object/object.h"

namespace vellmira {

class app_2_testing;

class image_collider : public engine::Component {
 public:
  engine::Handle<app_2_testing> Capp_2_testing;
  int WhichOne = 0;

  void OnPointerEnter();
  void OnPointerExit();
  void OnPointerDown();

  // Binds the three handlers to the object's pointer events (adds PointerHandlers).
  void bind_pointer_events();
};

}  // namespace vellmira
