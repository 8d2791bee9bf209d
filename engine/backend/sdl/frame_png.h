#pragma once
// A PNG of the loaded scene as it stands, drawn by the renderer onto a software surface: for
// runs without a window (the scripted runner's `shot`, the screenshot tool).
#include <filesystem>
#include <string>

namespace engine::sdl {

// Draws the current frame at the canvas's screen size (ui::canvas().screen_w x screen_h),
// every sprite rasterised first, and writes it to png_path. cache_dir: where rasters are kept
// between runs (empty: none). `missing`, when given, receives the number of images drawn as
// the missing-sprite box. False, with a log line, when it cannot be drawn or written.
bool save_frame_png(const std::string& png_path, const std::filesystem::path& cache_dir = {},
                    int* missing = nullptr);

}  // namespace engine::sdl
