// Device set-up per platform, screen and build target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/platform/platform.h"
#include "engine/settings/settings.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "test/support/harness.h"

namespace {

using engine::RuntimePlatform;
using vellmira::globals;
namespace input_mode = vellmira::input_mode;

// One row feeds the platform, screen, dpi and build target to the set-up; the fields after
// "expected" hold the state it must leave. An fps of 60 is expected on the Android rows and -1 on
// the others.
struct DeviceCase {
  const char* name;
  RuntimePlatform platform;
  int w, h;
  float dpi;
  const char* target;
  // expected
  int input, guisize, details, mykeyboard, tv, mouse, fps;
};

// Runs the set-up once per row and compares the resulting globals, so a changed branch shows up
// under the row's name.
TEST(CoreDevice, SetUpPerPlatform) {
  // The round sizes pin the boundaries: 300x400 at 100 dpi has a diagonal of 500 pixels, exactly 5
  // inches, and already gets guisize 1, while 480x640 gives 800 pixels, exactly 8 inches, and gets
  // 0. The TV targets count on Android and in the editor, but the Mac player row with "gplay_tv"
  // still expects the desktop values.
  const DeviceCase cases[] = {
      {"phone 4.59 in", RuntimePlatform::Android, 1920, 1080, 480, "gplay", 2, 2, 0, 0, 0, 1, 60},
      {"phone 5.01 in", RuntimePlatform::Android, 1920, 1080, 440, "gplay", 2, 1, 0, 0, 0, 1, 60},
      {"exactly 5 in", RuntimePlatform::Android, 300, 400, 100, "gplay", 2, 1, 0, 0, 0, 1, 60},
      {"exactly 8 in", RuntimePlatform::Android, 480, 640, 100, "gplay", 2, 0, 0, 0, 0, 1, 60},
      {"tablet 9.4 in", RuntimePlatform::Android, 2560, 1600, 320, "gplay", 2, 0, 1, 0, 0, 1, 60},
      {"portrait phone", RuntimePlatform::Android, 1080, 1920, 400, "gplay", 2, 1, 0, 0, 0, 1, 60},
      {"dpi unknown", RuntimePlatform::Android, 1920, 1080, 0, "gplay", 2, 0, 0, 0, 0, 1, 60},
      {"android tv", RuntimePlatform::Android, 1920, 1080, 100, "gplay_tv", 0, 0, 0, 1, 1, 1, 60},
      {"amazon tv", RuntimePlatform::Android, 3840, 2160, 100, "amazon_tv", 0, 0, 0, 1, 1, 1, 60},
      {"linux desktop", RuntimePlatform::LinuxPlayer, 1920, 1080, 96, "gplay", 1, 0, 3, 0, 0, 1, -1},
      {"windows desktop", RuntimePlatform::WindowsPlayer, 800, 600, 96, "gplay", 1, 0, 3, 0, 0, 1, -1},
      {"mac desktop tv target", RuntimePlatform::OSXPlayer, 800, 600, 96, "gplay_tv", 1, 0, 3, 0, 0, 1, -1},
      {"iphone", RuntimePlatform::IPhonePlayer, 1170, 2532, 460, "gplay", 2, 0, 0, 0, 0, 1, -1},
      {"tvos", RuntimePlatform::tvOS, 1920, 1080, 0, "gplay", 2, 0, 0, 0, 0, 1, -1},
      {"ps4", RuntimePlatform::PS4, 1920, 1080, 0, "gplay", 2, 0, 0, 0, 0, 1, -1},
      {"editor", RuntimePlatform::WindowsEditor, 1920, 1080, 96, "gplay", 2, 0, 0, 0, 0, 1, -1},
      {"editor tv", RuntimePlatform::OSXEditor, 1920, 1080, 96, "amazon_tv", 0, 0, 0, 1, 1, 1, -1},
      {"store player", RuntimePlatform::WSAPlayerX64, 1920, 1080, 96, "gplay", 2, 0, 0, 0, 0, 1, -1},
  };
  for (const auto& c : cases) {
    // A harness per row, with platform, screen, dpi and target all set again below, keeps one
    // row's inputs out of the next.
    vmtest::Harness h;
    h.platform().set_runtime_platform(c.platform);
    h.platform().override_screen(c.w, c.h);
    h.platform().override_dpi(c.dpi);
    engine::settings::set_override("build_target", c.target);
    // Has to follow the override and precede device_setup(), so that the set-up sees this row's
    // target.
    globals::apply_build_settings();
    globals::GL_HAVE_TROPHIES = 1;  // to see which branches write 0
    globals::device_setup();
    EXPECT_EQ(globals::GL_INPUT, c.input) << c.name;
    EXPECT_EQ(globals::GL_GUISIZE, c.guisize) << c.name;
    EXPECT_EQ(globals::GL_DETAILS, c.details) << c.name;
    EXPECT_EQ(globals::use_mykeyboard, c.mykeyboard) << c.name;
    EXPECT_EQ(globals::is_android_tv, c.tv) << c.name;
    EXPECT_EQ(globals::device_has_mouse, c.mouse) << c.name;
    EXPECT_EQ(h.platform().target_frame_rate(), c.fps) << c.name;
    // With the flag seeded to 1, a platform whose branch leaves it alone still shows 1 here; the
    // remaining platforms must have written 0.
    const bool keeps_trophies = c.platform == RuntimePlatform::PS4 ||
                                c.platform == RuntimePlatform::WindowsEditor ||
                                c.platform == RuntimePlatform::OSXEditor ||
                                c.platform == RuntimePlatform::WSAPlayerX64;
    EXPECT_EQ(globals::GL_HAVE_TROPHIES, keeps_trophies ? 1 : 0) << c.name;
  }
}

TEST(CoreDevice, ScreenInches) {
  vmtest::Harness h;
  h.platform().override_screen(1920, 1080);
  h.platform().override_dpi(480);
  EXPECT_NEAR(globals::ReturnScreenInches(), 4.589f, 0.001f);
  // An unknown dpi is 0, and the floating-point division then gives infinity rather than an error.
  // The "dpi unknown" row above relies on the set-up coping with that value.
  h.platform().override_dpi(0);
  EXPECT_TRUE(std::isinf(globals::ReturnScreenInches()));
  EXPECT_EQ(globals::GetPlatformFamily(), "Windows.Xbox");
}

// Goes through the full boot instead of calling device_setup() directly, to show that the
// overrides are in place before the start-up code reads them. The inner block ends the first
// harness before the second run begins.
TEST(CoreDevice, CommandLineOverridesReachTheStartUpSetUp) {
  {
    vmtest::Harness h;
    std::vector<std::string> args = {"vellmira",  "--platform", "android",    "--screen",
                                     "1080x1920", "--dpi",      "400",        "--build-target",
                                     "gplay",     "--language", "de_DE.UTF-8"};
    // The overrides must be applied before boot(), and an empty result is required before going
    // on.
    ASSERT_TRUE(engine::apply_platform_overrides(args).empty());
    ASSERT_TRUE(h.boot());
    h.frames(2);
    EXPECT_EQ(h.scene(), "companies");
    EXPECT_EQ(globals::GL_INPUT, input_mode::kTouch);
    // The diagonal of 1080x1920 is about 2203 pixels, and 2203 / 400 is about 5.51.
    EXPECT_EQ(globals::GL_GUISIZE, 1);  // 5.5 inches
    EXPECT_EQ(globals::language, 3);    // first run: German from the system language
    EXPECT_EQ(h.platform().target_frame_rate(), 60);
  }
  vmtest::Harness h2;
  std::vector<std::string> tv = {"vellmira", "--platform", "android", "--build-target", "gplay_tv"};
  // No screen or dpi is given this time: the target alone must bring the TV flag, the app's own
  // keyboard setting and joystick input.
  ASSERT_TRUE(engine::apply_platform_overrides(tv).empty());
  ASSERT_TRUE(h2.boot());
  h2.frames(2);
  EXPECT_EQ(globals::CL_DEVICE, "gplay_tv");
  EXPECT_EQ(globals::is_android_tv, 1);
  EXPECT_EQ(globals::use_mykeyboard, 1);
  EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);
}

}  // namespace
