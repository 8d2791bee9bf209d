// Change tracking by itself: two lists of quads, the regions that differ between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/sdl/change_tracker.h"
#include "engine/backend/sdl/draw_list.h"

namespace sdl_track_test {
namespace {

using engine::sdl::ChangeTracker;
using engine::sdl::DrawList;
using engine::sdl::Quad;

int tag[8];  // what the test's quads stand for

// An upright plain fill standing for tag[id], on the pixels r.
Quad fill(int id, SDL_Rect r, SDL_Color c = {200, 100, 50, 255}) {
  Quad q{};
  q.id = {&tag[id], 0};
  q.p[0] = {float(r.x), float(r.y + r.h)}, q.p[1] = {float(r.x), float(r.y)};
  q.p[2] = {float(r.x + r.w), float(r.y)}, q.p[3] = {float(r.x + r.w), float(r.y + r.h)};
  q.uv[2] = q.uv[3] = 1;
  q.color = c;
  q.clip = -1;
  q.upright = true;
  q.opaque = c.a == 255;
  engine::sdl::place(q, {});
  return q;
}

DrawList list_of(std::vector<Quad> quads) {
  DrawList l;
  l.quads = std::move(quads);
  return l;
}

bool inside(const SDL_Rect& r, const SDL_Rect& in) {
  return r.x >= in.x && r.y >= in.y && r.x + r.w <= in.x + in.w && r.y + r.h <= in.y + in.h;
}

// Each case: the last frame's quads, this frame's, and the pixels that must be drawn again (every
// one of them inside the regions) and the most the regions may hold.
TEST(SdlTrackTest, TheRegionsHoldWhatChangedAndLittleElse) {
  const SDL_Color red{255, 0, 0, 255}, dim{0, 0, 0, 128};
  const Quad bg = fill(0, {0, 0, 400, 300}, {10, 10, 10, 255});
  struct Case {
    std::string what;
    std::vector<Quad> before, now;
    std::vector<SDL_Rect> must;  // pixels that changed
    long most;                   // pixels the regions may hold at most
  } cases[] = {
      {"unchanged", {bg, fill(1, {10, 10, 20, 20})}, {bg, fill(1, {10, 10, 20, 20})}, {}, 0},
      {"moved", {bg, fill(1, {10, 10, 20, 20})}, {bg, fill(1, {14, 10, 20, 20})}, {{10, 10, 24, 20}}, 30 * 26},
      {"recoloured", {bg, fill(1, {50, 50, 10, 10})}, {bg, fill(1, {50, 50, 10, 10}, red)}, {{50, 50, 10, 10}}, 100},
      {"came", {bg}, {bg, fill(2, {100, 100, 30, 10})}, {{100, 100, 30, 10}}, 300},
      {"went", {bg, fill(2, {100, 100, 30, 10})}, {bg}, {{100, 100, 30, 10}}, 300},
      {"far apart",
       {bg, fill(1, {0, 0, 10, 10}), fill(2, {380, 280, 10, 10})},
       {bg, fill(1, {0, 0, 10, 10}, red), fill(2, {380, 280, 10, 10}, red)},
       {{0, 0, 10, 10}, {380, 280, 10, 10}},
       200},
      // Swapped in the order: what lies on top changed where they overlap.
      {"reordered",
       {bg, fill(1, {20, 20, 40, 40}), fill(2, {40, 40, 40, 40}, red)},
       {bg, fill(2, {40, 40, 40, 40}, red), fill(1, {20, 20, 40, 40})},
       {{40, 40, 20, 20}},
       60 * 60 + 40 * 40},
      // Beneath an opaque cover that stands still over it: shows nowhere.
      {"under a cover",
       {bg, fill(1, {60, 60, 10, 10}), fill(3, {50, 50, 100, 100})},
       {bg, fill(1, {64, 60, 10, 10}), fill(3, {50, 50, 100, 100})},
       {},
       0},
      // A translucent one hides nothing.
      {"under a dim",
       {bg, fill(1, {60, 60, 10, 10}), fill(3, {50, 50, 100, 100}, dim)},
       {bg, fill(1, {64, 60, 10, 10}), fill(3, {50, 50, 100, 100}, dim)},
       {{60, 60, 14, 10}},
       14 * 10 * 2},
      {"off the target", {bg, fill(1, {500, 10, 20, 20})}, {bg, fill(1, {520, 10, 20, 20})}, {}, 0},
  };
  for (const Case& c : cases) {
    ChangeTracker t;
    DrawList before = list_of(c.before), now = list_of(c.now);
    t.changed_regions(before, 400, 300);
    t.keep(before);
    const std::vector<SDL_Rect> regions = t.changed_regions(now, 400, 300);
    long pixels = 0;
    for (const SDL_Rect& r : regions) pixels += static_cast<long>(r.w) * r.h;
    EXPECT_LE(pixels, c.most) << c.what;
    EXPECT_EQ(regions.empty(), c.must.empty()) << c.what;
    for (const SDL_Rect& m : c.must) {
      // Every changed pixel lies in one of the regions (checked on its rows' corners and middle).
      for (SDL_Point p : {SDL_Point{m.x, m.y}, SDL_Point{m.x + m.w - 1, m.y + m.h - 1},
                          SDL_Point{m.x + m.w / 2, m.y + m.h / 2}}) {
        bool held = false;
        for (const SDL_Rect& r : regions) held = held || SDL_PointInRect(&p, &r);
        EXPECT_TRUE(held) << c.what << ": " << p.x << "," << p.y;
      }
    }
    for (const SDL_Rect& r : regions) EXPECT_TRUE(inside(r, {0, 0, 400, 300})) << c.what;
  }
}

// A quad's still count grows while it stays the same, up to kStillFrames, and starts again
// when it changes; the index of each quad in the last list follows it through comings.
TEST(SdlTrackTest, StillCountsAndLastIndicesFollowEachQuad) {
  ChangeTracker t;
  const Quad a = fill(1, {0, 0, 10, 10}), b = fill(2, {20, 0, 10, 10});
  DrawList l = list_of({a, b});
  for (int frame = 0; frame < engine::sdl::kStillFrames + 3; ++frame) {
    l = list_of({a, b});
    t.changed_regions(l, 100, 100);
    EXPECT_EQ(l.quads[1].still, std::min(frame, engine::sdl::kStillFrames)) << frame;
    t.keep(l);
  }
  l = list_of({fill(3, {50, 50, 5, 5}), a, fill(2, {21, 0, 10, 10})});
  t.changed_regions(l, 100, 100);
  EXPECT_EQ(l.quads[1].still, engine::sdl::kStillFrames);
  EXPECT_EQ(l.quads[2].still, 0);
  ASSERT_EQ(t.then().size(), 3u);
  EXPECT_EQ(t.then()[0], ChangeTracker::kNewQuad);
  EXPECT_EQ(t.then()[1], 0u);
  EXPECT_EQ(t.then()[2], 1u);
}

// A region that shows one opaque fill now is kept only where the last frame did not show it.
TEST(SdlTrackTest, AFillThatWasThereBeforeDrawsOnlyWhereItWasNot) {
  ChangeTracker t;
  const SDL_Color c{30, 40, 50, 255};
  DrawList before = list_of({fill(0, {0, 0, 100, 100}, c), fill(1, {10, 10, 10, 10})});
  t.changed_regions(before, 100, 100);
  t.keep(before);
  // The small quad went under a fill of the colour that now covers everything.
  DrawList now = list_of(
      {fill(0, {0, 0, 100, 100}, c), fill(1, {10, 10, 10, 10}), fill(4, {0, 0, 100, 100}, c)});
  std::vector<SDL_Rect> regions{{0, 0, 100, 100}};
  t.drop_unchanged_fills(now, regions);
  long pixels = 0;
  for (const SDL_Rect& r : regions) pixels += static_cast<long>(r.w) * r.h;
  EXPECT_GT(pixels, 0);
  EXPECT_LE(pixels, 12 * 12);  // the small quad's place and a pixel about it
}

}  // namespace
}  // namespace sdl_track_test
