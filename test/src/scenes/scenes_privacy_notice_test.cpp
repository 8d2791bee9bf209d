// The privacy notice's row reads like its keys: the tick box, decline and accept stand left to
// right, left and right go round them, and up and down leave the highlight to the text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/textentry/input_emails.h"
#include "src/textentry/input_emails_internet.h"
#include "test/src/tests/screen_moves.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;
namespace nav = vellmira::nav;

TEST(PrivacyNotice, LeftAndRightGoRoundTheRowAsItStands) {
  struct Case {
    int size_class, w, h;  // a window of 0 x 0: the size class's own screen
  };
  std::vector<Case> cases = {{2, 0, 0}};
  for (const auto& [w, hgt] : screen_moves::kWindows) cases.push_back({0, w, hgt});
  for (const auto& [size_class, w, hgt] : cases) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
    vmtest::Harness h;
    if (w > 0) screen_moves::use_window(w, hgt);
    globals::GL_INPUT = vellmira::input_mode::kJoystick;
    globals::GL_GUISIZE = size_class;
    globals::agreed_policy = 0;
    engine::ui::install_event_system();
    ASSERT_TRUE(h.boot({.scene = "tests"}));
    h.run(2.3);
    vellmira::open_input_email(nullptr, "s", "m");
    h.run(2.0);
    auto* s = h.get<vellmira::input_emails>("input_emails(Clone)");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->show_privacy_policy, 1);
    const std::map<int, screen_moves::Spot> at = {
        {1, screen_moves::spot_of(*s->button_ok->object())},
        {2, screen_moves::spot_of(*s->button_no->object())},
        {3, screen_moves::spot_of(*s->button_subscribe->object())}};
    // The moves as the notice makes them; up and down make none.
    std::vector<nav::Node> nodes;
    for (int item = 1; item <= 3; ++item) {
      nav::Node n{item, {}};
      int* to[] = {&n.moves.up, &n.moves.down, &n.moves.left, &n.moves.right};
      for (int key : {nav::kUp, nav::kDown, nav::kLeft, nav::kRight}) {
        s->SetPrivacyButton(item);
        s->myTouchJoystick(key);
        if (globals::joystickno != item) *to[key - 1] = globals::joystickno;
      }
      EXPECT_EQ(n.moves.up, nav::kNoMove) << item;
      EXPECT_EQ(n.moves.down, nav::kNoMove) << item;
      nodes.push_back(n);
    }
    const std::vector<screen_moves::Excuse> wraps = {
        {1, 3, "right from accept, the row's right end, comes round to the tick box", false, true},
        {3, 1, "left from the tick box, the row's left end, comes round to accept", false, true}};
    const auto moves = screen_moves::moves_of(nav::Graph(std::span<const nav::Node>(nodes)));
    for (const std::string& f : screen_moves::faults(moves, at, wraps))
      ADD_FAILURE() << "size class " << size_class << ": " << f;
    // One row: the three share a line across the screen, and keep apart.
    EXPECT_NEAR(at.at(1).at.y, at.at(3).at.y, 1) << size_class;
    EXPECT_NEAR(at.at(2).at.y, at.at(3).at.y, 1) << size_class;
    const auto ok = engine::ui::canvas_corners(*s->button_ok->object());
    const auto no = engine::ui::canvas_corners(*s->button_no->object());
    EXPECT_LT(no[2].x, ok[0].x) << size_class;
    EXPECT_LT(engine::ui::canvas_corners(*s->checkbox_text->object())[2].x, no[0].x) << size_class;
  }
}

}  // namespace
