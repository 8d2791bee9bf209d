// The long texts of the screens scroll by wheel and by drag from anywhere over their text:
// the reading card, the results panel, the privacy notice and the help card.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/app/app.h"
#include "engine/runner/script.h"
#include "engine/ui/text.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/readings/outcome.h"
#include "src/readings/results.h"
#include "src/tests/app_1_tests.h"
#include "src/textentry/input_emails.h"
#include "src/textentry/input_emails_internet.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;
namespace input_mode = vellmira::input_mode;

struct Case {
  const char* screen;
  const char* scene;
  const char* area;  // the scroll view's viewport
  std::function<void(vmtest::Harness&)> open;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.screen; }

// Profile 0 has answered everything with the first answer: the heart line's reading (test 1)
// is taller than the reading card's and the results panel's text areas.
void finished_tests() {
  globals::user_selected = 0;
  globals::user_name[0] = "Anna";
  for (int& a : globals::user0_answers) a = 1;
}

const Case kCases[] = {
    {"reading card", "tests", "outcome_reading_area",
     [](vmtest::Harness& h) {
       globals::test_selected = 1;
       auto* c = h.get<vellmira::outcome>("outcome");
       ASSERT_NE(c, nullptr);
       c->object()->set_active(true);
       c->prepare_Outcome(0.2f);
       h.run(1.5);
     }},
    {"results panel", "start", "results_reading_area",
     [](vmtest::Harness& h) {
       ASSERT_TRUE(h.click("MainButton5"));
       h.run(2.0);
       ASSERT_TRUE(h.click("results_spot1"));
       h.run(0.6);
     }},
    {"help card", "tests", "info_text_area",
     [](vmtest::Harness& h) {
       h.get<vellmira::app_1_tests>("Game")->ClickInfoButton(11);
       h.run(1.0);
       // A help text longer than its card.
       auto* t = h.get<engine::Text>("info_text");
       ASSERT_NE(t, nullptr);
       t->set_text(std::string(30, '\n') + "end");
       h.frames(1);
     }},
    {"privacy notice", "tests", "policy_area",
     [](vmtest::Harness& h) {
       vellmira::open_input_email(nullptr, "Subject", "<p>Body</p>");
       h.run(2.0);
       auto* s = h.get<vellmira::input_emails>("input_emails(Clone)");
       ASSERT_NE(s, nullptr);
       ASSERT_EQ(s->show_privacy_policy, 1);
     }},
};

// Each screen in mouse mode (a desktop) and in touch mode (a phone).
class TextScroll : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(TextScroll, WheelAndDragOverTheTextMoveIt) {
  const auto& [c, touch] = GetParam();
  vmtest::Harness h;
  globals::GL_INPUT = touch ? input_mode::kTouch : input_mode::kMouse;
  globals::GL_DETAILS = 0;
  globals::device_has_mouse = 1;
  globals::players = 1;
  finished_tests();
  engine::ui::install_event_system();
  ASSERT_TRUE(h.boot({.scene = c.scene}));
  h.run(2.3);
  ASSERT_NO_FATAL_FAILURE(c.open(h));
  engine::Object* area = h.find(c.area);
  ASSERT_NE(area, nullptr);
  auto* view = area->get<engine::ScrollView>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->content);
  h.run(0.2);
  ASSERT_FLOAT_EQ(view->vertical_value(), 1) << "starts at the top";

  // Over the middle of the text: the wheel moves it down a step.
  h.move(engine::ui::screen_center(*area));
  engine::queue_input([](engine::Input& in) { in.scroll(-1); });
  h.frames(1);
  const float after_wheel = view->vertical_value();
  EXPECT_LT(after_wheel, 1) << "the wheel did not scroll";

  // A drag up over the text, by script, moves it further; letting go there clicks nothing.
  const engine::Vec2 p = engine::ui::screen_center(*area);
  std::istringstream script("drag " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                            std::to_string(p.x) + " " + std::to_string(p.y - 120) + " 0.25\n");
  std::ostringstream out;
  ASSERT_EQ(engine::run_script(script, out), 0);
  EXPECT_LT(view->vertical_value(), after_wheel) << "the drag did not scroll";
  // The bar shows where the text stands.
  ASSERT_TRUE(view->vertical_bar);
  EXPECT_FLOAT_EQ(view->vertical_bar->value, view->vertical_value());
  EXPECT_TRUE(view->vertical_bar->handle);
}

INSTANTIATE_TEST_SUITE_P(Screens, TextScroll,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                           std::string n = std::get<0>(info.param).screen;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n + (std::get<1>(info.param) ? "_by_touch" : "_by_mouse");
                         });

}  // namespace
