#pragma once
// A tour of the app's screens: every road that the screenshot tool and the layout check walk,
// each booting its own harness. At every screen it reaches, a stop calls the visitor with the
// screen's name and the harness that shows it.
//
//   for (const vmtest::TourStop& s : vmtest::screen_tour())
//     s.walk({.language = 3, .size_class = 2}, [](const std::string& screen, vmtest::Harness& h) {
//       ...  // look at h's objects, draw them, ...
//     });
#include <functional>
#include <string>
#include <vector>

#include "test/support/harness.h"

namespace vmtest {

struct TourSetup {
  int language = 1;    // globals::language, 1..8
  int size_class = 0;  // globals::GL_GUISIZE, 0..2
  // Screen size in pixels; 0 takes the device of the size class: 1920 x 1080 for 0 and 2,
  // 2400 x 1080 for 1 (a wide phone).
  int width = 0, height = 0;
  // Dots per inch; 0 takes the device of the size class: 480 for 1 and 2 (phones), the
  // platform's default for 0.
  float dpi = 0;
  // An Android phone (touch mode): the screens lay themselves out for a finger.
  bool phone = false;
};

// The phones the layout check measures on, each in the size class its diagonal gives.
struct Phone {
  const char* name;
  int width, height;
  float dpi;
  int size_class;
  TourSetup setup(int language) const {
    return {.language = language, .size_class = size_class, .width = width, .height = height, .dpi = dpi, .phone = true};
  }
};
inline constexpr Phone kPhones[] = {
    {"p1", 2400, 1080, 480, 1},  // 5.5 inches
    {"p2", 1920, 1080, 420, 1},  // 5.2 inches
    {"p3", 1280, 720, 320, 2},   // 4.6 inches
    {"p4", 1600, 720, 300, 1},   // 5.8 inches
};

using Visit = std::function<void(const std::string& screen, Harness& h)>;

struct TourStop {
  std::string name;
  std::function<void(const TourSetup&, const Visit&)> walk;
};

std::vector<TourStop> screen_tour();

}  // namespace vmtest
