// The software compositor with the rest of the renderer: regions drawn again against whole
// redraws, bands on helper threads, still layers, what opaque covers hide.
#include "test/engine/backend/sdl/render_fixture.h"

TEST_F(SdlRenderTest, OnATargetThatLosesItsPixelsAnUnchangedFrameDrawsNothing) {
  renderer->set_retained(false);
  Object* b = box(&root, Color(1, 0, 0), {0, 0}, {200, 200});
  draw();
  ASSERT_EQ(renderer->stats().regions.size(), 1u);
  EXPECT_EQ(renderer->stats().regions[0].w, kW);  // the first frame whole
  draw();
  EXPECT_TRUE(renderer->stats().regions.empty());  // nothing new: nothing to present
  b->rect().anchored_position.x = 100;
  draw();
  ASSERT_EQ(renderer->stats().regions.size(), 1u);
  EXPECT_EQ(renderer->stats().regions[0].w, kW);  // a change: whole again
  renderer->invalidate();
  draw();
  EXPECT_EQ(renderer->stats().regions.size(), 1u);
}

// Small sprites drawn at another size than their raster's (particles) are copied from pixels
// filtered to that size and kept; a particle of one frame draws from the copy its quad drew in
// the last one. Frame after frame, as the particles move, shrink, change colour and art, and
// the art is made again (new pixels, new serial), a renderer drawing only what changed shows
// exactly what one drawing every frame whole shows.
TEST_F(SdlRenderTest, KeptScaledCopiesFollowEveryChangeOfTheirParticles) {
  Reference ref(art);
  ASSERT_NE(ref.sdl, nullptr);
  ASSERT_TRUE(renderer->retained());
  box(&root, Color(0.1f, 0.2f, 0.4f), {0, 0}, {0, 0})->rect().stretch();
  Object* emitter = root.add_child("emitter");
  auto* ps = emitter->add<ParticleSystem>();
  ps->sprite = "red_dot";  // a 4 x 4 raster, drawn 5 to 28 pixels wide
  ps->speed = 90, ps->speed_spread = 60, ps->spread = 360, ps->emit_area = {1600, 800};
  ps->start_size = 56, ps->end_size = 10, ps->lifetime = 3, ps->lifetime_spread = 1;
  ps->start_color = Color(1, 1, 1, 1), ps->end_color = Color(1, 0.5f, 0.2f, 0.2f);
  ps->emitting = false;
  ps->emit(60);
  for (int frame = 0; frame < 150; ++frame) {
    if (frame == 40) ps->sprite = "green_leaf";  // other art: other pixels to copy from
    if (frame == 70) ps->sprite = "red_dot";
    if (frame == 90) renderer->drop_textures(), ref.renderer->drop_textures();  // made again
    if (frame % 10 == 0) ps->emit(6);
    ps->simulate(1.f / 60.f);
    renderer->draw_tree(root);
    ref.renderer->draw_tree(root);
    ASSERT_EQ(rows_apart(surface, ref.surface), 0) << "frame " << frame;
  }
}

