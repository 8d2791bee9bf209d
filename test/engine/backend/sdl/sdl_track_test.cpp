// Change tracking by itself: two lists of quads, the regions that differ between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/sdl/change_tracker.h"
#include "engine/backend/sdl/draw_list.h"
#include "test/engine/backend/sdl/render_fixture.h"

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

// The same through the whole renderer: the regions of a scene tree that changed.
// A particle that dies redraws only where it was: the others, moved up in the set, are still
// known as themselves.
TEST_F(SdlRenderTest, AParticleThatDiesRedrawsOnlyItsOwnPlace) {
  Object* emitter = root.add_child("emitter");
  auto* ps = emitter->add<ParticleSystem>();
  ps->speed = 0, ps->start_size = ps->end_size = 40, ps->emit_area = {1600, 800};
  ps->start_color = ps->end_color = Color(1, 1, 1, 1);
  ps->emitting = false;
  ps->lifetime = 0.5f;
  ps->emit(1);  // the first in the set dies first
  ps->lifetime = 10;
  ps->emit(5);
  draw();
  ps->simulate(0.6f);
  ASSERT_EQ(ps->particles().size(), 5u);
  draw();
  long area = 0;
  for (const SDL_Rect& r : renderer->stats().regions) area += static_cast<long>(r.w) * r.h;
  EXPECT_LE(area, 30L * 30L);  // one dot of 20 pixels, and its rim
}

// An upright fill or copy lands on whole pixels: a slow mover (a drifting particle, a card
// easing to rest) dirties nothing until it lands on other pixels. A fill takes them as SDL's
// fill does (cut to whole pixels), a copy to the nearest ones.
TEST_F(SdlRenderTest, AMoveWithinAPixelRedrawsNothing) {
  box(&root, Color(0.2f, 0.2f, 0.3f), {0, 0}, {1920, 1080});
  Object* fill = box(&root, Color(1, 0, 0), {-400, 0}, {40, 40});  // left edge at 270.0 px
  Object* copy = box(&root, Color(1, 1, 1), {400, 0}, {40, 40});   // left edge at 670.0 px
  copy->get<Image>()->sprite = "red_dot";
  renderer->set_retained(true);
  draw();
  struct Case {
    float by;  // canvas units to the right (half a pixel each), from the last place
    bool fill_redrawn, copy_redrawn;
  } cases[] = {
      {0.4f, false, false},  // 0.2 px
      {0.8f, false, true},   // 0.6 px: the copy rounds to the next pixel, the fill is cut back
      {1.0f, true, false},   // 1.1 px: the fill's next pixel, the copy's is where it was
      {0.0f, false, false},
  };
  for (const Case& c : cases) {
    for (Object* o : {fill, copy}) o->rect().anchored_position.x += c.by;
    draw();
    bool fill_redrawn = false, copy_redrawn = false;
    for (const SDL_Rect& r : renderer->stats().regions) {
      fill_redrawn = fill_redrawn || r.x < kW / 2;
      copy_redrawn = copy_redrawn || r.x >= kW / 2;
    }
    EXPECT_EQ(fill_redrawn, c.fill_redrawn) << c.by;
    EXPECT_EQ(copy_redrawn, c.copy_redrawn) << c.by;
  }
  // What is on screen is what a whole redraw draws.
  std::vector<Rgba> kept;
  for (int x = 250; x < 720; ++x) kept.push_back(pixel(surface, x, kH / 2));
  renderer->invalidate();
  draw();
  for (int x = 250; x < 720; ++x) {
    const Rgba want = pixel(surface, x, kH / 2), got = kept[static_cast<size_t>(x - 250)];
    ASSERT_TRUE(near(got, want, 0)) << x;
  }
}

