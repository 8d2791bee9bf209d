// The screens in windows of every shape: at rest, every control of the main menu, the test
// list and a question card lies inside the window, from 4:3 to 21:9 and in portrait, and what
// lies over a screen without taking presses (the moon, the e-mail status panel) covers none of
// its controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/object/world.h"
#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/readings/outcome.h"
#include "src/tests/info_box.h"
#include "src/textentry/input_emails_internet.h"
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
const Size kSizes[] = {{800, 600},  {1024, 768},  {1280, 720}, {1900, 800},
                       {2000, 860}, {2560, 1080}, {720, 1280}};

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

// Names of the shown controls whose rect meets a rect of the canvas (min and max corners).
void under(const engine::Object& o, engine::Vec2 lo, engine::Vec2 hi, std::vector<std::string>& out) {
  const bool control = o.get<engine::Button>() || o.get<engine::PointerHandlers>();
  if (control && o.get<engine::Image>() && shown(o)) {
    engine::Vec2 a{1e9f, 1e9f}, b{-1e9f, -1e9f};
    for (engine::Vec2 c : engine::ui::canvas_corners(o))
      a = {std::min(a.x, c.x), std::min(a.y, c.y)}, b = {std::max(b.x, c.x), std::max(b.y, c.y)};
    if (a.x < hi.x && b.x > lo.x && a.y < hi.y && b.y > lo.y) out.push_back(o.name());
  }
  for (auto& ch : o.children())
    if (ch->active_self()) under(*ch, lo, hi, out);
}

// The shown controls under an object (of one screen, or of all), and whether it lies whole
// inside the window.
struct Cover {
  std::vector<std::string> controls;
  bool inside = false;
};
Cover cover_of(const engine::Object& o, const engine::Object* screen = nullptr) {
  engine::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (engine::Vec2 c : engine::ui::canvas_corners(o))
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)}, hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  Cover out;
  const auto& cv = engine::ui::canvas();
  out.inside = lo.x >= -0.5f && lo.y >= -0.5f && hi.x <= cv.width + 0.5f && hi.y <= cv.height + 0.5f;
  if (screen) {
    under(*screen, lo, hi, out.controls);
    return out;
  }
  for (auto& c : engine::world().root().children())
    if (c->active_self()) under(*c, lo, hi, out.controls);
  return out;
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
    // The moon is whole in the window and under no control.
    if (const engine::Object* moon = engine::find("moon")) {
      const Cover c = cover_of(*moon);
      EXPECT_TRUE(c.inside);
      EXPECT_EQ(c.controls, std::vector<std::string>{});
    }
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

// The e-mail status panel, where it stands while shown, covers none of the buttons of the
// cards that start an export: the reading card and the help card.
TEST_P(WindowShapes, TheEmailStatusPanelCoversNoButtonOfTheCards) {
  Scene s;
  s.h.platform().override_screen(GetParam().w, GetParam().h);
  s.boot(input_mode::kMouse, 0);
  s.h.run(1);
  engine::Object* canvas = engine::find("Canvas");
  ASSERT_NE(canvas, nullptr);
  engine::Object* driver = engine::instantiate(
      engine::Template{vellmira::input_emails_internet::kTemplate}, canvas);
  auto* d = driver ? driver->get<vellmira::input_emails_internet>() : nullptr;
  ASSERT_NE(d, nullptr);
  driver->rect().rotation = d->GotoRotation;
  d->inter_rct->rect().anchored_position = {d->BaseX, d->GotoY};
  auto* card = s.h.get<vellmira::outcome>("outcome");
  card->object()->set_active(true);
  card->prepare_Outcome(0.2f);
  s.h.run(1.5);
  ASSERT_NE(engine::find("outcome_email"), nullptr);
  EXPECT_EQ(cover_of(*d->inter_rct, card->object()).controls, std::vector<std::string>{}) << "reading card";
  card->object()->set_active(false);
  auto* help = s.h.get<vellmira::info_box>("info_box");
  help->object()->set_active(true);
  help->prepare_Info(11);
  s.h.run(1.5);
  ASSERT_NE(engine::find("info_email"), nullptr);
  EXPECT_EQ(cover_of(*d->inter_rct, help->object()).controls, std::vector<std::string>{}) << "help card";
}

// The help card's buttons are as large as the other cards' buttons: their labels as large as
// the reading card's, their rects no smaller.
TEST(CardButtons, TheHelpCardsButtonsAreSizedLikeTheReadingCards) {
  Scene s;
  s.boot(input_mode::kMouse, 0);
  s.h.run(1);
  auto* card = s.h.get<vellmira::outcome>("outcome");
  card->object()->set_active(true);
  auto* help = s.h.get<vellmira::info_box>("info_box");
  help->object()->set_active(true);
  help->prepare_Info(11);
  s.h.run(1.5);
  struct Look {
    float height = 0, label = 0;  // canvas units as drawn
  };
  auto look = [](const char* name) {
    Look l;
    const engine::Object* b = engine::find(name);
    if (!b) return l;
    const auto c = engine::ui::canvas_corners(*b);
    l.height = std::fabs(c[1].y - c[0].y);
    for (auto& ch : b->children())
      if (auto* t = ch->get<engine::Text>()) {
        const auto tc = engine::ui::canvas_corners(*ch);
        const float scale = std::fabs(tc[1].y - tc[0].y) /
                            std::max(1e-3f, engine::ui::rect_size(*ch).y);
        l.label = std::max(l.label, t->layout().font_size * scale);
      }
    return l;
  };
  const Look reading = look("outcome_email");
  ASSERT_GT(reading.label, 0);
  for (const char* name : {"info_email", "info_exit"}) {
    const Look l = look(name);
    EXPECT_GE(l.height, reading.height) << name;
    EXPECT_NEAR(l.label, reading.label, 0.15f * reading.label) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowShapes, ::testing::ValuesIn(kSizes), [](const auto& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

}  // namespace