// A target that keeps its pixels is drawn again only where the frame changed; after any
// sequence of changes it must show what a whole redraw shows.
TEST_F(SdlRenderTest, RedrawingOnlyTheChangedRegionMatchesAWholeRedraw) {
  Reference ref(art);
  ASSERT_NE(ref.sdl, nullptr);
  SDL_Surface* whole_surface = ref.surface;
  {
    sdl::Renderer& whole = *ref.renderer;
    ASSERT_TRUE(renderer->retained());

    box(&root, Color(0.2f, 0.2f, 0.3f), {0, 0}, {0, 0})->rect().stretch();
    std::vector<Object*> items;
    Object* view = box(&root, Color(0, 0, 0, 0.5f), {200, -100}, {500, 300});
    view->add<ScrollView>();
    for (int i = 0; i < 12; ++i) {
      Object* parent = i % 3 == 0 ? view : &root;
      Object* o = box(parent,
                      Color(0.1f * static_cast<float>(i % 10), 0.5f,
                            1.f - 0.08f * static_cast<float>(i), i % 2 ? 0.6f : 1.f),
                      {-700.f + 120.f * static_cast<float>(i), -300.f + 50.f * static_cast<float>(i % 7)},
                      {220, 160});
      if (i % 4 == 1) o->get<Image>()->sprite = "red_dot";
      if (i % 5 == 2) o->rect().rotation = 20;
      items.push_back(o);
    }
    Text* label = nullptr;
    if (!font_path(false).empty()) {
      Object* lo = root.add_child("label");
      lo->rect().set_size(800, 120);
      label = lo->add<Text>();
      label->set_font_size(60);
      label->set_color(Color(1, 1, 1));
      label->set_text("Heart line");
    }

    // A swarm of small movers (particles), more than the rectangles a frame presents: their
    // places are drawn as rectangles that may overlap.
    std::vector<Object*> swarm;
    for (int i = 0; i < 120; ++i)
      swarm.push_back(box(
          &root, Color(1, 0.8f, 0.2f, i % 3 ? 0.5f : 1.f),
          {-900.f + 15.f * static_cast<float>(i), 400.f - 7.f * static_cast<float>(i % 40)}, {10, 10}));

    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 40; ++step) {
      Object* o = items[static_cast<size_t>(pick(static_cast<int>(items.size())))];
      switch (pick(6)) {
        case 0:
          o->rect().anchored_position = o->rect().anchored_position +
                                        Vec2(static_cast<float>(pick(200) - 100),
                                             static_cast<float>(pick(100) - 50));
          break;
        case 1: o->get<Image>()->color.r = static_cast<float>(pick(10)) / 10.f; break;
        case 2: o->set_active(!o->active_self()); break;
        case 3: o->rect().rotation += 15; break;
        case 4: items.push_back(box(o, Color(1, 1, 0), {30, 30}, {60, 60})); break;
        case 5:
          if (label) label->set_text(step % 2 ? "Head line" : "<b>Life</b> line");
          break;
      }
      for (Object* m : swarm)
        m->rect().anchored_position = m->rect().anchored_position +
                                      Vec2(static_cast<float>(pick(9) - 4),
                                           static_cast<float>(pick(9) - 4));
      renderer->draw_tree(root);
      whole.draw_tree(root);
      int differ = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          Rgba a = pixel(surface, x, y), b = pixel(whole_surface, x, y);
          differ += std::abs(a.r - b.r) > 24 || std::abs(a.g - b.g) > 24 || std::abs(a.b - b.b) > 24;
        }
      ASSERT_LE(differ, 40) << "step " << step;  // edge pixels of scaled copies may round apart
    }
    // Nothing changed: nothing is drawn.
    renderer->draw_tree(root);
    EXPECT_EQ(renderer->stats().drawn, 0);
    EXPECT_EQ(renderer->stats().redrawn.w, 0);
  }
}

