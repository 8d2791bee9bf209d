// Labels: rich-text runs, underlines, inline sprites, their ink kept and made again, labels
// hidden under covers, and one-colour labels drawn from coverage.
#include "test/engine/backend/sdl/render_fixture.h"

TEST_F(SdlLabelTest, RichTextDrawsColouredRunsInsideTheRect) {
  label->set_text("Plain <color=#FF0000>red</color> <b>bold</b>");
  draw();
  EXPECT_GT(count({0, 0, 0, 255}), 200);
  EXPECT_GT(count({255, 0, 0, 255}), 100);
  // Nothing is drawn outside the label's rect (a top-left label of one line).
  EXPECT_TRUE(near(at(960, 540 - 150), {255, 255, 255, 255}));
  EXPECT_EQ(renderer->stats().labels, 1);
}

// A coloured run is followed by the next one where the line goes on: the drawing adds no gap
// after "</color>". The line ends where the same text in one run ends, give or take less than
// a space (the runs are hinted one by one).
TEST_F(SdlLabelTest, RunsAfterAColouredRunFollowWithoutAGap) {
  auto cc = ui::canvas_corners(*label_obj);
  const Vec2 a = ui::canvas_to_screen(cc[1]), b = ui::canvas_to_screen(cc[3]);
  const float ps = (b.x - a.x) / 1200;
  auto right_edge = [&] {
    int edge = -1;
    for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
      for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x)
        if (pixel(surface, x, y).r < 128) edge = std::max(edge, x);
    return edge;
  };
  for (float size : {18.f, 25.f, 33.f, 50.f}) {
    label->set_font_size(size);
    label->set_text("Wir brauchen Internetzugang, um Werbung");
    draw();
    const int plain = right_edge();
    label->set_text("<color=#000000>Wir brauchen Internetzugang</color>, um <color=#000000>Werbung</color>");
    draw();
    EXPECT_NEAR(right_edge(), plain, 0.3f * size * ps) << size;
  }
}

// The caret of a field stands where the glyphs are drawn: after the last letter of a long name
// shrunk to fit, and before a letter in the middle, at window sizes whose pixel sizes round
// the label's size down.
TEST_F(SdlLabelTest, CaretPlacesStandWhereTheGlyphsAreDrawn) {
  const std::string name = "Anna Maria de la Cruz";
  label->set_text(name);
  label->set_auto_size(true);
  label->set_max_font_size(60);
  label->set_wrap(false);
  for (Vec2 win : {Vec2{1280, 720}, Vec2{1366, 768}, Vec2{800, 600}}) {
    ui::set_screen_size(win.x, win.y);
    label_obj->rect().set_size(500, 100);
    draw();
    auto cc = ui::canvas_corners(*label_obj);
    const Vec2 a = ui::canvas_to_screen(cc[1]), b = ui::canvas_to_screen(cc[3]);
    const float ps = (b.x - a.x) / 500;
    // The ink's right edge before a column, over the label's rows.
    auto ink_right_of = [&](int upto) {
      int edge = -1;
      for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
        for (int x = static_cast<int>(a.x); x < upto; ++x)
          if (pixel(surface, x, y).r < 160) edge = std::max(edge, x);
      return edge;
    };
    const auto places = caret_places(*label);
    ASSERT_EQ(places.size(), name.size() + 1);
    auto caret_px = [&](size_t k) { return a.x + places[k].x * ps; };
    const float tolerance = 0.1f * label->layout().font_size * ps;  // well under a letter
    EXPECT_NEAR(caret_px(name.size()), ink_right_of(static_cast<int>(b.x)) + 1, tolerance) << win.x;
    // In the middle: the ink of "Maria" ends where the caret before the space after it stands.
    EXPECT_NEAR(caret_px(10), ink_right_of(static_cast<int>(caret_px(11))) + 1, tolerance) << win.x;
  }
}

TEST_F(SdlLabelTest, UnderlineAndBoldAddInk) {
  label->set_text("Reading");
  draw();
  int plain = count({0, 0, 0, 255});
  label->set_text("<u>Reading</u>");
  draw();
  int underlined = count({0, 0, 0, 255});
  label->set_text("<b>Reading</b>");
  draw();
  int bold = count({0, 0, 0, 255});
  EXPECT_GT(underlined, plain + 100);
  EXPECT_GT(bold, plain + 100);
}

TEST_F(SdlLabelTest, InlineSpriteDrawsFromTheLabelsSheet) {
  label->set_sprite_sheet("red");  // <sprite=0> is "red_0", which is missing: a magenta box
  label->set_text("A <sprite=0> B");
  draw();
  EXPECT_EQ(renderer->stats().placeholders, 1);
  EXPECT_GT(count({255, 0, 255, 255}, 10), 200);
}

TEST_F(SdlLabelTest, AnUnchangedLabelIsNotRenderedAgain) {
  label->set_text("Cached");
  draw();
  EXPECT_EQ(renderer->stats().label_renders, 1);
  draw();
  EXPECT_EQ(renderer->stats().label_renders, 0);
  // Group alpha is applied when drawing, not baked into the texture.
  label_obj->add<CanvasGroup>()->alpha = 0.5f;
  draw();
  EXPECT_EQ(renderer->stats().label_renders, 0);
  label->set_text("Changed");
  draw();
  EXPECT_EQ(renderer->stats().label_renders, 1);
  // A new canvas scale renders at the new pixel size.
  ui::set_screen_size(kW / 2, kH / 2);
  draw();
  EXPECT_EQ(renderer->stats().label_renders, 1);
}

