// The raster cache folder: near sizes of one art share a file, and past its bound the rasters
// used least recently go, at once and when the folder is next opened.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include "engine/backend/sdl/raster_cache.h"

namespace {

namespace fs = std::filesystem;
using engine::sdl::RasterCache;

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

}  // namespace