TEST_F(SdlRenderTest, ChangesFarApartRedrawSmallRegionsAndOverlappingOnesJoin) {
  box(&root, Color(0.2f, 0.2f, 0.3f), {0, 0}, {1920, 1080});
  Object* a = box(&root, Color(1, 0, 0), {-900, 500}, {40, 40});
  Object* b = box(&root, Color(0, 1, 0), {900, -500}, {40, 40});
  renderer->set_retained(true);
  draw();
  struct Case {
    Vec2 move_a, move_b;
    size_t regions;
  } cases[] = {
      {{10, 0}, {-10, 0}, 2},  // opposite corners: two small rectangles, not the screen between
      {{0, 0}, {10, 0}, 1},    // b moves a little: its old and new places overlap, one rectangle
  };
  for (const Case& c : cases) {
    a->rect().anchored_position = a->rect().anchored_position + c.move_a;
    b->rect().anchored_position = b->rect().anchored_position + c.move_b;
    draw();
    const auto& regions = renderer->stats().regions;
    EXPECT_EQ(regions.size(), c.regions);
    long px = 0;
    for (const SDL_Rect& r : regions) px += static_cast<long>(r.w) * r.h;
    if (c.regions == 2) EXPECT_LT(px, kW * kH / 100);
    for (size_t i = 0; i < regions.size(); ++i)
      for (size_t j = i + 1; j < regions.size(); ++j)
        EXPECT_FALSE(SDL_HasIntersection(&regions[i], &regions[j]));
  }
  // Two dozen small movers over the screen (particles) each redraw their own place, and one
  // that comes or goes below the others leaves the rest compared with themselves: never the
  // whole screen.
  Object* popup = box(&root, Color(0, 0, 1), {0, 300}, {30, 30});  // drawn below the movers
  std::vector<Object*> movers;
  for (int i = 0; i < 24; ++i)
    movers.push_back(box(&root, Color(1, 1, 1),
                         {-880.f + 76.f * static_cast<float>(i), 37.f * static_cast<float>(i % 7) - 200},
                         {12, 12}));
  draw();
  auto redrawn = [&] {
    long px = 0;
    for (const SDL_Rect& r : renderer->stats().regions) px += static_cast<long>(r.w) * r.h;
    return px;
  };
  for (int step = 0; step < 3; ++step) {
    for (Object* m : movers) m->rect().anchored_position = m->rect().anchored_position + Vec2(3, 2);
    if (step == 1) popup->set_active(false);
    if (step == 2) popup->set_active(true);
    draw();
    EXPECT_LT(redrawn(), kW * kH / 20) << "step " << step;
  }
  // More movers than the set presented holds: each still draws only its own place, and the
  // few rectangles presented, apart from each other, hold every one drawn.
  for (int i = 0; i < 150; ++i)
    movers.push_back(box(
        &root, Color(1, 0.5f, 0),
        {-900.f + 40.f * static_cast<float>(i % 15), 480.f - 36.f * static_cast<float>(i / 15)}, {8, 8}));
  draw();
  for (Object* m : movers) m->rect().anchored_position = m->rect().anchored_position + Vec2(2, -2);
  draw();
  long drawn_px = 0;
  for (const SDL_Rect& r : renderer->stats().drawn_regions)
    drawn_px += static_cast<long>(r.w) * r.h;
  // Each mover's old and new place with the margin of its edges is at most eleven pixels
  // square; neighbours may be drawn as one, at no more than twice their pixels.
  EXPECT_LT(drawn_px, static_cast<long>(movers.size()) * 11 * 11 * 2);
  const auto& presented = renderer->stats().regions;
  EXPECT_LE(presented.size(), sdl::kMaxRegions);
  for (size_t i = 0; i < presented.size(); ++i)
    for (size_t j = i + 1; j < presented.size(); ++j)
      EXPECT_FALSE(SDL_HasIntersection(&presented[i], &presented[j]));
  for (const SDL_Rect& d : renderer->stats().drawn_regions) {
    bool held = false;
    for (const SDL_Rect& p : presented) {
      SDL_Rect both;
      held = held || (SDL_IntersectRect(&d, &p, &both) && same(both, d));
    }
    EXPECT_TRUE(held) << d.x << "," << d.y << " " << d.w << "x" << d.h;
  }
  // The picture is that of a whole redraw.
  std::vector<Rgba> kept;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) kept.push_back(pixel(surface, x, y));
  renderer->invalidate();
  draw();
  size_t k = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_TRUE(near(pixel(surface, x, y), kept[k++])) << x << "," << y;
}

