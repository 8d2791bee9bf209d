/*
 * Checks the platform layer from both sides: what it reports by default or from the environment,
 * and what a backend or the command line can change. Name parsing is tested with tables of input
 * and expected result, while the other tests drive the shared object behind engine::platform(),
 * the settings and the data folder. These outlive a single test, so the fixture resets them around
 * each one. Environment variables are not covered by the fixture, so the tests that change them
 * save and restore them themselves.
 */
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/app/app.h"
#include "engine/platform/app_name.h"
#include "engine/platform/paths.h"
#include "engine/settings/settings.h"

using engine::RuntimePlatform;

namespace {

// Resets the platform before and after a test, so neither leftovers from elsewhere nor this test's
// overrides leak. Settings and the data folder are cleared too, because --build-target and
// --data-dir write outside the platform object.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::reset_platform(); }
  void TearDown() override {
    engine::reset_platform();
    engine::settings::clear_overrides();
    engine::settings::set_settings_file({});
    engine::set_data_dir({});
  }
};

TEST_F(PlatformTest, PlatformNamesParseInAnyCaseAndRoundTrip) {
  const std::vector<std::pair<std::string, RuntimePlatform>> cases = {
      {"android", RuntimePlatform::Android},
      {"iPhone", RuntimePlatform::IPhonePlayer},
      {"TVOS", RuntimePlatform::tvOS},
      {"ps4", RuntimePlatform::PS4},
      {"windows", RuntimePlatform::WindowsPlayer},
      {"macos", RuntimePlatform::OSXPlayer},
      {"Linux", RuntimePlatform::LinuxPlayer},
      {"wsa_x86", RuntimePlatform::WSAPlayerX86},
      {"wsa_x64", RuntimePlatform::WSAPlayerX64},
      {"WSA_ARM", RuntimePlatform::WSAPlayerARM},
      {"editor_windows", RuntimePlatform::WindowsEditor},
      {"editor_macos", RuntimePlatform::OSXEditor},
      {"other", RuntimePlatform::Other},
  };
  for (auto& [name, p] : cases) {
    EXPECT_EQ(engine::parse_runtime_platform(name), p) << name;
    // Parses the printed name back instead of comparing it with the table, since an accepted
    // spelling such as "TVOS" need not be the one to_string gives.
    EXPECT_EQ(engine::parse_runtime_platform(engine::to_string(p)), p) << name;
  }
  // A prefix, a trailing space and an empty name must all fail: matching ignores case but is
  // otherwise exact.
  for (const char* bad : {"", "andro", "android ", "amiga"})
    EXPECT_FALSE(engine::parse_runtime_platform(bad)) << bad;
}

TEST_F(PlatformTest, LanguageNamesFromLocalesAndNames) {
  // Country, encoding and @modifier do not affect the result, and '-' separates as well as '_'. An
  // unknown locale such as "xx_YY" gives "Unknown", but an unknown plain name such as "Klingon"
  // passes through unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"en_US.UTF-8", "English"},
      {"el_GR.UTF-8", "Greek"},
      {"el", "Greek"},
      {"de_DE@euro", "German"},
      {"fr_CA", "French"},
      {"es_ES.UTF-8", "Spanish"},
      {"it", "Italian"},
      {"pt_BR", "Portuguese"},
      {"ru_RU.KOI8-R", "Russian"},
      {"ja_JP", "Japanese"},
      {"en-GB", "English"},
      {"C", "Unknown"},
      {"C.UTF-8", "Unknown"},
      {"POSIX", "Unknown"},
      {"", "Unknown"},
      {"xx_YY", "Unknown"},
      {"greek", "Greek"},
      {"RUSSIAN", "Russian"},
      {"Portuguese", "Portuguese"},
      {"Klingon", "Klingon"},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(engine::language_name(in), out) << in;
}

