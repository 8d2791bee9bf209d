// The sprite store: art found by stem, missing art's placeholder, SVG rasters at each drawn
// size and their release, the disk cache, background rasterising and prefetch.
#include "test/engine/backend/sdl/render_fixture.h"

TEST_F(SdlRenderTest, SpritesLoadByStemAndMissingOnesShowAMagentaBoxLoggedOnce) {
  Object* sprite = box(&root, Color(1, 1, 1), {-400, 0}, {200, 200});
  sprite->get<Image>()->sprite = "red_dot";
  Object* tinted = box(&root, Color(0.5f, 0.5f, 0.5f), {0, 0}, {200, 200});
  tinted->get<Image>()->sprite = "red_dot";
  Object* missing = box(&root, Color(0, 1, 0), {400, 0}, {200, 200});
  missing->get<Image>()->sprite = "no_such_art";
  Object* svg = box(&root, Color(1, 1, 1), {-400, 300}, {400, 200});
  svg->get<Image>()->sprite = "green_leaf";
  svg->get<Image>()->preserve_aspect = true;  // a square in a wide rect: 200 x 200 in the middle
  draw();
  draw();

  EXPECT_TRUE(near(at(960 - 400 + 90, 540 + 300), {0, 255, 0, 255}));
  EXPECT_TRUE(near(at(960 - 400 + 150, 540 + 300), {0, 0, 0, 0}));

  EXPECT_TRUE(near(at(960 - 400, 540), {255, 0, 0, 255}));
  EXPECT_TRUE(near(at(960, 540), {128, 0, 0, 255}));  // the colour tints the sprite
  EXPECT_TRUE(near(at(960 + 400, 540), {255, 0, 255, 255}));
  EXPECT_EQ(renderer->stats().placeholders, 1);
  ASSERT_EQ(renderer->sprites().missing().size(), 1u);
  EXPECT_EQ(renderer->sprites().missing()[0], "no_such_art");
  int lines = 0;
  for (auto& l : take_log_lines()) lines += l.find("no_such_art") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

// The store knows the art an image asked for by the name's place as well as by the name: a
// name changed where it lies (the same image shown with other art) draws the art it names now,
// a missing one included, and a preserve-aspect image is fitted to the art it names now.
TEST_F(SdlRenderTest, ANameChangedInPlaceDrawsTheArtItNamesNow) {
  Image* shown = box(&root, Color(1, 1, 1), {-400, 0}, {200, 200})->get<Image>();
  Image* right = box(&root, Color(1, 1, 1), {400, 0}, {200, 200})->get<Image>();
  Image* wide = box(&root, Color(1, 1, 1), {0, 300}, {400, 200})->get<Image>();
  shown->sprite = "red_dot", right->sprite = "no_such_art", wide->sprite = "green_leaf";
  wide->preserve_aspect = true;
  for (int i = 0; i < 2; ++i) draw();
  EXPECT_TRUE(near(at(960 - 400, 540), {255, 0, 0, 255}));
  EXPECT_TRUE(near(at(960 + 400, 540), {255, 0, 255, 255}));
  EXPECT_TRUE(near(at(960 + 150, 540 + 300), {0, 0, 0, 0}));  // beside the square it is fitted to

  shown->sprite = "no_such_art", right->sprite = "red_dot", wide->sprite = "not_there_either";
  draw();
  EXPECT_TRUE(near(at(960 - 400, 540), {255, 0, 255, 255}));
  EXPECT_TRUE(near(at(960 + 400, 540), {255, 0, 0, 255}));
  EXPECT_TRUE(near(at(960 + 150, 540 + 300), {255, 0, 255, 255}));  // no art: the whole rect
}

// Large rasters are kept cut to their visible part: a picture with clear borders draws as its
// whole raster does, upright, turned and partly filled (the pictures overlap: 0.5 px a unit).
TEST_F(SdlRenderTest, ArtWithClearBordersDrawsTheSameCutToItsVisiblePart) {
  // Files past the size looked at for one plain colour, so even the fully clear art is a raster.
  const std::string pad = "<!--" + std::string(1100, ' ') + "-->";
  auto svg = [&](const char* name, const std::string& body) {
    std::ofstream(art / (std::string(name) + ".svg"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>" << pad << body << "</svg>";
  };
  svg("ring", "<circle cx='55' cy='45' r='20' fill='none' stroke='#e04020' stroke-width='6'/>");
  svg("glow",
      "<defs><radialGradient id='g'><stop offset='0' stop-color='#f0c080'/><stop offset='1' "
      "stop-color='#3060f0' stop-opacity='0'/></radialGradient></defs><circle cx='40' cy='60' r='30' fill='url(#g)'/>");
  svg("corner", "<rect width='30' height='45' fill='#2080e0'/>");
  svg("edge_to_edge", "<rect y='40' width='100' height='20' fill='#20a040' fill-opacity='0.7'/>");
  svg("clear", "<rect width='100' height='100' fill='#ffffff' fill-opacity='0'/>");
  svg("opaque",
      "<rect width='100' height='50' fill='#80c040'/><rect y='50' width='100' height='50' fill='#4080c0'/>");
  const char* names[] = {"ring", "glow", "corner", "edge_to_edge", "clear", "opaque"};
  for (int i = 0; i < 8; ++i)
    box(&root, Color(0.12f * static_cast<float>(i), 1 - 0.1f * static_cast<float>(i), 0.5f),
        {-840.f + 240.f * static_cast<float>(i), 0}, {240, 1080});
  struct Way {
    Vec2 size;
    float rotation, fill, alpha;
  } ways[] = {
      {{540, 540}, 0, 1, 1}, {{601, 551}, 0, 1, 0.6f}, {{620, 560}, 25, 1, 1}, {{560, 560}, 0, 0.55f, 1}};
  int n = 0;
  for (const char* name : names)
    for (const Way& w : ways) {
      Object* o = box(
          &root, Color(1, 1, 1, w.alpha),
          {-810.f + 300.f * static_cast<float>(n % 6), 400.f - 270.f * static_cast<float>(n / 6)}, w.size);
      o->get<Image>()->sprite = name;
      o->get<Image>()->fill = w.fill;
      o->rect().rotation = w.rotation;
      ++n;
    }
  Reference ref(art, true);
  ASSERT_NE(ref.sdl, nullptr);
  SDL_Surface* whole_surface = ref.surface;
  {
    sdl::Renderer& whole = *ref.renderer;
    whole.sprites().set_trim(false);
    renderer->draw_tree(root);
    whole.draw_tree(root);
    EXPECT_EQ(renderer->stats().placeholders, 0);
    EXPECT_LT(renderer->sprites().raster_bytes() * 2, whole.sprites().raster_bytes());
    const Apart d = apart(surface, whole_surface);
    // Upright copies are exactly the same; a turned one samples from corners a float's
    // rounding apart, a level or two at its edges.
    EXPECT_LE(d.worst, 2) << d.beyond << " pixels differ";
  }
}

TEST_F(SdlRenderTest, SvgArtIsRasterisedAtEachSizeItIsDrawnAndReleasedWhenUnused) {
  std::ofstream(art / "track.svg") << kTrack;
  Object* o = box(&root, Color(1, 1, 1), {0, 0}, {1800, 16});
  o->get<Image>()->sprite = "track";
  auto& sprites = renderer->sprites();
  sprites.set_trim(false);  // whole rasters: the sizes held are what is checked
  // Canvas units are half a pixel here. Each row: the drawn canvas size, and the rasters the
  // store then holds (pixels of each).
  struct Case {
    Vec2 size;
    std::vector<std::pair<int, int>> held;
  } cases[] = {
      {{1800, 16}, {{900, 8}}},  // both sides as drawn, not the art's own shape
      {{1810, 16}, {{900, 8}}},  // within a few percent: the same raster serves
      {{1600, 16}, {{800, 8}}},  // smaller by more: made again at the new size, the old one goes
      {{1600, 400}, {{800, 200}}},
  };
  for (const Case& c : cases) {
    o->rect().set_size(c.size.x, c.size.y);
    draw();
    size_t want = 0;
    for (auto [w, h] : c.held) want += static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    EXPECT_EQ(sprites.raster_bytes(), want) << c.size.x << " x " << c.size.y;
  }
  // The copy is 1:1: the track's white shows, centred, with transparent sides.
  EXPECT_TRUE(near(at(960, 540), {255, 255, 255, 255}));
  EXPECT_TRUE(near(at(960, 735), {0, 0, 0, 255}));
  // A few percent off a raster it has, the art is copied from it scaled while its size
  // changes, and made at its own size once the size holds still.
  o->rect().set_size(1610, 402);
  draw();
  EXPECT_EQ(sprites.raster_bytes(), 800u * 200u * 4u);
  for (int i = 0; i < 5; ++i) draw();
  EXPECT_EQ(sprites.raster_bytes(), 805u * 201u * 4u);
  // Art nothing draws keeps its raster a while, then it goes.
  for (int i = 0; i < 70; ++i) draw();
  EXPECT_EQ(sprites.raster_bytes(), 805u * 201u * 4u);
  o->set_active(false);
  draw();
  EXPECT_EQ(sprites.raster_bytes(), 805u * 201u * 4u);
  for (int i = 0; i < 70; ++i) draw();
  EXPECT_EQ(sprites.raster_bytes(), 0u);
}

// While the rasters held take more than two full screens, one nothing drew goes in the next
// frame instead of after a while.
TEST_F(SdlRenderTest, PastTheBudgetRastersNothingDrewGoAtOnce) {
  std::vector<Object*> shown;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "track" + std::to_string(i);
    std::ofstream(art / (name + ".svg")) << kTrack;
    const float side = 2400.f - 200.f * static_cast<float>(i);  // 1200 to 900 pixels
    shown.push_back(box(&root, Color(1, 1, 1), {0, 0}, {side, side}));
    shown.back()->get<Image>()->sprite = name;
  }
  auto& sprites = renderer->sprites();
  sprites.set_trim(false);
  draw();
  const size_t all = sprites.raster_bytes();
  ASSERT_GT(all, 16u << 20);
  shown[0]->set_active(false);
  draw();
  EXPECT_EQ(sprites.raster_bytes(), all - 1200u * 1200u * 4u);
  // Under the budget, the next one stays a while.
  shown[1]->set_active(false);
  draw();
  draw();
  EXPECT_EQ(sprites.raster_bytes(), all - 1200u * 1200u * 4u);
}

TEST_F(SdlRenderTest, PlainColourArtIsDrawnAsAFillWithoutARaster) {
  Object* o = box(&root, Color(1, 1, 1, 1), {0, 0}, {1920, 1080});
  o->get<Image>()->sprite = "green_leaf";
  // Large enough to be copied from tiles of its colour.
  box(&root, Color(1, 0, 0, 0.5f), {0, 0}, {900, 700})->get<Image>()->sprite = "green_leaf";
  draw();
  EXPECT_EQ(renderer->sprites().raster_bytes(), 0u);
  EXPECT_TRUE(near(at(360, 840), {0, 255, 0, 255}));
  for (Vec2 p : {Vec2(960, 540), Vec2(520, 200), Vec2(1400, 880)})
    EXPECT_TRUE(near(at(p.x, p.y), {0, 128, 0, 255}, 8));  // tint times the art's colour, blended
  EXPECT_TRUE(near(at(1420, 540), {0, 255, 0, 255}));
}

TEST_F(SdlRenderTest, RastersKeptOnDiskServeTheNextRunAndDamagedOnesAreMadeAgain) {
  std::ofstream(art / "track.svg") << kTrack;
  const fs::path cache = art / "cache";
  Object* o = box(&root, Color(1, 1, 1), {0, 0}, {400, 200});
  o->get<Image>()->sprite = "track";
  auto run = [&] {
    sdl::Renderer r(sdl, art, cache);
    r.draw_tree(root);
    return r.sprites().svg_rasterisations();
  };
  EXPECT_EQ(run(), 1);
  ASSERT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
  const fs::path file = fs::directory_iterator(cache)->path();
  EXPECT_EQ(run(), 0);  // the second run does no SVG work
  const Rgba kept = at(960, 540);
  // Each kind of damage is noticed, the raster made again and the file mended.
  const std::vector<std::function<void()>> damage = {
      [&] { fs::resize_file(file, fs::file_size(file) / 2); },
      [&] {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-7, std::ios::end);
        f.put('\x5a');
      },
      [&] {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.put('X');
      },
      [&] { std::ofstream(file, std::ios::app) << "tail"; },
  };
  for (size_t i = 0; i < damage.size(); ++i) {
    damage[i]();
    EXPECT_EQ(run(), 1) << "damage " << i;
    EXPECT_EQ(run(), 0) << "damage " << i;
    EXPECT_TRUE(near(at(960, 540), kept));
  }
  // A size a pixel or two off (a picture that grows) is served by the kept raster.
  o->rect().set_size(404, 202);
  EXPECT_EQ(run(), 0);
  // Other art, or the same art edited, has a key of its own; its colours read back as made.
  std::ofstream(art / "track.svg")
      << std::string(kTrack).replace(std::string(kTrack).find("#ffffff"), 7, "#ff0000");
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(near(at(960, 540), {255, 0, 0, 255}));
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(near(at(960, 540), {255, 0, 0, 255}));
}

TEST_F(SdlRenderTest, BackgroundRastersArriveInALaterFrameAndPrefetchFillsTheDiskCache) {
  std::ofstream(art / "track.svg") << kTrack;
  sdl::Renderer r(sdl, art, art / "cache");
  r.sprites().set_background(true);
  r.sprites().set_trim(false);  // whole rasters: the sizes held are what is checked
  Object* shown = box(&root, Color(1, 1, 1), {0, 0}, {400, 200});
  shown->get<Image>()->sprite = "track";
  Object* later = box(&root, Color(1, 1, 1), {0, 0}, {300, 300});
  later->get<Image>()->sprite = "track";
  later->set_active(false);
  r.prefetch_tree(root);
  r.sprites().finish();
  // The active one is in memory, the inactive one on disk only.
  EXPECT_EQ(r.sprites().raster_bytes(), 200u * 100u * 4u);
  EXPECT_EQ(std::distance(fs::directory_iterator(art / "cache"), fs::directory_iterator()), 2);
  r.draw_tree(root);
  EXPECT_EQ(r.stats().pending, 0);
  EXPECT_TRUE(near(at(960, 540), {255, 255, 255, 255}));

  // A size never asked for is left out of the frame until its raster arrives; a frame may
  // wait for it to be made, and nothing is waiting once it is taken in.
  EXPECT_FALSE(r.sprites().wait_for_raster(0.01));
  shown->rect().set_size(800, 500);
  r.draw_tree(root);
  EXPECT_TRUE(r.sprites().wait_for_raster(60));
  r.sprites().finish();
  r.draw_tree(root);
  EXPECT_EQ(r.stats().pending, 0);
  EXPECT_EQ(r.sprites().svg_rasterisations(), 3);
  EXPECT_TRUE(near(at(960, 780), {255, 255, 255, 255}));

  // Sizes a pixel apart asked for at once (cards laid out side by side) share one raster.
  r.sprites().prefetch("track", 600, 1769, true);
  r.sprites().prefetch("track", 600, 1768, true);
  r.sprites().finish();
  EXPECT_EQ(r.sprites().svg_rasterisations(), 4);
}

// Large art with nothing to draw meanwhile and not kept on disk (a first run's backdrop) has a
// stand-in of half its size made first: it is never kept on disk, goes as the raster asked for
// arrives, and is not made when the disk already holds that raster.
TEST_F(SdlRenderTest, LargeArtMadeForTheFirstTimeHasAStandInUntilItsRasterComes) {
  using Fit = sdl::SpriteStore::Fit;
  std::ofstream(art / "track.svg") << kTrack;
  const fs::path cache = art / "cache";
  const size_t full = 1200u * 1000u * 4u;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    sdl::SpriteStore store(sdl, art, cache);
    store.set_background(true);
    store.set_trim(false);  // whole rasters: the sizes held are what is checked
    EXPECT_TRUE(store.get("track", 1200, 1000, Fit::exact)->pending());
    // Whatever the frames see while it is made is the stand-in or the raster itself.
    const sdl::SpriteStore::Sprite* s = nullptr;
    for (int frame = 0; frame < 2000 && (!s || s->w != 1200); ++frame) {
      store.begin_frame();
      s = store.get("track", 1200, 1000, Fit::exact);
      ASSERT_NE(s, nullptr);
      if (!s->pending())
        EXPECT_TRUE((s->w == 600 && s->h == 500) || (s->w == 1200 && s->h == 1000)) << s->w;
      store.end_frame();
      SDL_Delay(1);
    }
    store.finish();
    store.begin_frame();
    s = store.get("track", 1200, 1000, Fit::exact);
    EXPECT_EQ(s->w, 1200);
    store.end_frame();
    EXPECT_EQ(store.raster_bytes(), full);
    EXPECT_EQ(store.svg_rasterisations(), run == 0 ? 2 : 0);
    ASSERT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
    EXPECT_NE(fs::directory_iterator(cache)->path().filename().string().find("-1200x1000."),
              std::string::npos);
  }
  // Smaller art, or art prefetched onto disk only, has no stand-in.
  sdl::SpriteStore small(sdl, art, art / "cache2");
  small.set_background(true);
  EXPECT_TRUE(small.get("track", 800, 600, Fit::exact)->pending());
  small.prefetch("track", 1300, 1100, false);
  small.finish();
  EXPECT_EQ(small.svg_rasterisations(), 2);
}

