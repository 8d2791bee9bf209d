// The raster cache folder: near sizes of one art share a file, and past its bound the rasters
// used least recently go, at once and when the folder is next opened, and so do the temporary
// files of killed writes. A raster drawn in bands on several threads is the raster drawn whole.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

#include "engine/backend/sdl/raster_cache.h"

namespace {

namespace fs = std::filesystem;
using engine::sdl::RasterCache;
using engine::sdl::rasterise_svg;

constexpr uint64_t kHeader = 40;  // the file's header ahead of the pixels

class RasterCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vm_raster_cache_" + std::to_string(::getpid()));
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static uint64_t bytes(int w, int h) { return kHeader + static_cast<uint64_t>(w) * h * 4; }
  static void store(const RasterCache& c, uint64_t hash, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, static_cast<Uint32>(hash));
    c.store(hash, s);
    SDL_FreeSurface(s);
  }
  // The folder's rasters as "hash:WxH".
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      out.insert(std::to_string(std::stoull(n.substr(0, 16), nullptr, 16)) + ":" +
                 n.substr(17, n.find('.') - 17));
    }
    return out;
  }
  uint64_t folder_bytes() const {
    uint64_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.file_size();
    return n;
  }

  fs::path dir;
};

TEST_F(RasterCacheTest, NearSizesOfOneArtShareAFile) {
  RasterCache c(dir);
  // A window dragged larger: each size replaces the one within a tenth of it; other art and
  // sizes further off keep theirs.
  store(c, 1, 100, 50);
  store(c, 2, 100, 50);
  store(c, 1, 104, 52);
  store(c, 1, 108, 54);
  store(c, 1, 120, 60);
  store(c, 1, 100, 80);  // another shape
  EXPECT_EQ(files(), (std::set<std::string>{"1:108x54", "1:120x60", "1:100x80", "2:100x50"}));
  EXPECT_EQ(c.kept_bytes(), folder_bytes());
  int w = 118, h = 59;
  EXPECT_TRUE(c.find(1, w, h, [](int, int) { return true; }));
  EXPECT_EQ(w, 120);
  SDL_Surface* s = c.load(1, 120, 60);
  ASSERT_NE(s, nullptr);
  SDL_FreeSurface(s);
  EXPECT_EQ(c.load(1, 104, 52), nullptr);
}

TEST_F(RasterCacheTest, PastTheBoundTheLeastRecentlyUsedGo) {
  // Room for three 64 x 64 rasters.
  RasterCache c(dir, 3 * bytes(64, 64));
  for (uint64_t art : {1, 2, 3}) store(c, art, 64, 64);
  SDL_Surface* s = c.load(1, 64, 64);  // read: now the most recently used
  ASSERT_NE(s, nullptr);
  SDL_FreeSurface(s);
  store(c, 4, 64, 64);
  EXPECT_EQ(files(), (std::set<std::string>{"1:64x64", "3:64x64", "4:64x64"}));
  // One larger than the rest takes the room of two.
  store(c, 5, 64, 128);
  EXPECT_EQ(files(), (std::set<std::string>{"4:64x64", "5:64x128"}));
  EXPECT_LE(folder_bytes(), c.bound());
  EXPECT_EQ(c.kept_bytes(), folder_bytes());
  // A raster larger than the whole bound is kept alone until the next store.
  store(c, 6, 128, 128);
  EXPECT_EQ(files(), (std::set<std::string>{"6:128x128"}));
  c.set_bound(0);
  EXPECT_TRUE(files().empty());
}

TEST_F(RasterCacheTest, AFolderOverItsBoundIsTrimmedWhenOpened) {
  {
    RasterCache big(dir, 1ull << 30);
    for (uint64_t art = 1; art <= 6; ++art) store(big, art, 32, 32);
  }
  // Last used: 6 longest ago, 1 most recently (as the files' times say).
  const auto now = fs::file_time_type::clock::now();
  for (uint64_t art = 1; art <= 6; ++art)
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().starts_with(std::string(15, '0') + std::to_string(art)))
        fs::last_write_time(e.path(), now - std::chrono::hours(static_cast<int>(art)));
  RasterCache small(dir, 2 * bytes(32, 32));
  EXPECT_EQ(small.kept_bytes(), 2 * bytes(32, 32));
  EXPECT_EQ(files(), (std::set<std::string>{"1:32x32", "2:32x32"}));
  // Files that are not rasters are left alone and not counted.
  std::ofstream(dir / "notes.txt") << "x";
  RasterCache again(dir, 2 * bytes(32, 32));
  EXPECT_EQ(again.kept_bytes(), 2 * bytes(32, 32));
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
}