TEST_F(PlatformTest, SystemLanguageFollowsLocaleVariablePrecedence) {
  struct Env {
    const char *all, *messages, *lang, *expected;
  };
  // Rows run from strongest variable to weakest. A null leaves the variable unset, while the empty
  // LC_ALL in the second row is set yet must be skipped, so LC_MESSAGES decides.
  const Env cases[] = {
      {"fr_FR.UTF-8", "de_DE.UTF-8", "el_GR.UTF-8", "French"},
      {"", "de_DE.UTF-8", "el_GR.UTF-8", "German"},
      {nullptr, nullptr, "el_GR.UTF-8", "Greek"},
      {nullptr, nullptr, nullptr, "Unknown"},
  };
  auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
  const char* saved[3] = {getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG")};
  // Copies the text before the loop calls setenv, which may invalidate pointers from getenv.
  // Afterwards the saved pointers serve only to tell an unset variable from an empty one.
  std::string keep[3];
  for (int i = 0; i < 3; ++i) keep[i] = saved[i] ? saved[i] : "";
  for (const Env& e : cases) {
    set("LC_ALL", e.all);
    set("LC_MESSAGES", e.messages);
    set("LANG", e.lang);
    EXPECT_EQ(engine::system_language_from_environment(), e.expected);
    // A fresh Platform carries no language override, so it must give the same answer as the
    // environment.
    EXPECT_EQ(engine::Platform().system_language(), e.expected);
  }
  set("LC_ALL", saved[0] ? keep[0].c_str() : nullptr);
  set("LC_MESSAGES", saved[1] ? keep[1].c_str() : nullptr);
  set("LANG", saved[2] ? keep[2].c_str() : nullptr);
}

TEST_F(PlatformTest, DefaultsDescribeADesktopUntilTheBackendReports) {
  auto& p = engine::platform();
  EXPECT_EQ(p.runtime_platform(), RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(p.screen_width(), 1920);
  EXPECT_EQ(p.screen_height(), 1080);
  EXPECT_FLOAT_EQ(p.dpi(), 96.0f);
  EXPECT_EQ(p.target_frame_rate(), -1);
  // With no override in place, values reported by the backend replace the defaults.
  p.set_screen(2560, 1440);
  p.set_dpi(109.0f);
  EXPECT_EQ(p.screen_width(), 2560);
  EXPECT_FLOAT_EQ(p.dpi(), 109.0f);
  p.set_screen(0, -5);  // nonsense from a backend is ignored
  EXPECT_EQ(p.screen_width(), 2560);
  p.set_dpi(-3.0f);  // unknown -> 0
  EXPECT_FLOAT_EQ(p.dpi(), 0.0f);
}

TEST_F(PlatformTest, CommandLineOverridesAreAppliedRemovedAndWinOverTheBackend) {
  // Mixes "--name value" with "--name=value", and platform options with ones meant for other code.
  std::vector<std::string> args = {"vellmira",
                                   "--headless",
                                   "--platform",
                                   "android",
                                   "--screen=1080x2340",
                                   "--dpi",
                                   "420",
                                   "--language",
                                   "el",
                                   "--build-target",
                                   "gplay_tv",
                                   "--grant-permission",
                                   "android.permission.ACCESS_COARSE_LOCATION",
                                   "--script",
                                   "run.txt"};
  auto errors = engine::apply_platform_overrides(args);
  EXPECT_TRUE(errors.empty());
  // Recognised options leave the list together with their values; the program name and the rest
  // keep their order for later parsing.
  EXPECT_EQ(args, (std::vector<std::string>{"vellmira", "--headless", "--script", "run.txt"}));

  auto& p = engine::platform();
  EXPECT_EQ(p.runtime_platform(), RuntimePlatform::Android);
  EXPECT_EQ(p.screen_width(), 1080);
  EXPECT_EQ(p.screen_height(), 2340);
  EXPECT_FLOAT_EQ(p.dpi(), 420.0f);
  EXPECT_EQ(p.system_language(), "Greek");
  // The build target is read from the settings, not from the platform object.
  EXPECT_EQ(engine::settings::get_string("build_target"), "gplay_tv");
  EXPECT_TRUE(p.has_permission("android.permission.ACCESS_COARSE_LOCATION"));

  p.set_screen(1280, 720);  // the window reports its size later
  p.set_dpi(96.0f);
  // An overridden size or dpi stays fixed even though the setters ran afterwards, so a simulated
  // phone screen survives the real window's report.
  EXPECT_EQ(p.screen_width(), 1080);
  EXPECT_FLOAT_EQ(p.dpi(), 420.0f);
}

TEST_F(PlatformTest, BadOptionValuesAreReportedAndChangeNothing) {
  // The screen sizes fail for a zero width, a missing height, non-numeric text and an oversized
  // width. "nan" needs its own case because common float parsers accept it and comparisons with it
  // are false. The final "--dpi" has no value at all.
  const std::vector<std::vector<std::string>> cases = {
      {"x", "--platform", "amiga"}, {"x", "--screen", "0x100"},
      {"x", "--screen", "1920"},    {"x", "--screen", "axb"},
      {"x", "--screen=99999999x1"}, {"x", "--dpi", "-1"},
      {"x", "--dpi", "lots"},       {"x", "--dpi", "nan"},
      {"x", "--language", ""},      {"x", "--dpi"},
  };
  // Takes each case by copy, because applying the overrides edits the list.
  for (auto args : cases) {
    engine::reset_platform();
    auto errors = engine::apply_platform_overrides(args);
    EXPECT_EQ(errors.size(), 1u) << args.back();
    // A rejected option is still removed along with its value, so later parsing does not trip over
    // it.
    EXPECT_EQ(args, std::vector<std::string>{"x"});
    EXPECT_EQ(engine::platform().runtime_platform(), RuntimePlatform::LinuxPlayer);
    EXPECT_EQ(engine::platform().screen_width(), 1920);
    EXPECT_FLOAT_EQ(engine::platform().dpi(), 96.0f);
  }
  std::vector<std::string> zero = {"x", "--dpi", "0"};  // "cannot tell" is a value the app handles
  EXPECT_TRUE(engine::apply_platform_overrides(zero).empty());
  EXPECT_FLOAT_EQ(engine::platform().dpi(), 0.0f);
}

TEST_F(PlatformTest, PermissionRequestsAreRecordedButNotGranted) {
  auto& p = engine::platform();
  const std::string perm = "android.permission.WRITE_EXTERNAL_STORAGE";
  EXPECT_FALSE(p.has_permission(perm));
  p.request_permission(perm);
  p.request_permission(perm);
  EXPECT_FALSE(p.has_permission(perm));
  // Requests are kept in order with duplicates, so a test can count how often the app asked.
  EXPECT_EQ(p.requested_permissions(), (std::vector<std::string>{perm, perm}));
  p.grant_permission(perm);
  EXPECT_TRUE(p.has_permission(perm));
  EXPECT_FALSE(p.quit_requested());
  // Quitting only raises a flag that can be read back; the call returns and the process goes on.
  p.quit();
  EXPECT_TRUE(p.quit_requested());
}

TEST_F(PlatformTest, DataFoldersFollowTheOptionThenXdgThenHome) {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  // Copied before setenv can invalidate the pointer; xdg itself is later tested only for null.
  const std::string keep = xdg ? xdg : "";
  engine::set_app_name("palm-reader", "Palm Reader");  // the folder is named by the app
  setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
  EXPECT_EQ(engine::data_dir(), std::filesystem::path("/tmp/xdg-here/palm-reader"));
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  // A relative XDG_CONFIG_HOME is skipped. The fallback depends on the machine's home folder, so
  // only the last path component is compared.
  EXPECT_EQ(engine::data_dir().filename(), "palm-reader");
  EXPECT_NE(engine::data_dir(), std::filesystem::path("relative/ignored/palm-reader"));
  std::vector<std::string> args = {"x", "--data-dir", "/tmp/chosen"};
  EXPECT_TRUE(engine::apply_platform_overrides(args).empty());
  // The chosen folder is used exactly as given, without the app name appended.
  EXPECT_EQ(engine::data_dir(), std::filesystem::path("/tmp/chosen"));
  xdg ? setenv("XDG_CONFIG_HOME", keep.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