// Changes of every shape at once (long bars across the screen, tall ones, small movers over and
// beside them): the rectangles presented never overlap, are never more than the set holds, and
// each rectangle drawn lies inside one of them.
TEST_F(SdlRenderTest, PresentedRectanglesHoldEveryDrawnOneAndNeverOverlap) {
  box(&root, Color(0.2f, 0.2f, 0.3f), {0, 0}, {0, 0})->rect().stretch();
  std::mt19937 rng(5);
  auto pick = [&](int n) { return static_cast<float>(rng() % static_cast<unsigned>(n)); };
  std::vector<Object*> changing;
  for (int i = 0; i < 120; ++i) {
    const int kind = i % 6;
    const Vec2 size = kind == 0   ? Vec2(400 + pick(1400), 6 + pick(30))  // a long bar
                      : kind == 1 ? Vec2(6 + pick(30), 200 + pick(800))   // a tall one
                                  : Vec2(4 + pick(16), 4 + pick(16));     // a mover
    changing.push_back(box(&root, Color(pick(10) / 10.f, 0.6f, 0.4f, 0.8f),
                           {pick(1800) - 900, pick(1000) - 500}, size));
  }
  draw();
  for (int frame = 0; frame < 30; ++frame) {
    for (Object* o : changing) {
      if (rng() % 3 == 0) o->get<Image>()->color.r = pick(10) / 10.f;
      else
        o->rect().anchored_position = o->rect().anchored_position + Vec2(pick(9) - 4, pick(9) - 4);
    }
    draw();
    const auto& presented = renderer->stats().regions;
    ASSERT_FALSE(presented.empty());
    EXPECT_LE(presented.size(), sdl::kMaxRegions);
    for (size_t i = 0; i < presented.size(); ++i)
      for (size_t j = i + 1; j < presented.size(); ++j)
        ASSERT_FALSE(SDL_HasIntersection(&presented[i], &presented[j])) << "frame " << frame;
    for (const SDL_Rect& d : renderer->stats().drawn_regions) {
      bool held = false;
      for (const SDL_Rect& p : presented) {
        SDL_Rect both;
        held = held || (SDL_IntersectRect(&d, &p, &both) && same(both, d));
      }
      ASSERT_TRUE(held) << "frame " << frame << ": " << d.x << "," << d.y << " " << d.w << "x" << d.h;
    }
  }
}

// Under a closed wipe the scene changes (a scene change puts a new wipe of the same colour
// over a new scene): the screen shows the same fill before and after, so nothing is drawn or
// presented; where the fill changes, or something drawn above it goes, the screen is drawn
// again, and once the cover goes the screen is what a whole redraw shows.
TEST_F(SdlRenderTest, ChangesUnderAnUnchangedOpaqueFillDrawNothing) {
  Reference ref(art);
  ASSERT_NE(ref.sdl, nullptr);
  SDL_Surface* whole_surface = ref.surface;
  {
    sdl::Renderer& whole = *ref.renderer;
    box(&root, Color(1, 0, 0), {0, 0}, {0, 0})->rect().stretch();
    Object* mover = box(&root, Color(0, 1, 0), {100, 0}, {300, 300});
    auto wipe_over = [&](Color c) {
      Object* holder = root.add_child("wipe");
      auto* wipe = holder->add<ScreenWipe>();
      wipe->color = c;
      wipe->prepare_in();  // closed
      return holder;
    };
    Object* wipe = wipe_over(Color(0, 0, 1));
    draw();
    EXPECT_TRUE(near(at(960 + 100, 540), {0, 0, 255, 255}));

    // The scene under it changes and a new wipe of the same colour takes the old one's place.
    mover->rect().anchored_position = {-400, 200};
    mover->get<Image>()->color = Color(1, 1, 0);
    box(&root, Color(0, 1, 1), {300, -200}, {200, 200});
    wipe->set_active(false);
    wipe = wipe_over(Color(0, 0, 1));
    draw();
    EXPECT_EQ(renderer->stats().drawn, 0);
    EXPECT_TRUE(renderer->stats().regions.empty());
    EXPECT_TRUE(near(at(960 - 400, 540 + 200), {0, 0, 255, 255}));

    // From a wipe nearly closed to a new one closed over another scene change: only where the
    // last frame did not show the cover's colour (the open middle, the soft edge) is drawn.
    auto* closing = wipe->get<ScreenWipe>();
    closing->prepare_out();
    closing->start_out();
    closing->advance(closing->out_duration * 0.85f);
    ASSERT_LT(closing->progress(), 1.f);
    draw();
    mover->rect().anchored_position = {0, 0};
    wipe->set_active(false);
    wipe = wipe_over(Color(0, 0, 1));
    draw();
    long redrawn = 0;
    for (const SDL_Rect& r : renderer->stats().drawn_regions)
      redrawn += static_cast<long>(r.w) * r.h;
    EXPECT_GT(redrawn, 0);
    EXPECT_LT(redrawn, kW * kH / 4);
    whole.draw_tree(root);
    const long apart_rows = rows_apart(surface, whole_surface);
    EXPECT_EQ(apart_rows, 0);

    // A cover of another colour is drawn.
    wipe->get<ScreenWipe>()->color = Color(0, 0.5f, 0);
    draw();
    EXPECT_FALSE(renderer->stats().regions.empty());
    EXPECT_TRUE(near(at(960 - 400, 540 + 200), {0, 128, 0, 255}));

    // Something above the fill that goes leaves its place drawn again, the fill's colour.
    wipe->set_active(false);
    Object* cover = box(&root, Color(0.5f, 0.5f, 0.5f), {0, 0}, {0, 0});
    cover->rect().stretch();
    Object* badge = box(&root, Color(1, 1, 1), {-600, -300}, {120, 120});
    draw();
    EXPECT_TRUE(near(at(960 - 600, 540 - 300), {255, 255, 255, 255}));
    badge->set_active(false);
    mover->rect().anchored_position = {-600, -300};
    draw();
    EXPECT_TRUE(near(at(960 - 600, 540 - 300), {128, 128, 128, 255}));

    // Uncovered, the screen is what a whole redraw shows, to the byte.
    cover->set_active(false);
    draw();
    whole.draw_tree(root);
    const long differ = rows_apart(surface, whole_surface);
    EXPECT_EQ(differ, 0);
  }
}

