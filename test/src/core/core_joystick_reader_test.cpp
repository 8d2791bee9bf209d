// The direction a pair of joystick axis values gives the navigation handlers, and the dead
// zone every screen reads an axis through.
#include <gtest/gtest.h>

#include <cmath>

#include "src/core/input_codes.h"
#include "src/core/joystick_reader.h"
#include "test/support/harness.h"

namespace {
namespace nav = vellmira::nav;

namespace joystick = vellmira::joystick;

TEST(CoreJoystick, AxisDirection) {
  struct Case {
    float vertical, horizontal;
    int expected;
  };
  const Case cases[] = {
      {0, 0, nav::kNone},
      {0.1f, -0.1f, nav::kNone},  // the dead zone's edge still counts as released
      {-0.1f, 0.1f, nav::kNone},
      {0.11f, 0, nav::kUp},
      {-0.11f, 0, nav::kDown},
      {0, 0.11f, nav::kRight},
      {0, -0.11f, nav::kLeft},
      {0.5f, 1.0f, nav::kUp},  // the vertical axis wins a diagonal
      {-0.5f, -1.0f, nav::kDown},
      {0.05f, -0.9f, nav::kLeft},  // a vertical inside the dead zone leaves it to horizontal
      {1.0f, 1.0f, nav::kUp},
  };
  for (const Case& c : cases)
    EXPECT_EQ(joystick::axis_direction(c.vertical, c.horizontal), c.expected)
        << "vertical " << c.vertical << ", horizontal " << c.horizontal;
}

TEST(CoreJoystick, AxisValuesPassTheSameDeadZone) {
  vmtest::Harness h;
  struct Case {
    float raw, read;
  } cases[] = {{0, 0}, {0.03f, 0}, {-0.1f, 0}, {0.1f, 0}, {0.11f, 0.11f}, {-0.5f, -0.5f}, {1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(joystick::dead_zone(c.raw), c.read) << c.raw;
    h.axis("Vertical", c.raw);
    h.frames(1);
    EXPECT_EQ(joystick::axis("Vertical"), c.read) << c.raw;
  }
  EXPECT_EQ(joystick::dead_zone(std::nanf("")), 0);
}

}  // namespace
