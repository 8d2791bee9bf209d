#pragma once
// Driving scene "tests" in scenario tests: boot into the test list, move over the question
// screen's graphs by keys, answer by keys, mouse or touch.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "src/core/card_table.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/tests/app_1_tests.h"
#include "src/tests/app_2_testing.h"
#include "test/support/harness.h"

namespace tests_scenario {

using vellmira::globals;
namespace cards = vellmira::cards;
namespace input_mode = vellmira::input_mode;
namespace nav = vellmira::nav;

enum class Way { keys, mouse, touch };

// A direction, confirm or back by its key, then `settle` seconds for the stick's freeze and
// whatever the key started.
inline void press_nav(vmtest::Harness& h, int key, double settle) {
  static const engine::Key keys[] = {engine::Key::Up, engine::Key::Down, engine::Key::Left,
                                     engine::Key::Right};
  if (nav::is_move(key)) h.key(keys[key - 1]);
  if (key == nav::kConfirm) h.key(engine::Key::Return);
  if (key == nav::kBack) h.key(engine::Key::Escape);
  h.run(settle);
}

struct Scene {
  vmtest::Harness h;

  // Boots scene "tests" in that input mode on a page and waits for the test list's entrance.
  void boot(int input, int page = 0, bool boot_now = true) {
    globals::GL_INPUT = input;
    globals::device_has_mouse = input == input_mode::kMouse ? 1 : 0;
    globals::inittest = page;
    globals::players = 1;
    globals::user_selected = 0;
    engine::ui::install_event_system();
    if (!boot_now) return;
    ASSERT_TRUE(h.boot({.scene = "tests"}));
    h.run(2.3);
  }

  vellmira::app_1_tests* list() const { return h.get<vellmira::app_1_tests>("Game"); }
  vellmira::app_2_testing* screen() const { return h.get<vellmira::app_2_testing>("testing_card"); }

  // A direction by key, then long enough for the stick's freeze to pass.
  void press(int direction) { press_nav(h, direction, 0.35); }

  // Moves the question screen's highlight to `target` along the current card's graph.
  void go_to(int target) {
    const int c = screen()->current_card();
    ASSERT_GE(c, 0);
    const cards::Graph& g = cards::graphs()[cards::card_table()[c].graph];
    auto moves = [&](int item) {
      std::vector<std::pair<int, int>> out;  // (direction, target)
      for (int d : {nav::kUp, nav::kDown, nav::kLeft, nav::kRight})
        if (const int to = g.graph().to(item, d)) out.push_back({d, to});
      return out;
    };
    std::map<int, std::pair<int, int>> from;  // item -> (previous item, direction)
    std::deque<int> open = {globals::joystickno};
    from[globals::joystickno] = {-1, 0};
    while (!open.empty() && !from.count(target)) {
      int i = open.front();
      open.pop_front();
      for (auto [d, t] : moves(i))
        if (!from.count(t)) from[t] = {i, d}, open.push_back(t);
    }
    ASSERT_TRUE(from.count(target)) << "no path to " << target;
    std::vector<int> path;
    for (int i = target; from[i].first != -1; i = from[i].first)
      path.insert(path.begin(), from[i].second);
    for (int d : path) press(d);
    ASSERT_EQ(globals::joystickno, target);
  }

  // Name of the object that takes the pointer for answer `a` of the current card.
  std::string picture(int a) const {
    const cards::Card& c = cards::card_table()[screen()->current_card()];
    if (c.answer[a - 1].none()) return cards::arrow_name(c, a);
    return "pic" + cards::spot_name(c, a).substr(10);
  }


  void use(Way w, const std::string& object) {
    if (w == Way::mouse) {
      ASSERT_TRUE(h.click(object)) << object;
    }
    if (w == Way::touch) {
      ASSERT_TRUE(h.touch(object)) << object;
    }
  }

  // Answers answer `a` of the current card.
  void answer(Way w, int a) {
    if (w == Way::keys) {
      go_to(a);
      press(nav::kConfirm);
    } else {
      use(w, picture(a));
      h.run(0.2);
    }
  }

  // Next (waits for the card animation).
  void next(Way w) {
    if (w == Way::keys) {
      go_to(cards::kNext);
      press(nav::kConfirm);
    } else {
      use(w, "next_btn");
    }
    h.run(1.0);
  }

  // From the test list: starts test button k of the current page and waits for the card.
  void start_test(Way w, int k) {
    if (w == Way::keys) {
      for (int i = globals::joystickno; i < k; ++i) press(nav::kDown);
      ASSERT_EQ(globals::joystickno, k);
      press(nav::kConfirm);
    } else {
      static const char letters[] = "ABC";
      use(w, std::string("row") + letters[globals::inittest] + std::to_string(k));
    }
    h.run(1.6);
  }
};

}  // namespace tests_scenario