// Movers beneath an opaque card that stays the same change nothing on screen: nothing is
// drawn or presented for them, while a mover above the card and one beside it are; whatever
// happens to the card (it moves, changes colour, goes, comes back, a mover comes above it) the
// picture is that of a whole redraw.
TEST_F(SdlRenderTest, ChangesUnderAnUnchangedOpaqueCoverAreNotDrawn) {
  Reference ref(art);
  ASSERT_NE(ref.sdl, nullptr);
  SDL_Surface* whole_surface = ref.surface;
  {
    sdl::Renderer& whole = *ref.renderer;
    box(&root, Color(0.25f, 0.3f, 0.5f), {0, 0}, {0, 0})->rect().stretch();
    std::vector<Object*> under;  // beneath the card, inside it
    for (int i = 0; i < 30; ++i)
      under.push_back(box(
          &root, Color(1, 0.9f, 0.3f, i % 2 ? 0.6f : 1.f),
          {-500.f + 33.f * static_cast<float>(i), -300.f + 19.f * static_cast<float>(i)}, {12, 12}));
    Object* beside = box(&root, Color(0.3f, 1, 0.3f), {-850, 450}, {16, 16});  // off the card
    Object* card = box(&root, Color(0.7f, 0.7f, 0.8f), {0, 0}, {1300, 800});
    Object* above = box(&root, Color(1, 0.2f, 0.2f, 0.8f), {100, 100}, {20, 20});
    Object* late = nullptr;
    std::mt19937 rng(3);
    auto step = [&](int n) {
      return static_cast<float>(static_cast<int>(rng() % static_cast<unsigned>(2 * n + 1)) - n);
    };
    struct Event {
      int frame;
      const char* what;
      std::function<void()> apply;
    };
    const std::vector<Event> events = {
        {12, "the card moves", [&] { card->rect().anchored_position.x += 90; }},
        {16, "the card changes colour", [&] { card->get<Image>()->color = Color(0.5f, 0.2f, 0.6f); }},
        {20, "the card goes", [&] { card->set_active(false); }},
        {24, "the card comes back", [&] { card->set_active(true); }},
        {28, "a mover comes above it",
         [&] {
           late = box(&root, Color(1, 1, 1), {-200, 0}, {14, 14});
         }},
        {32, "it goes", [&] { late->set_active(false); }},
    };
    size_t next = 0;
    for (int frame = 0; frame < 40; ++frame) {
      const char* what = "movers";
      if (next < events.size() && events[next].frame == frame)
        events[next].apply(), what = events[next++].what;
      for (Object* m : under)
        m->rect().anchored_position = m->rect().anchored_position + Vec2(step(3), step(3));
      const bool quiet = frame > 2 && frame < 8;  // only the movers beneath the card move
      if (!quiet) {
        above->rect().anchored_position = above->rect().anchored_position + Vec2(step(4), step(4));
        beside->rect().anchored_position = beside->rect().anchored_position + Vec2(step(3), 0);
      }
      renderer->draw_tree(root);
      whole.draw_tree(root);
      if (quiet) {
        EXPECT_EQ(renderer->stats().drawn, 0) << "frame " << frame;
        EXPECT_TRUE(renderer->stats().regions.empty()) << "frame " << frame;
      }
      const Apart d = apart(surface, whole_surface);
      ASSERT_EQ(d.beyond, 0) << "frame " << frame << " (" << what << "), worst " << d.worst;
    }
  }
}
