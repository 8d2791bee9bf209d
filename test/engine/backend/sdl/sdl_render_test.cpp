// The renderer drawing a scene tree into a software surface, all its steps together: colours,
// rotation, scale, group alpha, fill, cover art, scroll-view clipping, particles, the wipe,
// and a tree followed through every kind of change.
#include "test/engine/backend/sdl/render_fixture.h"

// A picture turned a quarter or a half turn turns its texture with it (the question cards turn
// their arrows so they come from the side a feature leaves free).
TEST_F(SdlRenderTest, TexturedImagesTurnWithTheirRect) {
  std::ofstream(art / "two_tone.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='5' "
         "fill='#ff0000'/><rect y='5' width='10' height='5' fill='#00ff00'/></svg>";
  struct Case {
    float rotation;
    Vec2 red, green;  // canvas offsets from the image's centre where each half lands
  };
  for (const Case& c : {Case{0, {0, 50}, {0, -50}}, Case{90, {-50, 0}, {50, 0}},
                        Case{-90, {50, 0}, {-50, 0}}, Case{180, {0, -50}, {0, 50}}}) {
    Object scene{"scene"};
    Object* o = box(&scene, Color(1, 1, 1), {0, 0}, {200, 200});
    o->get<Image>()->sprite = "two_tone";
    o->rect().rotation = c.rotation;
    renderer->draw_tree(scene);
    renderer->draw_tree(scene);
    EXPECT_TRUE(near(at(960 + c.red.x, 540 + c.red.y), {255, 0, 0, 255})) << "rotation " << c.rotation;
    EXPECT_TRUE(near(at(960 + c.green.x, 540 + c.green.y), {0, 255, 0, 255})) << "rotation " << c.rotation;
  }
}

// A cover image shows the part of its art about its focus, zoomed as asked, and a picture
// turned over (the test list's hand) shows its art mirrored.
TEST_F(SdlRenderTest, CoverShowsThePartAboutItsFocusAndTurnedOverArtIsMirrored) {
  std::ofstream(art / "quarters.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
         "<rect width='5' height='5' fill='#ff0000'/><rect x='5' width='5' height='5' fill='#00ff00'/>"
         "<rect y='5' width='5' height='5' fill='#0000ff'/><rect x='5' y='5' width='5' height='5' "
         "fill='#ffffff'/></svg>";
  const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
      kWhite{255, 255, 255, 255};
  struct Case {
    Vec2 size, focus;
    float zoom, turn;
    Rgba left, right;  // at a quarter of the rect's width from either side, on its middle line
  };
  for (const Case& c : {Case{{400, 100}, {0.5f, 0.1f}, 1, 1, kRed, kGreen},
                        Case{{400, 100}, {0.5f, 0.9f}, 1, 1, kBlue, kWhite},
                        Case{{200, 200}, {0.25f, 0.25f}, 2, 1, kRed, kRed},
                        Case{{200, 200}, {0.9f, 0.9f}, 2, 1, kWhite, kWhite},
                        Case{{200, 200}, {0.5f, 0.1f}, 2, 1, kRed, kGreen},
                        Case{{400, 100}, {0.5f, 0.1f}, 1, -1, kGreen, kRed}}) {
    Object scene{"scene"};
    Object* o = box(&scene, Color(1, 1, 1), {0, 0}, c.size);
    Image* img = o->get<Image>();
    img->sprite = "quarters";
    img->cover = true;
    img->cover_focus = c.focus;
    img->cover_zoom = c.zoom;
    o->rect().scale = {c.turn, 1, 1};
    renderer->draw_tree(scene);
    // Turned over too, it is blended straight into the target, not through SDL's mesh.
    EXPECT_EQ(renderer->stats().direct, renderer->stats().drawn) << "turn " << c.turn;
    renderer->draw_tree(scene);
    const int dx = static_cast<int>(c.size.x / 4);
    EXPECT_TRUE(near(at(960 - dx, 540), c.left)) << c.size.x << " " << c.focus.y << " zoom " << c.zoom;
    EXPECT_TRUE(near(at(960 + dx, 540), c.right)) << c.size.x << " " << c.focus.y << " zoom " << c.zoom;
  }
}

TEST_F(SdlRenderTest, ImagesDrawWithColourRotationScaleAlphaAndFill) {
  Object* bg = box(&root, Color(0, 0, 1), {0, 0}, {0, 0});
  bg->rect().stretch();
  box(&root, Color(1, 0, 0), {-600, 300}, {200, 200});                 // plain
  Object* diamond = box(&root, Color(0, 1, 0), {0, 300}, {200, 200});  // rotated 45 degrees
  diamond->rect().rotation = 45;
  Object* big = box(&root, Color(1, 1, 0), {600, 300}, {100, 100});  // scaled to 200 x 200
  big->rect().scale = {2, 2, 1};
  Object* group = root.add_child("group");
  group->rect().stretch();
  group->add<CanvasGroup>()->alpha = 0.5f;
  Object* inner = group->add_child("inner");
  inner->rect().stretch();
  inner->add<CanvasGroup>()->alpha = 0.5f;  // multiplies down: 0.25
  box(inner, Color(1, 1, 1), {-600, -300}, {200, 200});
  Object* bar = box(&root, Color(1, 1, 1), {0, -300}, {400, 100});
  bar->get<Image>()->fill = 0.25f;
  Object* hidden = box(&root, Color(1, 1, 1), {600, -300}, {200, 200});
  hidden->set_active(false);
  draw();

  const float cx = 960, cy = 540;
  EXPECT_TRUE(near(at(cx - 600, cy + 300), {255, 0, 0, 255}));
  // Inside the diamond but outside the unrotated square, and the other way round.
  EXPECT_TRUE(near(at(cx, cy + 300 + 130), {0, 255, 0, 255}));
  EXPECT_TRUE(near(at(cx + 90, cy + 300 + 90), {0, 0, 255, 255}));
  // Scale 2 doubles the 100-unit square.
  EXPECT_TRUE(near(at(cx + 600 + 90, cy + 300 - 90), {255, 255, 0, 255}));
  EXPECT_TRUE(near(at(cx + 600 + 110, cy + 300), {0, 0, 255, 255}));
  // White at a quarter alpha over blue.
  EXPECT_TRUE(near(at(cx - 600, cy - 300), {64, 64, 255, 255}, 8));
  // A quarter of the bar's width from the left is shown.
  EXPECT_TRUE(near(at(cx - 200 + 50, cy - 300), {255, 255, 255, 255}));
  EXPECT_TRUE(near(at(cx - 200 + 150, cy - 300), {0, 0, 255, 255}));
  // Inactive objects are not drawn.
  EXPECT_TRUE(near(at(cx + 600, cy - 300), {0, 0, 255, 255}));
  EXPECT_EQ(renderer->stats().images, 6);
}

TEST_F(SdlRenderTest, ScrollViewClipsItsChildrenToItsRect) {
  Object* view = box(&root, Color(0, 0, 0), {0, 0}, {400, 200});
  view->add<ScrollView>();
  Object* content = box(view, Color(1, 1, 1), {0, 0}, {800, 800});
  box(content, Color(1, 0, 0), {0, 150}, {100, 100});  // a grandchild, outside the view
  box(&root, Color(0, 1, 0), {0, 300}, {100, 100});    // a sibling after the view: not clipped
  draw();

  EXPECT_TRUE(near(at(960, 540), {255, 255, 255, 255}));    // content inside the view
  EXPECT_TRUE(near(at(960 + 300, 540), {0, 0, 0, 0}));      // content beyond the view's side
  EXPECT_TRUE(near(at(960, 540 + 150), {0, 0, 0, 0}));      // the grandchild is clipped too
  EXPECT_TRUE(near(at(960, 540 + 300), {0, 255, 0, 255}));  // the clip ends with the view
}

TEST_F(SdlRenderTest, ParticlesDrawAsTintedDotsAndSprites) {
  Object* emitter = root.add_child("emitter");
  emitter->rect().anchored_position = {-300, 0};
  auto* dots = emitter->add<ParticleSystem>();
  dots->speed = 0;
  dots->start_size = 200;
  dots->start_color = Color(0, 1, 0, 1);
  dots->emit(1);
  Object* other = root.add_child("emitter2");
  other->rect().anchored_position = {300, 0};
  auto* sprites = other->add<ParticleSystem>();
  sprites->speed = 0;
  sprites->start_size = 200;
  sprites->sprite = "red_dot";
  sprites->emit(1);
  draw();
  EXPECT_TRUE(near(at(960 - 300, 540), {0, 255, 0, 255}, 12));   // the dot's opaque middle
  EXPECT_TRUE(near(at(960 - 300 + 98, 540), {0, 0, 0, 0}, 12));  // its soft rim fades out
  EXPECT_TRUE(near(at(960 + 300 + 90, 540 + 90), {255, 0, 0, 255}));
  EXPECT_EQ(renderer->stats().quads, 2);
}

// The renderer lists the tree's drawing order and components once per tree version: every
// change to the tree shows in the next frame as a renderer that never drew it before shows it,
// whether it moves the version (a component added, an object shown, hidden, moved or reordered,
// another tree drawn) or not (an enabled flag, a group's alpha, a colour).
TEST_F(SdlRenderTest, TheDrawnTreeFollowsEveryChangeToIt) {
  Reference ref(art);
  ASSERT_NE(ref.sdl, nullptr);
  box(&root, Color(0.2f, 0.25f, 0.4f), {0, 0}, {0, 0})->rect().stretch();
  Object* a = box(&root, Color(1, 0, 0), {-500, 0}, {200, 200});
  Object* b = box(&root, Color(0, 1, 0, 0.7f), {-420, 60}, {200, 200});
  Object* holder = root.add_child("holder");  // no component of its own yet
  holder->rect().anchored_position = {300, 0};
  holder->rect().set_size(500, 400);
  Object* inner = box(holder, Color(0, 0, 1), {150, 120}, {400, 300});
  Object* bare = root.add_child("bare");
  bare->rect().anchored_position = {-200, -300};
  bare->rect().set_size(150, 150);
  Object* other_root = nullptr;
  Object other{"another root"};
  box(&other, Color(1, 1, 0), {0, 0}, {600, 600});
  CanvasGroup* group = nullptr;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"nothing", [] {}},
      {"an image added to a drawn object", [&] { bare->add<Image>()->color = Color(1, 0.5f, 0); }},
      {"a particle set added",
       [&] {
         auto* ps = bare->add<ParticleSystem>();
         ps->speed = 0, ps->start_size = ps->end_size = 80,
         ps->start_color = ps->end_color = Color(1, 1, 1, 1);
         ps->emit(1);
       }},
      {"a clip added to a parent", [&] { holder->add<ScrollView>(); }},
      {"a group added",
       [&] {
         group = holder->add<CanvasGroup>();
         group->alpha = 0.5f;
       }},
      {"the group's alpha (no new version)", [&] { group->alpha = 0.f; }},
      {"the group's alpha back", [&] { group->alpha = 1.f; }},
      {"the group off (no new version)", [&] { group->enabled = false; }},
      {"an image off (no new version)", [&] { a->get<Image>()->enabled = false; }},
      {"an image on again", [&] { a->get<Image>()->enabled = true; }},
      {"an object hidden", [&] { b->set_active(false); }},
      {"an object shown", [&] { b->set_active(true); }},
      {"order changed", [&] { a->set_sibling_index(3); }},
      {"moved to another parent", [&] { b->set_parent(holder); }},
      {"a child added",
       [&] {
         box(inner, Color(1, 0, 1), {0, 0}, {100, 100});
       }},
      {"another tree drawn", [&] { other_root = &other; }},
      {"this tree again", [&] { other_root = nullptr; }},
      {"a colour (no new version)", [&] { inner->get<Image>()->color = Color(0, 1, 1); }},
  };
  for (const auto& [what, apply] : changes) {
    apply();
    Object& drawn = other_root ? *other_root : root;
    for (int frame = 0; frame < 2; ++frame) {
      renderer->draw_tree(drawn);
      sdl::Renderer fresh(ref.sdl, art);  // one that never saw the tree before
      fresh.set_target(ref.surface);
      fresh.draw_tree(drawn);
      ASSERT_LE(apart(surface, ref.surface).worst, 4) << what << ", frame " << frame;
    }
  }
}

