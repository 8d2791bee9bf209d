// visual_shots: drives the app headless through its main screens and writes a PNG of each,
// drawn by the SDL renderer onto a software surface, for looking at the screens as a person
// would.
//
//   SDL_VIDEODRIVER=dummy ./visual_shots [OUT_DIR] [WIDTH HEIGHT] [ONLY] [LANGUAGE] [CLASS]
//
// OUT_DIR defaults to /tmp/v, the size to 1280 x 720 (0 0: the device of the size class);
// ONLY keeps the screens whose name holds that fragment ("" or "-" for all); LANGUAGE is
// 1..8 (English first), CLASS the size class 0..2 (1 and 2 on an Android phone, laid out for a
// finger). The screens are those of the screen tour
// (test/support/screen_tour.h).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/sdl/frame_png.h"
#include "test/support/screen_tour.h"

namespace {

std::filesystem::path g_out = "/tmp/v";

// Draws the loaded scene and writes OUT_DIR/<name>.png.
void snap(const std::string& name) {
  const std::string path = (g_out / (name + ".png")).string();
  int missing = 0;
  if (!engine::sdl::save_frame_png(path, {}, &missing)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return;
  }
  if (missing > 0) std::printf("%s: %d missing sprite(s)\n", name.c_str(), missing);
  std::printf("%s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_out = argv[1];
  vmtest::TourSetup setup{.width = 1280, .height = 720};
  if (argc > 3) setup.width = std::atoi(argv[2]), setup.height = std::atoi(argv[3]);
  std::string only = argc > 4 ? argv[4] : "";
  if (only == "-") only.clear();
  if (argc > 5) setup.language = std::atoi(argv[5]);
  if (argc > 6) setup.size_class = std::atoi(argv[6]);
  setup.phone = setup.size_class != 0;
  if (setup.width < 0 || setup.height < 0) setup.width = 1280, setup.height = 720;
  std::filesystem::create_directories(g_out);
  IMG_Init(IMG_INIT_PNG);
  for (const vmtest::TourStop& stop : vmtest::screen_tour())
    stop.walk(setup, [&](const std::string& screen, vmtest::Harness&) {
      if (only.empty() || screen.find(only) != std::string::npos) snap(screen);
    });
  IMG_Quit();
  return 0;
}