// A large redraw drawn in bands on several threads shows exactly the pixels one thread draws,
// whatever the frame holds: turned, translucent and clipped quads across the bands' edges, a
// soft wipe edge, labels, and a turned plain fill.
TEST_F(SdlRenderTest, ABandedRedrawMatchesOneDrawnOnOneThread) {
  Reference ref(art, true);
  ASSERT_NE(ref.sdl, nullptr);
  SDL_Surface* one_surface = ref.surface;
  {
    sdl::Renderer& one = *ref.renderer;
    renderer->set_band_helpers(3);

    box(&root, Color(0.2f, 0.25f, 0.3f), {0, 0}, {0, 0})->rect().stretch();
    std::vector<Object*> items;
    Object* view = box(&root, Color(0, 0, 0, 0.4f), {150, -50}, {700, 500});
    view->add<ScrollView>();
    for (int i = 0; i < 30; ++i) {
      Object* parent = i % 4 == 0 ? view : &root;
      Object* o = box(parent,
                      Color(0.1f * static_cast<float>(i % 10), 0.6f,
                            1.f - 0.03f * static_cast<float>(i), i % 3 ? 0.55f : 1.f),
                      {-850.f + 57.f * static_cast<float>(i), -450.f + 31.f * static_cast<float>(i % 29)},
                      {260, 240});
      // Flat art (the leaf) is drawn as a fill: only the dots turn.
      if (i % 3 != 0) o->get<Image>()->sprite = i % 3 == 1 ? "red_dot" : "green_leaf";
      if (i % 3 == 1 && i % 5 == 2) o->rect().rotation = 17.f + static_cast<float>(i);
      items.push_back(o);
    }
    Object* turned_fill = box(&root, Color(1, 1, 1, 0.7f), {-200, 200}, {300, 80});
    turned_fill->rect().rotation = 30;
    if (!font_path(false).empty()) {
      for (int i = 0; i < 3; ++i) {
        Object* lo = root.add_child("label");
        lo->rect().anchored_position = {-300.f + 300.f * static_cast<float>(i),
                                        150.f * static_cast<float>(i - 1)};
        lo->rect().set_size(900, 200);
        auto* t = lo->add<Text>();
        t->set_font_size(70);
        t->set_color(Color(1, 1, 0.8f, i == 2 ? 0.6f : 1.f));
        t->set_text(i == 1 ? "<color=#ff4040>Heart</color> line" : "Life line");
      }
    }
    auto* wipe = root.add_child("wipe")->add<ScreenWipe>();
    wipe->color = Color(0.1f, 0, 0.3f);

    std::mt19937 rng(11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int banded = 0, again = 0;
    for (int step = 0; step < 30; ++step) {
      for (int k = 0; k < 4; ++k) {
        Object* o = items[static_cast<size_t>(pick(static_cast<int>(items.size())))];
        switch (pick(4)) {
          case 0:
            o->rect().anchored_position = o->rect().anchored_position +
                                          Vec2(static_cast<float>(pick(300) - 150),
                                               static_cast<float>(pick(300) - 150));
            break;
          case 1: o->get<Image>()->color.a = static_cast<float>(1 + pick(10)) / 10.f; break;
          case 2:
            if (o->get<Image>()->sprite == "red_dot") o->rect().rotation += 11;
            break;
          case 3:
            o->rect().set_size(static_cast<float>(100 + pick(500)), static_cast<float>(100 + pick(400)));
            break;
        }
      }
      turned_fill->set_active(step % 3 != 0);
      // Now and then the whole frame, or a wipe's soft edge across it.
      if (step % 7 == 3) wipe->start_in(), wipe->advance(wipe->in_duration * 0.4f);
      if (step % 7 == 4) wipe->prepare_out();
      if (step % 5 == 0) renderer->invalidate(), one.invalidate();
      renderer->draw_tree(root);
      one.draw_tree(root);
      const auto& st = renderer->stats();
      banded += st.bands > 1, again += st.bands_again > 0;
      EXPECT_EQ(one.stats().bands, 0);
      const long differ = rows_apart(surface, one_surface);
      ASSERT_EQ(differ, 0) << "rows apart at step " << step << " (" << st.bands << " bands, "
                           << st.bands_again << " drawn again)";
    }
    EXPECT_GE(banded, 10);
    EXPECT_EQ(again, 0);  // every quad here is drawn straight into the target
  }
}

// Drawing a region starts at the last opaque quad that covers it: what lies under it is not
// drawn.
// Still layers over movers (a dim and a panel with its pictures and label over drifting
// particles, a cursor trail on top) are laid over from their kept pixels once they have stayed
// the same a while; whatever changes in them, or comes or goes among them, shows in the next
// frame as a whole redraw draws it, beneath the movers too. Without the dim and with a clear
// panel, the movers also pass where the kept pixels are all clear, and a change makes them
// hold something there.
TEST_F(SdlRenderTest, StillLayersOverMoversFollowEveryChangeToThem) {
  std::ofstream(art / "soft.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><defs><radialGradient id='g'>"
         "<stop offset='0' stop-color='#f0c080'/><stop offset='1' stop-color='#3060f0' stop-opacity='0'/>"
         "</radialGradient></defs><rect width='64' height='64' fill='url(#g)'/></svg>";
  Reference ref(art);
  ASSERT_NE(ref.sdl, nullptr);
  SDL_Surface* whole_surface = ref.surface;
  Object* last_case = nullptr;
  for (const bool dimmed : {true, false}) {
    SCOPED_TRACE(dimmed ? "dim and panel" : "no dim, clear panel");
    if (last_case) last_case->set_active(false);
    Object* scene = last_case = root.add_child(dimmed ? "dimmed" : "clear");
    renderer = std::make_unique<sdl::Renderer>(sdl, art);
    renderer->set_target(surface);
    sdl::Renderer whole(ref.sdl, art);
    whole.set_target(whole_surface);
    whole.set_retained(false);
    box(scene, Color(0.25f, 0.3f, 0.5f), {0, 0}, {0, 0})->rect().stretch();
    std::vector<Object*> low, high;  // movers beneath the still layers, and above them
    for (int i = 0; i < 40; ++i) {
      Object* o = box(scene, Color(1, 0.9f, 0.3f, i % 2 ? 0.7f : 1.f),
                      {-850.f + 43.f * static_cast<float>(i), -400.f + 20.f * static_cast<float>(i % 40)},
                      {14, 14});
      if (i % 3 == 0) o->get<Image>()->sprite = "soft";
      low.push_back(o);
    }
    Object* dim = box(scene, Color(0, 0, 0, 0.45f), {0, 0}, {0, 0});
    dim->rect().stretch();
    dim->set_active(dimmed);
    Object* panel = box(scene, Color(0.8f, 0.8f, 0.9f, dimmed ? 0.6f : 0.f), {0, 0}, {1400, 800});
    Object* picture = box(panel, Color(1, 1, 1, 0.8f), {-300, 0}, {500, 500});
    picture->get<Image>()->sprite = "soft";
    Object* plate = box(panel, Color(0.1f, 0.6f, 0.2f), {350, 150}, {300, 200});  // opaque
    Object* view = box(panel, Color(0, 0, 0, 0.3f), {350, -200}, {400, 200});
    view->add<ScrollView>();
    Object* scrolled = box(view, Color(0.9f, 0.2f, 0.2f, 0.8f), {0, 0}, {300, 300});
    Text* label = nullptr;
    if (!font_path(false).empty()) {
      Object* lo = panel->add_child("label");
      lo->rect().anchored_position = {0, 320};
      lo->rect().set_size(900, 100);
      label = lo->add<Text>();
      label->set_font_size(60);
      label->set_color(Color(1, 1, 1));
      label->set_text("Heart line");
    }
    for (int i = 0; i < 8; ++i)
      high.push_back(box(scene, Color(1, 1, 1, 0.8f), {300.f + 20.f * static_cast<float>(i), 100}, {8, 8}));

    // What changes in the still layers, and at which frame (each after they have settled).
    struct Change {
      int frame;
      const char* what;
      std::function<void()> apply;
    };
    Object* added = nullptr;
    const std::vector<Change> changes = {
        {40, "panel colour", [&] { panel->get<Image>()->color = Color(0.9f, 0.5f, 0.4f, 0.6f); }},
        {70, "picture moves", [&] { picture->rect().anchored_position.x += 37; }},
        {100, "dim goes or comes", [&] { dim->set_active(!dimmed); }},
        {130, "dim back as it was", [&] { dim->set_active(dimmed); }},
        {160, "a box comes among them",
         [&] {
           added = box(panel, Color(0.2f, 0.2f, 1, 0.5f), {-500, -250}, {300, 200});
         }},
        {190, "the box goes", [&] { added->set_active(false); }},
        {220, "label text",
         [&] {
           if (label) label->set_text("<b>Life</b> line");
         }},
        {250, "scrolled content", [&] { scrolled->rect().anchored_position.y += 60; }},
        {280, "opaque plate colour", [&] { plate->get<Image>()->color = Color(0.7f, 0.1f, 0.6f); }},
    };
    std::mt19937 rng(11);
    auto step = [&](int n) {
      return static_cast<float>(static_cast<int>(rng() % static_cast<unsigned>(2 * n + 1)) - n);
    };
    int cached_frames = 0, cached_after_change = 0;
    size_t next = 0;
    for (int frame = 0; frame < 310; ++frame) {
      const char* what = "movers";
      if (next < changes.size() && changes[next].frame == frame)
        changes[next].apply(), what = changes[next++].what;
      for (Object* m : low)
        m->rect().anchored_position = m->rect().anchored_position + Vec2(step(3), step(3));
      for (Object* m : high)
        m->rect().anchored_position = m->rect().anchored_position + Vec2(step(4), step(2));
      renderer->draw_tree(root);
      whole.draw_tree(root);
      const int cached = renderer->stats().cached;
      cached_frames += cached > 0;
      if (next > 0 && frame > changes[next - 1].frame + 20) cached_after_change += cached > 0;
      // The kept layers are composed as one: each channel within a few steps of the layers
      // blended one by one.
      int worst = 0, far = 0;
      for (int y = 0; y < kH; ++y) {
        const auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                        y * surface->pitch);
        const auto* b = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(whole_surface->pixels) + y * whole_surface->pitch);
        for (int x = 0; x < kW; ++x)
          for (int c = 0; c < 24 && a[x] != b[x]; c += 8) {
            const int e = std::abs(static_cast<int>((a[x] >> c) & 0xFF) -
                                   static_cast<int>((b[x] >> c) & 0xFF));
            worst = std::max(worst, e), far += e > 4;
          }
      }
      ASSERT_LE(worst, 4) << "frame " << frame << " (" << what << "), " << far << " channels apart";
    }
    EXPECT_GT(cached_frames, 200);
    EXPECT_GT(cached_after_change, 50);
  }
  renderer.reset();
}