// The art of screens not on show is made for the disk cache up to a quarter of its bound per
// prefetch: a scene with more of it than the cache keeps makes only that share, and a second
// prefetch of the same scene finds it kept and makes nothing again.
TEST_F(SdlRenderTest, PrefetchForTheDiskStaysWithinAShareOfTheCacheBound) {
  std::ofstream(art / "track.svg") << kTrack;
  sdl::Renderer r(sdl, art, art / "cache");
  r.sprites().set_background(true);
  r.sprites().set_cache_bound(8u << 20);  // 2 MB for the screens not on show
  for (int i = 0; i < 12; ++i) {
    // 200 units each: about 1 MB rasters at half the canvas, each its own size.
    Object* later = box(&root, Color(1, 1, 1), {0, 0}, {1000.f + 20.f * static_cast<float>(i), 1000});
    later->get<Image>()->sprite = "track";
    later->set_active(false);
  }
  r.prefetch_tree(root);
  r.sprites().finish();
  const long made = r.sprites().svg_rasterisations();
  EXPECT_GE(made, 1);
  EXPECT_LE(made, 2);
  r.prefetch_tree(root);
  r.sprites().finish();
  EXPECT_EQ(r.sprites().svg_rasterisations(), made);
}

// A particle's size step served by a raster kept on disk a pixel off keeps that raster: the
// frames after it read nothing back again and make nothing.
TEST_F(SdlRenderTest, AStepSizeServedByAKeptRasterAPixelOffKeepsIt) {
  using Fit = sdl::SpriteStore::Fit;
  std::ofstream(art / "track.svg") << kTrack;
  sdl::SpriteStore store(sdl, art, art / "cache");
  store.set_background(true);
  store.prefetch("track", 4, 4, false, Fit::step);  // 4 x 4, on disk only
  store.finish();
  unsigned serial = 0;
  for (int frame = 0; frame < 12; ++frame) {
    store.begin_frame();
    const sdl::SpriteStore::Sprite* s = store.get("track", 2.6f, 2.6f, Fit::step);  // 3 x 3
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->pending()) << frame;
    if (frame == 0) serial = s->serial;
    EXPECT_EQ(s->serial, serial) << frame;
    store.end_frame();
    store.finish();
  }
  EXPECT_EQ(store.svg_rasterisations(), 1);
}