TEST_F(SdlRenderTest, TheScreenWipeCoversEverythingAtItsProgress) {
  box(&root, Color(1, 1, 1), {0, 0}, {0, 0})->rect().stretch();
  Object* holder = root.add_child("wipe");
  auto* wipe = holder->add<ScreenWipe>();
  wipe->color = Color(0, 0, 1);
  box(&root, Color(1, 0, 0), {0, 0}, {300, 300});  // drawn after the wipe's object: still covered
  wipe->prepare_out();
  draw();
  EXPECT_TRUE(near(at(960, 540), {255, 0, 0, 255}));  // progress 0: nothing covered
  wipe->prepare_in();                                 // progress 1: all covered
  draw();
  EXPECT_TRUE(near(at(960, 540), {0, 0, 255, 255}));
  EXPECT_TRUE(near(at(10, 10), {0, 0, 255, 255}));
  // Half way through the circle: the corners are covered, the centre is clear.
  wipe->start_in();
  wipe->advance(wipe->in_duration / 2);
  ASSERT_GT(wipe->progress(), 0.2f);
  ASSERT_LT(wipe->progress(), 0.8f);
  draw();
  EXPECT_TRUE(near(at(960, 540), {255, 0, 0, 255}));
  EXPECT_TRUE(near(at(5, 5), {0, 0, 255, 255}));
  EXPECT_TRUE(near(at(1915, 1075), {0, 0, 255, 255}));
  // Its soft edge is shaded straight into the target, as SDL's own drawing of it shades it
  // (across each cell rather than its two triangles).
  EXPECT_GT(renderer->stats().direct, 50);
  SDL_Surface* by_sdl = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl_own = SDL_CreateSoftwareRenderer(by_sdl);
  ASSERT_NE(sdl_own, nullptr);
  {
    sdl::Renderer plain(sdl_own, art);
    plain.draw_tree(root);
    const Apart d = apart(surface, by_sdl);
    EXPECT_LT(d.mean(), 1.0);
    EXPECT_LE(d.worst, 16);
  }
  SDL_DestroyRenderer(sdl_own);
  SDL_FreeSurface(by_sdl);
}
