#pragma once
// Pieces of scene "tests": the question screen with the cards generated from the card table,
// the test list's pages, the help card, and the small animation helpers they share.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"

namespace vellmira {
class app_1_tests;
class app_2_testing;
class info_box;
}  // namespace vellmira

namespace vellmira::scenes::tests_scene {

// The question screen "testing_card" under the canvas, with its 15 test objects and 69 cards.
app_2_testing* build_question_screen(engine::Object& canvas);
// Works out every question card's layout and reads where the answers' arrows point on a
// thread of its own, ahead of the first build of the question screen (which otherwise does
// it as it builds the cards).
void prepare_card_places();
// The test list's hand panel, button column and side menu under the canvas, wired to `list`.
void build_test_list(engine::Object& canvas, app_1_tests& list);
// The help card under the canvas.
info_box* build_help_card(engine::Object& canvas);

// Keeps a scrolled content as tall as the label it holds (never below its viewport).
class fit_text_height : public engine::Behaviour {
 public:
  engine::Handle<engine::Text> label;
  float min_height = 0;
  float padding = 40;
  void update() override {
    if (!label) return;
    const float h = std::max(min_height, label->preferred_height() + padding);
    if (object()->rect().size_delta.y != h) object()->rect().size_delta.y = h;
  }
};

// Keeps a stretched frame's bottom edge at the top of what `cover` draws (its pictures and
// their children's), never below where its anchors put it, so that nothing the frame shows lies
// under the cover: the scroll view inside it then ends where the cover begins, its bars keep
// their values, and what was scrolled to stays in sight.
class end_above : public engine::Behaviour {
 public:
  engine::Handle<engine::Object> cover;
  engine::Handle<engine::ScrollView> view;
  void update() override;

 private:
  float lift_ = 0;
};

// ---- Animation helpers ----
// A transition from any state that also consumes its trigger while already in the target.
void any_state(engine::AnimLayer& layer, int to, const std::string& trigger_name);
// An animator on `o` that slides it between its place and place + offset: "out" (default,
// off its place), "comein" slides it in, "leave" slides it out again. Further triggers that
// only need to be consumed go to a second layer that changes nothing. With in_event and
// out_event the ends of the slides call them, and the slides call "PlaySlide" as they start.
engine::Animator* slide_animator(engine::Object& o, engine::Vec2 offset, float seconds,
                                 const std::vector<std::string>& plain_triggers = {},
                                 const std::string& in_event = "", const std::string& out_event = "");

}  // namespace vellmira::scenes::tests_scene
