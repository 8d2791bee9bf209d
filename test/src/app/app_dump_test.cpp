// The scripted run's dump shows each screen controller's busy flag and the names of the
// objects that take pointer events, which the monkey run reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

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

// The screens that own the current input focus code come from the app: with the consent
// screen up over the settings panel, the panel is busy but the consent screen, which shares
// the panel's code and waits for its answer, is not, so no screen there is stuck.
TEST(ScreensDump, FocusCodesNameTheScreensThatTakeInput) {
  vmtest::Harness h;
  G::GL_INPUT = input_mode::kMouse;
  G::device_has_mouse = 1;
  ASSERT_TRUE(h.boot({.scene = "start"}));
  h.run(1.0);
  ASSERT_TRUE(h.click("SideMenu"));
  h.run(0.5);
  ASSERT_TRUE(h.click("Settings_Consent"));
  h.run(0.6);
  const auto d = h.dump();
  const int code = d["state"]["dialogue_open"];
  std::map<std::string, bool> owners;  // screen -> busy
  for (auto& s : d["screens"]) {
    ASSERT_TRUE(s["focus"].is_array()) << s;
    auto codes = s["focus"].get<std::vector<int>>();
    if (s["active"] == true && std::find(codes.begin(), codes.end(), code) != codes.end())
      owners[s["screen"]] = s["busy"];
  }
  EXPECT_EQ(owners, (std::map<std::string, bool>{{"gdpr_consent", false}, {"settings", true}}));
}

}  // namespace