// Within a frame an art asked for again at a size is served from the raster found for it,
// however many sizes are asked for in turn; in a later frame, after a size's raster went
// unused and was dropped, asking for it again makes it anew.
TEST_F(SdlRenderTest, ArtAskedForAtManySizesInTurnGetsARasterOfEach) {
  using Fit = sdl::SpriteStore::Fit;
  std::ofstream(art / "track.svg") << kTrack;
  sdl::SpriteStore store(sdl, art, art / "cache");
  store.set_trim(false);
  // More sizes than a frame's found rasters hold, each far enough from the others that only
  // its own raster serves it.
  std::vector<std::pair<int, int>> sizes;
  for (int w : {12, 20, 32, 52})
    for (int h : {6, 10, 16, 26, 42}) sizes.emplace_back(w, h);
  auto ask_all = [&](int rounds) {
    std::map<std::pair<int, int>, unsigned> serials;
    for (int round = 0; round < rounds; ++round)
      for (auto [w, h] : sizes) {
        const sdl::SpriteStore::Sprite* s = store.get("track", static_cast<float>(w),
                                                      static_cast<float>(h), Fit::exact);
        ASSERT_TRUE(s && !s->pending()) << w << " x " << h;
        EXPECT_EQ(s->w, w) << round;
        EXPECT_EQ(s->h, h) << round;
        auto [it, first] = serials.emplace(std::make_pair(w, h), s->serial);
        EXPECT_TRUE(first || it->second == s->serial) << w << " x " << h << " round " << round;
      }
  };
  store.begin_frame();
  ask_all(3);
  store.end_frame();
  // Only the largest size drawn until the others' rasters have gone.
  const auto [lw, lh] = sizes.back();
  for (int frame = 0; frame < 80; ++frame) {
    store.begin_frame();
    ASSERT_NE(store.get("track", static_cast<float>(lw), static_cast<float>(lh), Fit::exact), nullptr);
    store.end_frame();
  }
  EXPECT_EQ(store.raster_bytes(), static_cast<size_t>(lw) * static_cast<size_t>(lh) * 4);
  store.begin_frame();
  ask_all(2);
  store.end_frame();
}

