#pragma once
// How the screens adapt to the device: the size class and the detail level that the device
// set-up chooses (kept in the state record, so the values never change), and the bands of
// screen shapes the screens lay themselves out by.
#include <optional>

#include "src/core/globals.h"

namespace vellmira {

// Size classes (`globals::GL_GUISIZE`), named by the screens they are for. A large screen keeps
// the layout's own sizes, the smallest scale; the screens enlarge fonts, boxes and buttons
// for medium and more for small screens.
namespace size_class {
enum Class : int {
  kLargeScreen = 0,  // televisions, desktops, tablets from 8 inches, and every other platform
  kMediumScreen = 1,
  kSmallScreen = 2,  // phones below 5 inches
};
}  // namespace size_class

// Detail levels (`globals::GL_DETAILS`): which background particle sets a screen shows.
namespace detail_level {
enum Level : int {
  kLow = 0,     // phones and televisions
  kMedium = 1,  // phones wider than 1920 pixels
  kHigh = 3,    // desktops; a stored 2 counts as this too
};
}  // namespace detail_level

// The detail level in force; none for a value outside 0..3, which leaves the particles as built.
inline std::optional<detail_level::Level> detail() {
  switch (globals::GL_DETAILS) {
    case 0: return detail_level::kLow;
    case 1: return detail_level::kMedium;
    case 2:
    case 3: return detail_level::kHigh;
    default: return std::nullopt;
  }
}

// The bands of screen shapes (width / height) the screens lay themselves out by, narrowest
// first, each named by a shape it holds.
enum class AspectBand {
  kNotANumber,  // no screen size
  k5by4,        // below 1.3
  k4by3,        // 1.3 to 1.4
  k3by2,        // 1.4 to 1.55
  k16by10,      // 1.55 to 1.65
  k16by9,       // 1.65 to 1.877778, both ends included
  kWider,       // above 1.877778
};
inline AspectBand aspect_band(float width_over_height) {
  const float r = width_over_height;
  if (r > 1.877778f) return AspectBand::kWider;
  if (r >= 1.65f) return AspectBand::k16by9;
  if (r >= 1.55f) return AspectBand::k16by10;
  if (r >= 1.4f) return AspectBand::k3by2;
  if (r >= 1.3f) return AspectBand::k4by3;
  if (r < 1.3f) return AspectBand::k5by4;
  return AspectBand::kNotANumber;
}

}  // namespace vellmira