TEST_F(RasterCacheTest, TheTemporaryFilesOfKilledWritesGoWhenOpened) {
  {
    RasterCache c(dir);
    store(c, 1, 32, 32);
  }
  // A write killed before its rename leaves its temporary file; one of a moment ago may be
  // another program's write in progress.
  const fs::path left = fs::path(RasterCache(dir).file_of(2, 32, 32)) += ".tmp17";
  const fs::path busy = fs::path(RasterCache(dir).file_of(3, 32, 32)) += ".tmp18";
  std::ofstream(left) << std::string(bytes(32, 32), 'x');
  std::ofstream(busy) << std::string(bytes(32, 32), 'x');
  fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(1));
  RasterCache c(dir);
  EXPECT_EQ(c.kept_bytes(), bytes(32, 32));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(busy));
  EXPECT_TRUE(fs::exists(c.file_of(1, 32, 32)));
}

// The largest difference of any channel between two rasters of one size and format.
int largest_difference(SDL_Surface* a, SDL_Surface* b) {
  int worst = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w * 4; ++x)
      worst = std::max(worst, std::abs(static_cast<const Uint8*>(a->pixels)[y * a->pitch + x] -
                                       static_cast<const Uint8*>(b->pixels)[y * b->pitch + x]));
  return worst;
}

TEST(RasteriseSvg, BandsMeetAsThePictureDrawnWhole) {
  // Gradients that run over the whole height, shapes crossing the bands' edges, a thin line
  // on one, a view box that does not start at 0, one with no view box, and odd sizes that the
  // bands do not divide evenly. (A long slanted edge is left out: the rasteriser steps along
  // it in fixed point from its top, so a band that starts it afresh places it a fraction of a
  // pixel apart.)
  const std::string shapes =
      R"svg(<defs><linearGradient id="g" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0" stop-color="#0e1a3d"/>)svg"
      R"svg(<stop offset="1" stop-color="#f0a020"/></linearGradient><radialGradient id="r" cx="50%" cy="50%" r="50%">)svg"
      R"svg(<stop offset="0" stop-color="#2a3f86" stop-opacity="0.55"/><stop offset="1" stop-color="#0b1430" stop-opacity="0"/>)svg"
      R"svg(</radialGradient></defs><rect x="0" y="0" width="200" height="100" fill="url(#g)"/>)svg"
      R"svg(<ellipse cx="100" cy="45" rx="110" ry="70" fill="url(#r)"/><circle cx="37.3" cy="61.7" r="1.8" fill="#c8d4f4"/>)svg"
      R"svg(<rect x="20" y="24.9" width="160" height="0.3" fill="#ffffff"/><circle cx="120" cy="50" r="40" fill="#ff0000" fill-opacity="0.5"/>)svg";
  const struct {
    const char* name;
    std::string svg;
    int w, h, bands;
  } cases[] = {
      {"view box",
       R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)" +
           shapes + "</svg>",
       640, 480, 4},
      {"offset view box",
       R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="10,20 180 70">)" + shapes + "</svg>",
       333, 217, 5},
      {"no view box", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)" + shapes + "</svg>",
       401, 199, 3},
      {"more bands than rows",
       R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)" + shapes + "</svg>",
       50, 3, 8},
      {"as many bands as its size asks for",
       R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)" + shapes + "</svg>",
       1100, 610, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Surface* whole = rasterise_svg(c.svg, c.w, c.h, 1);
    SDL_Surface* banded = rasterise_svg(c.svg, c.w, c.h, c.bands);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(banded, nullptr);
    EXPECT_EQ(banded->w, c.w);
    EXPECT_EQ(banded->h, c.h);
    EXPECT_EQ(banded->format->format, whole->format->format);
    // A few levels at most where an edge's steps start afresh; a row out of place would put a
    // shape's edge a whole pixel off.
    EXPECT_LE(largest_difference(whole, banded), 6);
    SDL_FreeSurface(whole);
    SDL_FreeSurface(banded);
  }
  // Not a picture: nothing, in bands as whole.
  EXPECT_EQ(rasterise_svg("<svg width=\"10\"", 640, 480, 4), nullptr);
}

}  // namespace

namespace {

using engine::sdl::Slices;

// Pixel (x, y) of a raster_format() surface.
Uint32 texel(const SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
}

int channel_apart(Uint32 a, Uint32 b) {
  int d = 0;
  for (int shift = 0; shift < 32; shift += 8)
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
  return d;
}

TEST(RasteriseSvg, ColumnsOfThePictureAreDrawnAsInThePictureDrawnWhole) {
  // Long slanted lines, a curve and a gradient across the parts' edges, at a size drawn in
  // bands.
  const std::string svg =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)svg"
      R"svg(<defs><linearGradient id="g" x1="0%" y1="0%" x2="100%" y2="100%"><stop offset="0" stop-color="#203060"/>)svg"
      R"svg(<stop offset="1" stop-color="#f0a020"/></linearGradient></defs><rect width="400" height="400" fill="url(#g)"/>)svg"
      R"svg(<path d="M20,390 L190,10 M60,395 L380,5" stroke="#ffffff" stroke-width="2.5" fill="none"/>)svg"
      R"svg(<path d="M10,200 C120,20 280,380 395,180" stroke="#e04020" stroke-width="7" fill="none"/></svg>)svg";
  const int w = 803, h = 797;
  SDL_Surface* whole = rasterise_svg(svg, w, h);
  ASSERT_NE(whole, nullptr);
  for (const SDL_Rect part : {SDL_Rect{0, 0, 400, h}, SDL_Rect{217, 0, 351, h}, SDL_Rect{600, 0, 203, h}}) {
    SCOPED_TRACE(part.x);
    SDL_Surface* cut = engine::sdl::rasterise_svg_part(svg, w, h, part);
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(cut->w, part.w);
    ASSERT_EQ(cut->h, part.h);
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < part.w; ++x)
        worst = std::max(worst, channel_apart(texel(cut, x, y), texel(whole, part.x + x, y)));
    // A few levels at most, where the part's view box, offset in floating point, rounds an
    // edge a hair apart; a column out of place would put the lines' edges a pixel off.
    EXPECT_LE(worst, 6);
    SDL_FreeSurface(cut);
  }
  SDL_FreeSurface(whole);
  // A part of a picture whose view box cannot be read: none.
  EXPECT_EQ(engine::sdl::rasterise_svg_part(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"
             viewBox="a b c d"/>)svg",
                                            10, 10, {2, 0, 5, 10}),
            nullptr);
}