// With background rasterising the workers open every SVG's entry ahead; what the store then
// says of each art (its shape, one plain colour or not, unreadable) is what it says opening
// the file when first asked.
TEST_F(SdlRenderTest, ArtEntriesOpenedAheadByTheWorkersMatchThoseOpenedWhenAsked) {
  using Fit = sdl::SpriteStore::Fit;
  std::ofstream(art / "track.svg") << kTrack;
  std::ofstream(art / "plain.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='40' "
                                      "height='10'><rect width='40' height='10' fill='#204080'/></svg>";
  std::ofstream(art / "broken.svg") << "<svg width='oops'";
  sdl::SpriteStore at_once(sdl, art);
  sdl::SpriteStore ahead(sdl, art);
  ahead.set_background(true);
  // The workers have nothing else to do: they open every SVG of the folder ahead of any ask.
  size_t svgs = 0;
  for (const auto& f : fs::directory_iterator(art)) svgs += f.path().extension() == ".svg";
  for (int i = 0; i < 1000 && ahead.opened_ahead() < svgs; ++i) SDL_Delay(10);
  ASSERT_EQ(ahead.opened_ahead(), svgs);
  for (const char* name : {"track", "plain", "broken"}) {
    EXPECT_FLOAT_EQ(ahead.aspect(name), at_once.aspect(name)) << name;
    const sdl::SpriteStore::Sprite* a = at_once.get(name, 40, 40, Fit::exact);
    const sdl::SpriteStore::Sprite* b = ahead.get(name, 40, 40, Fit::exact);
    ASSERT_EQ(a == nullptr, b == nullptr) << name;
    if (!a) continue;
    EXPECT_EQ(a->flat, b->flat) << name;
    EXPECT_EQ(a->color.r, b->color.r) << name;
    EXPECT_EQ(a->color.b, b->color.b) << name;
  }
  EXPECT_FLOAT_EQ(ahead.aspect("track"), 0.125f);
  EXPECT_TRUE(ahead.get("plain", 40, 10, Fit::exact)->flat);
  EXPECT_EQ(ahead.get("broken", 40, 10, Fit::exact), nullptr);
  EXPECT_EQ(ahead.missing(), std::vector<std::string>{"broken"});
}

// A renderer made before its window has one (start-up, while the window opens) has the art
// asked for made meanwhile: the first frame after the SDL_Renderer is attached takes every
// finished raster in at once, past the few megabytes a frame copies into textures (a
// software renderer copies none), and draws the large art from its own raster rather than
// its stand-in; nothing is made twice, and PNG art, which needs the renderer to be loaded, is
// loaded then rather than taken for missing.
TEST_F(SdlRenderTest, ArtAskedForBeforeTheRendererIsAttachedIsDrawnInItsFirstFrame) {
  std::ofstream(art / "track.svg") << kTrack;
  std::ofstream(art / "square.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8' "
         "fill='#2040ff'/><circle cx='4' cy='4' r='2' fill='#ffffff'/></svg>";
  sdl::Renderer r(nullptr, art);
  r.set_target(surface);
  r.sprites().set_background(true);
  r.sprites().set_trim(false);  // whole rasters: the sizes held are what is checked
  // 1040 x 1040 pixels (4.3 MB, with a stand-in of half its size made first) and 100 x 200.
  Object* large = box(&root, Color(1, 1, 1), {0, 0}, {2080, 2080});
  large->get<Image>()->sprite = "square";
  Object* small = box(&root, Color(1, 1, 1), {-700, 0}, {200, 400});
  small->get<Image>()->sprite = "track";
  Object* dot = box(&root, Color(1, 1, 1), {800, 300}, {40, 40});
  dot->get<Image>()->sprite = "red_dot";
  r.prefetch_tree(root);
  r.sprites().finish();  // no renderer to take them in: returns at once
  for (int i = 0; i < 5000 && r.sprites().rasters_waiting() < 3; ++i) SDL_Delay(1);
  ASSERT_EQ(r.sprites().rasters_waiting(), 3u);
  EXPECT_EQ(r.sprites().raster_bytes(), 0u);

  r.attach(sdl);
  r.draw_tree(root);
  EXPECT_EQ(r.stats().pending, 0);
  EXPECT_EQ(r.stats().placeholders, 0);
  EXPECT_EQ(r.sprites().rasters_waiting(), 0u);
  EXPECT_EQ(r.sprites().raster_bytes(), (1040u * 1040u + 100u * 200u + 4u * 4u) * 4u);
  EXPECT_EQ(r.sprites().svg_rasterisations(), 3);
  EXPECT_TRUE(r.sprites().missing().empty());
  EXPECT_TRUE(near(at(960, 540), {255, 255, 255, 255}));  // the square's white middle
  EXPECT_TRUE(near(at(1560, 540), {32, 64, 255, 255}));   // its blue edge
  EXPECT_TRUE(near(at(260, 540), {255, 255, 255, 255}));  // the track
  EXPECT_TRUE(near(at(1760, 840), {255, 0, 0, 255}));     // the PNG
}

// Rasters held on the workers are capped in memory; waiting for all of them still ends with
// every one made, however many are asked for at once.
TEST_F(SdlRenderTest, ManyLargeBackgroundRastersAllArrive) {
  std::ofstream(art / "track.svg") << kTrack;
  sdl::Renderer r(sdl, art);
  r.sprites().set_background(true);
  r.sprites().set_trim(false);  // whole rasters: the sizes held are what is checked
  const int sizes[] = {1400, 1500, 1600, 1700, 1800, 1900};  // 7.5 to 14 MB each
  for (int side : sizes)
    r.sprites().prefetch("track", static_cast<float>(side), static_cast<float>(side), true);
  r.sprites().finish();
  size_t want = 0;
  for (int side : sizes) want += static_cast<size_t>(side) * static_cast<size_t>(side) * 4;
  EXPECT_EQ(r.sprites().raster_bytes(), want);
}

TEST_F(SdlRenderTest, ArtWithABorderIsDrawnInNineSlicesAsItIsDrawnWhole) {
  // A plate with a rim, an inner line and a gradient down its middle, once with a border for
  // nine slices and once without; plates over a patterned ground, at shapes that stretch its
  // corners unevenly, on whole and part pixels, see-through, turned and cut by a fill.
  const std::string body =
      R"svg(<defs><linearGradient id="g" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0" stop-color="#ffffff"/>)svg"
      R"svg(<stop offset="1" stop-color="#4060a0"/></linearGradient></defs>)svg"
      R"svg(<rect x="4" y="4" width="504" height="152" rx="48" fill="url(#g)" stroke="#f2c25a" stroke-width="3"/>)svg"
      R"svg(<rect x="14" y="14" width="484" height="132" rx="40" fill="none" stroke="#ffffff" stroke-width="3"/></svg>)svg";
  const std::string head = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="160" viewBox="0 0 512 160")svg";
  std::ofstream(art / "plate_sliced.svg") << head << R"svg( data-slice="56 56 56 56">)svg" << body;
  std::ofstream(art / "plate_whole.svg") << head << ">" << body;
  for (int i = 0; i < 8; ++i)
    box(&root, Color(0.12f * static_cast<float>(i), 1 - 0.1f * static_cast<float>(i), 0.5f),
        {-840.f + 240.f * static_cast<float>(i), 0}, {240, 1080});
  struct Way {
    Vec2 pos, size;
    float alpha, rotation, fill;
  } ways[] = {
      {{-450, 250}, {900, 500}, 1, 0, 1},        // cut down both ways
      {{450.5f, 300.25f}, {286, 231}, 1, 0, 1},  // small, on part pixels
      {{400, -100}, {1000, 84}, 0.6f, 0, 1},     // too low to cut its rows: its columns alone
      {{-500, -200}, {600, 300}, 1, 20, 1},      // turned: whole
      {{-500, -420}, {700, 120}, 1, 0, 0.55f},   // cut by a fill: whole
  };
  std::vector<Image*> plates;
  for (const Way& w : ways) {
    Object* o = box(&root, Color(1, 1, 1, w.alpha), w.pos, w.size);
    o->rect().rotation = w.rotation;
    o->get<Image>()->fill = w.fill;
    plates.push_back(o->get<Image>());
  }
  // Each drawn by a renderer of its own, every frame whole.
  auto draw_with = [&](const char* sprite) {
    for (Image* p : plates) p->sprite = sprite;
    Reference ref(art);
    EXPECT_NE(ref.sdl, nullptr);
    if (!ref.sdl) return std::make_pair(static_cast<SDL_Surface*>(nullptr), size_t{0});
    ref.renderer->draw_tree(root);
    EXPECT_EQ(ref.renderer->stats().placeholders, 0);
    return std::make_pair(SDL_ConvertSurface(ref.surface, ref.surface->format, 0),
                          ref.renderer->sprites().raster_bytes());
  };
  const auto [sliced, sliced_bytes] = draw_with("plate_sliced");
  const auto [whole, whole_bytes] = draw_with("plate_whole");
  ASSERT_NE(sliced, nullptr);
  ASSERT_NE(whole, nullptr);
  // The turned plate and the one cut by a fill hold whole rasters both times; the upright
  // ones in nine slices less than a quarter of the pixels of theirs (at half a pixel a unit).
  size_t upright = 0;
  for (const Way& w : ways)
    if (w.rotation == 0 && w.fill == 1)
      upright += static_cast<size_t>(w.size.x * w.size.y);  // 4 bytes, 1/4 pixel
  EXPECT_GT(whole_bytes - std::min(whole_bytes, sliced_bytes), upright * 3 / 4);
  // The middle's steep gradient is drawn back from a few of its rows within a few levels.
  const Apart d = apart(sliced, whole);
  EXPECT_LE(d.worst, 6);
  EXPECT_LT(d.mean(), 0.1);
  SDL_FreeSurface(sliced);
  SDL_FreeSurface(whole);
}

TEST_F(SdlRenderTest, ArtWithAMostScaleIsEnlargedPastItFromARasterOfThatSize) {
  // Soft art of 100 x 50, rasterised at most at its own size: blue left, red right.
  std::ofstream(art / "soft.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50' viewBox='0 0 100 50' "
                                     "data-max-scale='1'><!--" +
                                         std::string(1100, ' ') +
                                         "--><rect width='50' height='50' "
                                         "fill='#0000ff'/><rect x='50' width='50' height='50' fill='#ff0000'/></svg>";
  Object* o = box(&root, Color(1, 1, 1), {0, 0}, {0, 0});
  o->get<Image>()->sprite = "soft";
  auto& sprites = renderer->sprites();
  sprites.set_trim(false);
  // Canvas units are half a pixel here: the drawn pixel size, and the raster held.
  const struct {
    Vec2 size;
    int w, h;
  } cases[] = {
      {{120, 60}, 60, 30},     // smaller than its own size: as drawn
      {{200, 100}, 100, 50},   // its own size
      {{800, 400}, 100, 50},   // larger: enlarged from its own size
      {{1600, 400}, 100, 25},  // stretched past it along one side: no larger there, shape kept
  };
  for (const auto& c : cases) {
    o->rect().set_size(c.size.x, c.size.y);
    for (int i = 0; i < 6; ++i) draw();  // past the frames a size settles in
    EXPECT_EQ(sprites.raster_bytes(), static_cast<size_t>(c.w) * static_cast<size_t>(c.h) * 4)
        << c.size.x << " x " << c.size.y;
    // The whole box is drawn, each half its colour.
    EXPECT_TRUE(near(at(960 - c.size.x * 0.4f, 540), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(960 + c.size.x * 0.4f, 540), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(960 + c.size.x * 0.4f, 540 + c.size.y * 0.4f), {255, 0, 0, 255}));
  }
}

TEST_F(SdlRenderTest, ACropIsRasterisedAsTheColumnsItShows) {
  // A picture with long slanted lines and a curve, shown cropped by cover images of another
  // shape than its own (zoomed in, about points off its middle), and whole.
  std::ofstream(art / "scene.svg")
      << R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)svg"
         R"svg(<rect width="400" height="400" fill="#203060"/><path d="M20,390 L190,10 M60,395 L380,5" )svg"
         R"svg(stroke="#ffffff" stroke-width="2.5" fill="none"/><path d="M10,200 C120,20 280,380 395,180" )svg"
         R"svg(stroke="#e04020" stroke-width="7" fill="none"/></svg>)svg";
  const struct {
    Vec2 pos, size, focus;
    float zoom;
  } crops[] = {
      {{-500, 0}, {500, 900}, {0.5f, 0.5f}, 1},      // narrower than the picture
      {{100, 200}, {500, 500}, {0.3f, 0.6f}, 1.6f},  // zoomed in, off its middle
      {{600, -200}, {400, 400}, {0.5f, 0.5f}, 1},    // the whole picture
  };
  for (const auto& c : crops) {
    Object* o = box(&root, Color(1, 1, 1), c.pos, c.size);
    Image* img = o->get<Image>();
    img->sprite = "scene";
    img->cover = true;
    img->cover_focus = c.focus;
    img->cover_zoom = c.zoom;
  }
  // Drawn with rasters of the columns shown, and with whole ones (rasters kept whole).
  Reference cut(art), whole(art);
  ASSERT_NE(cut.sdl, nullptr);
  ASSERT_NE(whole.sdl, nullptr);
  whole.renderer->sprites().set_trim(false);
  cut.renderer->draw_tree(root);
  whole.renderer->draw_tree(root);
  EXPECT_EQ(cut.renderer->stats().placeholders, 0);
  // The narrow crop shows about half the columns and the zoomed one about 60 % of them; the
  // whole picture is drawn from a whole raster.
  EXPECT_LT(cut.renderer->sprites().raster_bytes(), whole.renderer->sprites().raster_bytes() * 3 / 4);
  const Apart d = apart(cut.surface, whole.surface);
  EXPECT_LE(d.worst, 2);
}

TEST_F(SdlRenderTest, ACropWhoseBoxSwingsByAPixelKeepsItsRaster) {
  // A cover image showing about 60 % of the picture's columns, 500.5 pixels wide, moved by
  // fractions of a pixel: its box is 501 and 500 pixels wide in turn, and the picture it
  // crops 801 and 799 wide. Each width holds for more frames than a size takes to settle.
  std::ofstream(art / "scene.svg")
      << R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)svg"
         R"svg(<rect width="400" height="400" fill="#203060"/><path d="M20,390 L190,10 M60,395 L380,5" )svg"
         R"svg(stroke="#ffffff" stroke-width="2.5" fill="none"/></svg>)svg";
  Object* o = box(&root, Color(1, 1, 1), {0, 0}, {1001, 1600});
  Image* img = o->get<Image>();
  img->sprite = "scene";
  img->cover = true;
  Reference whole(art);
  ASSERT_NE(whole.sdl, nullptr);
  whole.renderer->sprites().set_trim(false);
  long first = -1;
  for (int frame = 0; frame < 36; ++frame) {
    SCOPED_TRACE(frame);
    o->rect().anchored_position = {(frame / 6) % 2 ? 1.2f : 0.f, 0};
    draw();
    whole.renderer->draw_tree(root);
    if (first < 0) first = renderer->sprites().svg_rasterisations();
    EXPECT_EQ(renderer->stats().placeholders, 0);
    // Drawn 1:1 from the raster it has, within a pixel of the box as any raster is: its lines
    // a pixel apart at most from those of a raster made for this very width (the wrong
    // columns, or a picture drawn stretched or cut, lie levels further off).
    EXPECT_LT(apart(surface, whole.surface).mean(), 1.5);
  }
  // The raster the first frame made serves every width (it was made anew at each swing,
  // holding both for a while).
  EXPECT_EQ(renderer->sprites().svg_rasterisations(), first);
}