TEST_F(SdlLabelTest, AParagraphIsDrawnInOneSizeAtEveryWindowSize) {
  // Group result sentences whose runs came out wider when drawn than when laid out.
  label->set_text(
      "Deine Apollolinie beginnt nahe deinem Handgelenk: Deine Talente haben sich früh gezeigt und "
      "können dir dauerhaften Erfolg bringen. Sie neigt sich zu deinem Mittelfinger: Du setzt deine "
      "Kreativität für ernsthafte, praktische Aufgaben ein. Dein Zeigefinger neigt sich zu deinem "
      "Mittelfinger: Du magst Sicherheit und hältst vielleicht an der Vergangenheit fest.");
  struct Case {
    float font, width;
  } cases[] = {{30, 560}, {34, 1060}, {28, 900}};
  const Vec2 windows[] = {{800, 600},   {1024, 768}, {1280, 720},
                          {2560, 1080}, {720, 1280}, {1366, 768}};
  for (const Case& c : cases)
    for (Vec2 win : windows) {
      label->set_font_size(c.font);
      label_obj->rect().set_size(c.width, 1000);
      ui::set_screen_size(win.x, win.y);
      draw();
      EXPECT_EQ(renderer->stats().runs_shrunk, 0)
          << c.font << " in " << c.width << " at " << win.x << "x" << win.y;
    }
}

// A one-colour label is kept as coverage and blended from it exactly as from the ARGB
// pixels it stands for; drawn by SDL (no target of ours) it falls back to those pixels.
TEST_F(SdlLabelTest, AOneColourLabelDrawnFromCoverageMatchesItsArgbPixels) {
  constexpr int kCw = 37, kCh = 5;
  std::vector<Uint8> cov(kCw * kCh);
  for (size_t i = 0; i < cov.size(); ++i) cov[i] = static_cast<Uint8>(i * 7 % 256);
  const SDL_Color ink{200, 60, 30, 255};
  SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, kCw, kCh, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < kCh; ++y)
    for (int x = 0; x < kCw; ++x)
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(argb->pixels) + y * argb->pitch)[x] =
          (static_cast<Uint32>(cov[static_cast<size_t>(y * kCw + x)]) << 24) | 0xC83C1Eu;
  SDL_Texture* tex = sdl::make_texture(sdl, argb);
  ASSERT_NE(tex, nullptr);
  const sdl::Pixels px = sdl::pixels_of(tex);
  SDL_Surface* other = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  const SDL_Rect all{0, 0, kW, kH}, src{2, 1, 33, 4};
  for (SDL_Color mod :
       {SDL_Color{255, 255, 255, 255}, SDL_Color{255, 255, 255, 128}, SDL_Color{90, 200, 255, 70}}) {
    for (SDL_Surface* s : {surface, other})
      SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 40, 120, 220));
    ASSERT_TRUE(sdl::blend_coverage(surface, all, cov.data(), kCw, kCh, kCw, src, {5, 3}, ink, mod));
    ASSERT_TRUE(sdl::blend_copy(other, all, px, src, {5, 3}, mod, true));
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 45; ++x) {
        Rgba a = pixel(surface, x, y), b = pixel(other, x, y);
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b)
            << x << "," << y << " mod alpha " << int(mod.a);
      }
  }
  SDL_DestroyTexture(tex);
  SDL_FreeSurface(argb);

  // A label in the renderer, at a few alphas: from coverage into the target, and by SDL.
  label->set_text("Coverage <u>only</u>");
  label->set_color(Color(0.8f, 0.2f, 0.1f, 0.9f));
  SDL_Renderer* sdl_own = SDL_CreateSoftwareRenderer(other);
  ASSERT_NE(sdl_own, nullptr);
  {
    sdl::Renderer plain(sdl_own, art);
    auto* group = label_obj->add<CanvasGroup>();
    for (float alpha : {1.f, 0.6f, 0.25f}) {
      group->alpha = alpha;
      renderer->draw_tree(root);
      plain.draw_tree(root);
      EXPECT_GE(renderer->stats().direct, 1);
      EXPECT_LE(apart(surface, other).worst, 3) << "alpha " << alpha;
      if (alpha == 1.f) EXPECT_GT(count({209, 71, 49}, 30), 100);
    }
    // One byte a pixel; SDL's drawing made the ARGB texture as well.
    EXPECT_GT(renderer->label_bytes(), 0u);
    EXPECT_EQ(plain.label_bytes(), renderer->label_bytes() * 5);
    // Two colours stay ARGB.
    label->set_text("Two <color=#00FF00>colours</color>");
    label->set_color(Color(0.8f, 0.2f, 0.1f));
    group->alpha = 1;
    renderer->draw_tree(root);
    EXPECT_EQ(renderer->stats().label_renders, 1);
    EXPECT_EQ(renderer->label_bytes() % 4, 0u);
    EXPECT_GT(count({0, 255, 0}, 60), 50);
  }
  SDL_DestroyRenderer(sdl_own);
  SDL_FreeSurface(other);
}
