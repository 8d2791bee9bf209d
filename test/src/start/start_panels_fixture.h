#pragma once
// Shared set-up of the scenario tests of the settings panel, the trophies panel, the profile
// cards and the date picker: scene "start" booted straight, in a chosen input mode.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/start/app_0_main.h"
#include "test/support/harness.h"

namespace vmtest {

class StartPanels : public ::testing::Test {
 protected:
  using G = vellmira::globals;
  Harness h;

  StartPanels() { engine::ui::install_event_system(); }

  vellmira::app_0_main* menu() const { return h.get<vellmira::app_0_main>("Game"); }

  // Scene "start" in input mode `input` (0 joystick, 1 mouse, 2 touch), past its short intro.
  void boot_start(int input, int details = 3) {
    G::GL_INPUT = input;
    G::GL_DETAILS = details;
    G::device_has_mouse = 1;
    G::language = 1;
    ASSERT_TRUE(h.boot({.scene = "start"}));
    ASSERT_NE(menu(), nullptr);
    h.run(1.0);
  }

  // An int as the last save left it in the store; -1 when it was never saved.
  int saved_int(const std::string& key) {
    auto it = h.prefs().saved().find(key);
    if (it == h.prefs().saved().end()) return -1;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : -1;
  }
  std::string saved_text(const std::string& key) {
    auto it = h.prefs().saved().find(key);
    if (it == h.prefs().saved().end()) return "<none>";
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : "<int>";
  }

  engine::Color color_of(const char* object) const {
    auto* img = h.get<engine::Image>(object);
    return img ? img->color : engine::Color{-1, -1, -1, -1};
  }
};

}  // namespace vmtest
