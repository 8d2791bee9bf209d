// The scripted run's dump shows each screen controller's busy flag and the names of the
// objects that take pointer events, which the monkey run reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "test/support/harness.h"

namespace {

using G = vellmira::globals;
namespace input_mode = vellmira::input_mode;

nlohmann::json screen_entry(const nlohmann::json& dump, const std::string& screen) {
  for (auto& s : dump["screens"])
    if (s["screen"] == screen) return s;
  return nullptr;
}

TEST(ScreensDump, BusyFlagsAndPointerTargetsFollowTheScreens) {
  vmtest::Harness h;
  G::GL_INPUT = input_mode::kMouse;
  ASSERT_TRUE(h.boot({.scene = "start"}));
  h.run(1.0);
  auto d = h.dump();
  auto menu = screen_entry(d, "app_0_main");
  ASSERT_FALSE(menu.is_null());
  EXPECT_EQ(menu["object"], "Game");
  EXPECT_EQ(menu["active"], true);
  EXPECT_EQ(menu["busy"], false);
  auto settings = screen_entry(d, "settings");
  ASSERT_FALSE(settings.is_null());
  EXPECT_EQ(settings["active"], false);  // built with the scene, not shown yet
  auto targets = d["targets"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(targets.begin(), targets.end(), "MainButton2"), targets.end());
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "MainButton2"), 1);

  ASSERT_TRUE(h.click("MainButton2"));
  EXPECT_EQ(screen_entry(h.dump(), "app_0_main")["busy"], true);
}

}  // namespace
