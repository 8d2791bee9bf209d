// The direction a pair of joystick axis values gives the navigation handlers.
#include <gtest/gtest.h>

#include "src/core/joystick_reader.h"

namespace {

namespace joystick = vellmira::joystick;

TEST(CoreJoystick, AxisDirection) {
  struct Case {
    float vertical, horizontal;
    int expected;
  };
  const Case cases[] = {
      {0, 0, joystick::kNone},
      {0.1f, -0.1f, joystick::kNone},  // the dead zone's edge still counts as released
      {-0.1f, 0.1f, joystick::kNone},
      {0.11f, 0, joystick::kUp},
      {-0.11f, 0, joystick::kDown},
      {0, 0.11f, joystick::kRight},
      {0, -0.11f, joystick::kLeft},
      {0.5f, 1.0f, joystick::kUp},  // the vertical axis wins a diagonal
      {-0.5f, -1.0f, joystick::kDown},
      {0.05f, -0.9f, joystick::kLeft},  // a vertical inside the dead zone leaves it to horizontal
      {1.0f, 1.0f, joystick::kUp},
  };
  for (const Case& c : cases)
    EXPECT_EQ(joystick::axis_direction(c.vertical, c.horizontal), c.expected)
        << "vertical " << c.vertical << ", horizontal " << c.horizontal;
}

}  // namespace