TEST(RasteriseSvg, ANineSliceRasterHoldsThePicturesBorderAndColumnsAndRowsOfItsMiddle) {
  // A plate with a rim, an inner line and a gradient down its middle, drawn at shapes that
  // stretch its corners unevenly; a border that takes the whole height leaves the rows whole.
  const std::string plate =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="160" viewBox="0 0 512 160" data-slice="56 56 56 56">)svg"
      R"svg(<defs><linearGradient id="g" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0" stop-color="#ffffff"/>)svg"
      R"svg(<stop offset="1" stop-color="#4060a0"/></linearGradient></defs>)svg"
      R"svg(<rect x="4" y="4" width="504" height="152" rx="48" fill="url(#g)" stroke="#f2c25a" stroke-width="3"/>)svg"
      R"svg(<rect x="14" y="14" width="484" height="132" rx="40" fill="none" stroke="#ffffff" stroke-width="3"/></svg>)svg";
  const std::string pill =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="112" data-slice="72,56,56,56">)svg"
      R"svg(<path d="M56,8 L456,8 Q504,8 504,56 Q504,104 456,104 L56,104 Q8,104 8,56 Q8,8 56,8 Z" fill="#ffffff"/>)svg"
      R"svg(<circle cx="56" cy="56" r="14" fill="#d7deef"/></svg>)svg";
  const struct {
    const char* name;
    const std::string& svg;
    int w, h;
    bool cut_across, cut_down;
  } cases[] = {
      {"wide and low", plate, 1480, 820, true, true},
      {"narrow and tall", plate, 143, 115, true, true},
      {"too low to cut down", plate, 740, 96, true, false},
      {"a border the whole height", pill, 600, 90, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float border[4];
    ASSERT_TRUE(engine::sdl::svg_slice_border(c.svg, border));
    const Slices s = engine::sdl::slices_for(border, c.w, c.h);
    ASSERT_TRUE(s.on());
    EXPECT_EQ(s.mid_w < c.w - s.l - s.r, c.cut_across);
    EXPECT_EQ(s.mid_h < c.h - s.t - s.b, c.cut_down);
    SDL_Surface* whole = rasterise_svg(c.svg, c.w, c.h, 1);
    SDL_Surface* sliced = engine::sdl::rasterise_slices(c.svg, s);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(sliced, nullptr);
    ASSERT_EQ(sliced->w, s.raster_w());
    ASSERT_EQ(sliced->h, s.raster_h());
    EXPECT_EQ(sliced->format->format, whole->format->format);
    // Each of its columns and rows is one of the whole picture's, in order: the border's all,
    // the middle's spread over it.
    auto from = [](int i, int lo, int mid, int hi, int n) {
      if (i < lo) return i;
      if (i < lo + mid) return lo + (2 * (i - lo) + 1) * (n - lo - hi) / (2 * mid);
      return n - hi + (i - lo - mid);
    };
    int worst = 0;
    for (int y = 0; y < sliced->h; ++y)
      for (int x = 0; x < sliced->w; ++x)
        worst = std::max(
            worst, channel_apart(texel(sliced, x, y), texel(whole, from(x, s.l, s.mid_w, s.r, c.w),
                                                            from(y, s.t, s.mid_h, s.b, c.h))));
    // As bands of the picture meet as the picture drawn whole (a level or few where an edge's
    // steps start afresh).
    EXPECT_LE(worst, 6);
    SDL_FreeSurface(whole);
    SDL_FreeSurface(sliced);
  }
  // No border, one wider than the art, or a middle too small to cut: drawn whole.
  float border[4];
  EXPECT_FALSE(engine::sdl::svg_slice_border(
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)svg", border));
  EXPECT_FALSE(engine::sdl::svg_slice_border(
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" data-slice="6 1 6 1"/>)svg",
      border));
  ASSERT_TRUE(engine::sdl::svg_slice_border(plate, border));
  EXPECT_FALSE(engine::sdl::slices_for(border, 40, 80).on());
}

}  // namespace