// A panel whose pictures come to rest before its dim and plate (a card fading in over drifting
// particles, a trail above it): once all of it has stayed the same a while, the kept still
// layers hold all of it, as they do for a renderer that only ever saw it at rest, and every
// frame on the way is what a whole redraw shows.
TEST_F(SdlRenderTest, StillLayersGrowOverTheRestOfAPanelThatComesToRestLater) {
  Reference ref(art);
  ASSERT_NE(ref.sdl, nullptr);
  Reference late(art, true);
  ASSERT_NE(late.sdl, nullptr);
  renderer->set_target(surface);
  box(&root, Color(0.25f, 0.3f, 0.5f), {0, 0}, {0, 0})->rect().stretch();
  std::vector<Object*> low, high;
  for (int i = 0; i < 12; ++i)
    low.push_back(box(&root, Color(1, 0.9f, 0.3f, 0.8f),
                      {-800.f + 130.f * static_cast<float>(i), -300}, {14, 14}));
  Object* dim = box(&root, Color(0, 0, 0, 0.05f), {0, 0}, {0, 0});
  dim->rect().stretch();
  Object* plate = box(&root, Color(0.8f, 0.8f, 0.9f, 0.05f), {0, 0}, {1400, 800});
  for (int i = 0; i < 6; ++i)
    box(plate, Color(1, 1, 1, 0.5f), {-500.f + 200.f * static_cast<float>(i), 0}, {150, 300});
  for (int i = 0; i < 4; ++i)
    high.push_back(
        box(&root, Color(1, 1, 1, 0.8f), {-450.f + 300.f * static_cast<float>(i), 100}, {10, 10}));
  std::mt19937 rng(5);
  auto step = [&](int n) {
    return static_cast<float>(static_cast<int>(rng() % static_cast<unsigned>(2 * n + 1)) - n);
  };
  const int fade = 30, frames = 80;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame < fade) {  // the dim and the plate fade in; the pictures stand still all along
      const float a = 0.05f + 0.4f * static_cast<float>(frame) / fade;
      dim->get<Image>()->color.a = a;
      plate->get<Image>()->color.a = a;
    }
    for (Object* m : low)
      m->rect().anchored_position = m->rect().anchored_position + Vec2(step(3), step(3));
    for (Object* m : high)
      m->rect().anchored_position = m->rect().anchored_position + Vec2(step(4), step(2));
    draw();
    ref.renderer->draw_tree(root);
    // One that sees the panel only once it is at rest.
    if (frame >= fade) late.renderer->draw_tree(root);
    // The kept layers are composed as one: within a few steps of the layers blended one by one.
    int worst = 0;
    for (int y = 0; y < kH; ++y) {
      const auto* a = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
      const auto* b = static_cast<const Uint8*>(ref.surface->pixels) + y * ref.surface->pitch;
      for (int x = 0; x < kW * 4; ++x) worst = std::max(worst, std::abs(a[x] - b[x]));
    }
    ASSERT_LE(worst, 4) << "frame " << frame;
    if (frame >= frames - 10) {
      EXPECT_GT(renderer->stats().cached, 0) << "frame " << frame;
      EXPECT_EQ(renderer->stats().drawn, late.renderer->stats().drawn) << "frame " << frame;
    }
  }
}

