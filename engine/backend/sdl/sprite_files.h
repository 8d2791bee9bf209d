#pragma once
// What the sprite store's files (sprites.cpp, sprite_workers.cpp) share: the sizes rasters
// serve and take, and the reading of SVG files.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine::sdl::sprite_files {

// A raster serves a drawn size that differs from its own by up to this much (and a pixel),
// drawn scaled, while the drawn size changes.
constexpr float kTolerance = 0.03f;

// An SVG's head read for its size when it is first drawn or asked for.
constexpr size_t kHeadBytes = 4096;

// Pixel memory of the rasters the workers hold (being made, or made and not yet taken in): the
// small ones together at most this, and one larger at a time beside them (a full screen), so
// what a scene change asks for all at once does not pile up beside the rasters still shown,
// and small art never waits for a backdrop.
constexpr size_t kInFlightBytes = 4u << 20;

inline size_t raster_size(int w, int h) {
  return static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
}

inline std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

inline bool names_svg(const std::string& path) {
  return lower(std::filesystem::path(path).extension().string()) == ".svg";
}


inline bool near_size(int have, int want) {
  return std::abs(have - want) <= std::max(1, static_cast<int>(static_cast<float>(want) * kTolerance));
}

// Within a pixel: the copy is 1:1 (the renderer snaps it).
inline bool on_pixel(int have, int want) { return std::abs(have - want) <= 1; }

// The first `limit` bytes of the file (all of it when 0); `whole` tells whether that is all.
inline bool read_svg(const std::string& path, size_t limit, std::string& out, bool& whole) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.clear();
  char buf[kHeadBytes];
  while (limit == 0 || out.size() < limit) {
    const size_t want = limit == 0 ? sizeof buf : std::min(sizeof buf, limit - out.size());
    f.read(buf, static_cast<std::streamsize>(want));
    out.append(buf, static_cast<size_t>(f.gcount()));
    if (static_cast<size_t>(f.gcount()) < want) break;
  }
  whole = f.eof() || f.peek() == std::char_traits<char>::eof();
  return !f.bad();
}

}  // namespace engine::sdl::sprite_files
