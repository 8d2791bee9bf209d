// The screens in windows of every shape: at rest, every control of the main menu, the test
// list and a question card lies inside the window, from 4:3 to 21:9 and in portrait.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/object/world.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "test/support/tests_scenario.h"

namespace {

using tests_scenario::Scene;
using tests_scenario::Way;
using vellmira::globals;
namespace input_mode = vellmira::input_mode;

struct Size {
  int w, h;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.w << "x" << s.h; }
const Size kSizes[] = {{800, 600}, {1024, 768}, {1280, 720}, {2560, 1080}, {720, 1280}};

bool shown(const engine::Object& o) {
  for (const engine::Object* p = &o; p && p->parent(); p = p->parent())
    if (auto* g = p->get<engine::CanvasGroup>(); g && g->enabled && !(g->alpha > 0)) return false;
  return true;
}

bool in_scroll_content(const engine::Object& o) {
  for (const engine::Object* p = o.parent(); p && p->parent(); p = p->parent())
    if (p->get<engine::ScrollView>()) return true;
  return false;
}

// Names of the shown controls (objects taking presses) whose rect leaves the canvas.
void outside(const engine::Object& o, std::vector<std::string>& out) {
  const auto& cv = engine::ui::canvas();
  const bool control = o.get<engine::Button>() || o.get<engine::PointerHandlers>();
  if (control && o.get<engine::Image>() && shown(o) && !in_scroll_content(o)) {
    for (engine::Vec2 c : engine::ui::canvas_corners(o))
      if (c.x < -0.5f || c.y < -0.5f || c.x > cv.width + 0.5f || c.y > cv.height + 0.5f) {
        out.push_back(o.name());
        break;
      }
  }
  for (auto& ch : o.children())
    if (ch->active_self()) outside(*ch, out);
}

std::vector<std::string> controls_outside() {
  std::vector<std::string> out;
  for (auto& c : engine::world().root().children())
    if (c->active_self()) outside(*c, out);
  return out;
}

class WindowShapes : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    engine::ui::set_screen_size(static_cast<float>(GetParam().w), static_cast<float>(GetParam().h));
  }
  void TearDown() override { engine::ui::set_screen_size(1920, 1080); }

  void expect_controls_inside(const char* screen, std::initializer_list<const char*> must_show) {
    SCOPED_TRACE(std::string(screen) + " at " + std::to_string(GetParam().w) + "x" +
                 std::to_string(GetParam().h));
    const auto& cv = engine::ui::canvas();
    // The reference canvas is always whole in the window.
    EXPECT_GE(cv.width, engine::ui::kReferenceWidth - 0.01f);
    EXPECT_GE(cv.height, engine::ui::kReferenceHeight - 0.01f);
    EXPECT_NEAR(cv.width * cv.scale, GetParam().w, 0.01f);
    EXPECT_NEAR(cv.height * cv.scale, GetParam().h, 0.01f);
    EXPECT_EQ(controls_outside(), std::vector<std::string>{});
    for (const char* name : must_show) EXPECT_NE(engine::find(name), nullptr) << name;
  }
};

TEST_P(WindowShapes, MainMenuControlsLieInsideTheWindow) {
  vmtest::Harness h;
  h.platform().override_screen(GetParam().w, GetParam().h);
  globals::GL_INPUT = input_mode::kMouse;
  globals::device_has_mouse = 1;
  ASSERT_TRUE(h.boot({.scene = "start"}));
  h.run(3);
  expect_controls_inside("main menu", {"MainButton1", "MainButton5", "SideMenu", "QuitButton"});
}

TEST_P(WindowShapes, TestListAndQuestionCardControlsLieInsideTheWindow) {
  Scene s;
  s.h.platform().override_screen(GetParam().w, GetParam().h);
  s.boot(input_mode::kMouse, 0);
  s.h.run(1);
  expect_controls_inside(
      "test list", {"img_button_exit", "img_button_left", "img_button_right", "rowA1", "rowA6"});
  s.start_test(Way::mouse, 3);
  s.h.run(1);
  expect_controls_inside("question card", {"exit_btn", "previous_btn", "next_btn"});
  // The buttons at the edges work: Next on an answered card moves on.
  const int card = s.screen()->current_card();
  s.answer(Way::mouse, 1);
  s.next(Way::mouse);
  EXPECT_NE(s.screen()->current_card(), card);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowShapes, ::testing::ValuesIn(kSizes), [](const auto& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

}  // namespace