TEST_F(SdlRenderTest, WhatAnOpaqueCoverHidesIsNotDrawn) {
  box(&root, Color(1, 0, 0), {0, 0}, {0, 0})->rect().stretch();
  box(&root, Color(0, 1, 0), {100, 0}, {300, 300});
  box(&root, Color(0, 0, 1), {0, 0}, {0, 0})->rect().stretch();  // covers both
  box(&root, Color(1, 1, 0, 0.5f), {-300, 0}, {200, 200});
  draw();
  EXPECT_EQ(renderer->stats().drawn, 2);
  EXPECT_TRUE(near(at(960 + 100, 540), {0, 0, 255, 255}));
  EXPECT_TRUE(near(at(960 - 300, 540), {128, 128, 127, 255}));
}

// A swinging card whose art is opaque inside its rounded corners: every frame of the swing, with
// movers passing under it and its edges, and a mover beneath it once it is still, matches a
// whole redraw.
TEST_F(SdlRenderTest, ASwingingOpaqueCardOverMoversDrawsAsAWholeRedraw) {
  std::ofstream(art / "round_card.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='190'><defs><linearGradient id='g' "
         "x1='0' y1='0' x2='0' y2='1'><stop offset='0' stop-color='#1a2a5e'/><stop offset='1' "
         "stop-color='#f0c080'/></linearGradient></defs><rect x='3' y='3' width='294' height='184' "
         "rx='24' fill='url(#g)' stroke='#f2c25a' stroke-width='4'/></svg>";
  Reference ref(art);
  ASSERT_NE(ref.sdl, nullptr);
  SDL_Surface* whole_surface = ref.surface;
  {
    sdl::Renderer& whole = *ref.renderer;
    Object* back = box(&root, Color(0.25f, 0.3f, 0.5f), {0, 0}, {0, 0});
    back->rect().stretch();
    std::vector<Object*> movers;
    for (int i = 0; i < 30; ++i)
      movers.push_back(box(
          &root, Color(1, 0.9f, 0.3f, i % 2 ? 0.7f : 1.f),
          {-500.f + 35.f * static_cast<float>(i), -250.f + 17.f * static_cast<float>(i)}, {16, 16}));
    // Hung from a pivot above it, as the menu's profile card hangs.
    Object* hanger = root.add_child("hanger");
    hanger->rect().anchored_position = {0, 300};
    hanger->rect().set_size(10, 10);
    Object* card = box(hanger, Color(1, 1, 1), {0, -330}, {600, 380});
    card->get<Image>()->sprite = "round_card";
    box(card, Color(1, 0, 0, 0.6f), {0, 0}, {200, 60});  // a plate on it, as a label
    std::mt19937 rng(3);
    auto wobble = [&] { return static_cast<float>(static_cast<int>(rng() % 9) - 4); };
    // Through a swing, then tiny turns (its rounded corners all but upright) over a background
    // that changes colour, large turns and a half turn.
    std::vector<float> angles;
    for (int frame = 0; frame < 40; ++frame)
      angles.push_back(5.f * std::sin(static_cast<float>(frame) * 0.3f));
    for (float a : {0.05f, -0.1f, 0.3f, -0.7f, 12.f, -40.f, 179.8f, 90.f, 2.f}) angles.push_back(a);
    for (size_t frame = 0; frame < angles.size(); ++frame) {
      hanger->rect().rotation = angles[frame];
      back->get<Image>()->color.g = frame < 40 ? 0.3f : 0.1f * static_cast<float>(frame % 10);
      for (Object* m : movers)
        m->rect().anchored_position = m->rect().anchored_position + Vec2(wobble(), wobble());
      renderer->draw_tree(root);
      whole.draw_tree(root);
      const Apart d = apart(surface, whole_surface, 4);
      ASSERT_LE(d.worst, 4) << "frame " << frame;
    }
    // The card still; a mover beneath it, off its plate, moves.
    Object* hidden = box(&root, Color(0, 1, 0), {0, 40}, {20, 20});
    hidden->set_sibling_index(hanger->sibling_index());  // beneath the card
    for (int i = 0; i < 3; ++i) renderer->draw_tree(root);
    hidden->rect().anchored_position = {10, 30};
    renderer->draw_tree(root);
    whole.draw_tree(root);
    EXPECT_LE(apart(surface, whole_surface).worst, 4);
  }
}
