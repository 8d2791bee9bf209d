// The kernels that draw straight into a software target (blend.h), against SDL's own blending
// and filtering.
#include "test/engine/backend/sdl/render_fixture.h"

namespace {
// The src rectangle of the pixels filtered to w x h by bilinear filtering as defined pixel by
// pixel: the two texels either side of each pixel's centre across, in each of the two rows
// either side down, in 1/256 steps, each channel rounded down.
std::vector<Uint32> filtered(const sdl::Pixels& px, const SDL_Rect& src, int w, int h) {
  auto texel = [&](int x, int y) {
    return static_cast<const Uint32*>(px.px)[(src.y + y) * (px.pitch / 4) + src.x + x];
  };
  auto mix = [](Uint32 a, Uint32 b, Uint32 w) {
    Uint32 out = 0;
    for (int i = 0; i < 32; i += 8)
      out |= ((((a >> i) & 0xFF) * (256 - w) + ((b >> i) & 0xFF) * w) >> 8) << i;
    return out;
  };
  auto taps = [](int d, int n, int size, int& i0, int& i1) {
    const float t = (static_cast<float>(d) + 0.5f) * static_cast<float>(size) / static_cast<float>(n) - 0.5f;
    const int i = static_cast<int>(std::floor(t));
    i0 = std::clamp(i, 0, size - 1), i1 = std::clamp(i + 1, 0, size - 1);
    return static_cast<Uint32>((t - static_cast<float>(i)) * 256.f);
  };
  std::vector<Uint32> out(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int x0, x1, y0, y1;
      const Uint32 wx = taps(x, w, src.w, x0, x1), wy = taps(y, h, src.h, y0, y1);
      out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = mix(
          mix(texel(x0, y0), texel(x1, y0), wx), mix(texel(x0, y1), texel(x1, y1), wx), wy);
    }
  return out;
}
}  // namespace

// A small copy drawn at another size than its raster (a particle) is drawn from the raster
// filtered to that size once; blended 1:1 from those pixels it is what filtering it into the
// target each time draws, to the bit, inside any clip.
TEST_F(SdlRenderTest, PixelsFilteredToTheirDrawnSizeBlendAsAScaledCopyDoes) {
  SDL_Surface* from = SDL_CreateRGBSurfaceWithFormat(0, 23, 17, 32, SDL_PIXELFORMAT_ARGB8888);
  std::mt19937 rng(5);
  for (int y = 0; y < from->h; ++y)
    for (int x = 0; x < from->w; ++x) {
      const Uint32 a = y % 4 == 0 ? 255 : x % 5 == 0 ? 0 : rng() & 0xFF;
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(from->pixels) +
                                y * from->pitch)[x] = (a << 24) | (rng() & 0xFFFFFF);
    }
  SDL_Surface* scaled_into = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* copied_into = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  struct Case {
    SDL_Rect src, at, clip;
    SDL_Color mod;
  } cases[] = {
      {{0, 0, 23, 17}, {5, 7, 9, 6}, {0, 0, 64, 64}, {255, 255, 255, 255}},    // smaller
      {{0, 0, 23, 17}, {3, 2, 41, 37}, {0, 0, 64, 64}, {200, 120, 255, 180}},  // larger, tinted
      {{4, 3, 11, 9}, {10, 12, 13, 13}, {14, 15, 7, 5}, {255, 255, 255, 90}},  // part, clipped
      {{0, 0, 23, 17}, {-5, 50, 30, 21}, {0, 0, 64, 64}, {90, 255, 40, 255}},  // off the edges
      {{2, 2, 1, 1}, {20, 20, 4, 3}, {0, 0, 64, 64}, {255, 255, 255, 255}},    // one texel
  };
  const sdl::Pixels px = sdl::pixels_of(from);
  for (const Case& c : cases) {
    for (SDL_Surface* s : {scaled_into, copied_into})
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
          reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
              0xFF000000u | static_cast<Uint32>(x * 4) << 16 | static_cast<Uint32>(y * 4) << 8 | 0x40u;
    ASSERT_TRUE(sdl::blend_scaled(scaled_into, c.clip, px, c.src, c.at, c.mod));
    std::vector<Uint32> made(static_cast<size_t>(c.at.w) * static_cast<size_t>(c.at.h));
    ASSERT_TRUE(sdl::scale_pixels(px, c.src, c.at.w, c.at.h, made.data()));
    const sdl::Pixels kept{made.data(), c.at.w * 4, c.at.w, c.at.h};
    ASSERT_TRUE(sdl::blend_copy(copied_into, c.clip, kept, {0, 0, c.at.w, c.at.h}, {c.at.x, c.at.y},
                                c.mod, true));
    for (int y = 0; y < 64; ++y)
      ASSERT_EQ(std::memcmp(static_cast<const Uint8*>(scaled_into->pixels) + y * scaled_into->pitch,
                            static_cast<const Uint8*>(copied_into->pixels) + y * copied_into->pitch,
                            64 * 4),
                0)
          << "row " << y << " of the case drawn at " << c.at.x << "," << c.at.y << " " << c.at.w
          << "x" << c.at.h;
  }
  EXPECT_FALSE(sdl::scale_pixels(px, {20, 0, 10, 10}, 4, 4, std::vector<Uint32>(16).data()));  // outside

  // Each pixel is bilinear filtering as defined pixel by pixel (filtered()).
  const struct {
    SDL_Rect src;
    int w, h;
  } sizes[] = {{{0, 0, 23, 17}, 46, 34},   // twice as large: each source row serves two
               {{0, 0, 23, 17}, 61, 50},   // an uneven enlargement
               {{0, 0, 23, 17}, 7, 5},     // smaller: rows skipped
               {{3, 2, 9, 1}, 20, 9},      // one source row
               {{0, 0, 23, 17}, 23, 17}};  // the same size
  for (const auto& c : sizes) {
    std::vector<Uint32> made(static_cast<size_t>(c.w) * static_cast<size_t>(c.h));
    ASSERT_TRUE(sdl::scale_pixels(px, c.src, c.w, c.h, made.data()));
    const std::vector<Uint32> want = filtered(px, c.src, c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(made[static_cast<size_t>(y * c.w + x)], want[static_cast<size_t>(y * c.w + x)])
            << x << "," << y << " of " << c.w << "x" << c.h;
  }
  SDL_FreeSurface(from);
  SDL_FreeSurface(scaled_into);
  SDL_FreeSurface(copied_into);
}

// A copy drawn scaled straight into the target (a backdrop enlarged onto a larger screen, drawn
// piece by piece where things move over it) is the picture filtered pixel by pixel to its drawn
// size and blended 1:1, to the bit: at uneven sizes, offsets and clip edges, off the target's
// edges, from the picture's last rows and columns, tinted or faded, and drawn again after other
// sizes were drawn.
TEST_F(SdlRenderTest, AScaledCopyIsThePictureFilteredPixelByPixelInsideAnyClip) {
  // Detail in every texel; opaque above row 200 (a backdrop), below it every alpha. Rows
  // packed, so that a read past the picture's last texel leaves its memory.
  constexpr int kPw = 241, kPh = 221, kTw = 200, kTh = 120;
  std::vector<Uint32> picture(static_cast<size_t>(kPw) * kPh);
  std::mt19937 rng(11);
  for (int y = 0; y < kPh; ++y)
    for (int x = 0; x < kPw; ++x)
      picture[static_cast<size_t>(y * kPw + x)] = (y < 200 ? 0xFF000000u : (rng() & 0xFFu) << 24) |
                                                  (rng() & 0xFFFFFFu);
  const sdl::Pixels px{picture.data(), kPw * 4, kPw, kPh};
  SDL_Surface* scaled_into = SDL_CreateRGBSurfaceWithFormat(0, kTw, kTh, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* copied_into = SDL_CreateRGBSurfaceWithFormat(0, kTw, kTh, 32, SDL_PIXELFORMAT_ARGB8888);
  const SDL_Color white{255, 255, 255, 255};
  const SDL_Rect all{0, 0, kTw, kTh};
  // Drawn sizes of a few dozen pixels and of a few hundred (a screen's, larger than the
  // target here), whose taps are worked out in different ways.
  struct Case {
    SDL_Rect src, at, clip;
    SDL_Color mod;
  } cases[] = {
      {{0, 0, 60, 39}, {7, 5, 80, 52}, {8, 6, 48, 48}, white},          // 4/3, a piece inside
      {{0, 0, 60, 39}, {7, 5, 80, 52}, {7, 5, 1, 52}, white},           // its first column
      {{0, 0, 60, 39}, {7, 5, 80, 52}, {9, 6, 7, 3}, white},            // seven columns
      {{0, 0, 60, 39}, {7, 5, 80, 52}, {9, 6, 6, 10}, white},           // six
      {{0, 0, 60, 39}, {7, 5, 80, 52}, {81, 53, 30, 30}, white},        // its last ones
      {{0, 0, 60, 39}, {7, 5, 80, 52}, {11, 5, 100, 52}, white},        // 76 to its right edge
      {{0, 0, 240, 198}, {-31, -17, 320, 264}, {8, 6, 48, 48}, white},  // large, a piece
      {{0, 0, 240, 198}, {-125, -149, 320, 264}, {160, 90, 100, 100}, white},  // its last ones
      {{20, 0, 200, 198}, {-125, -149, 320, 264}, {3, 0, 76, 50}, white},      // narrower source
      {{10, 3, 48, 32}, {33, 17, 60, 40}, all, white},                         // 5/4, whole
      {{10, 3, 230, 200}, {-90, -142, 288, 260}, all, {200, 150, 255, 170}},   // large, tinted
      {{0, 0, 97, 40}, {-21, -13, 130, 80}, all, white},                       // off the top left
      {{0, 0, 60, 39}, {150, 90, 80, 52}, {151, 91, 100, 100}, white},    // off the bottom right
      {{194, 190, 47, 31}, {20, 20, 63, 41}, all, {200, 150, 255, 170}},  // the last texels
      {{5, 205, 1, 9}, {40, 40, 7, 30}, all, white},                      // one texel wide
      {{0, 0, 241, 221}, {3, 3, 41, 23}, all, {90, 255, 40, 255}},        // smaller
      {{0, 0, 97, 61}, {-5000, 10, 9001, 50}, {0, 0, 150, 55}, white},    // very wide
      {{0, 0, 60, 39}, {7, 5, 80, 52}, {20, 11, 48, 48}, {255, 255, 255, 128}},  // faded
      {{1, 1, 20, 10}, {100, 60, 40, 20}, all, white},                           // twice
  };
  // What the targets hold before each copy: every alpha across, colours changing both ways.
  auto under = [](int x, int y) {
    return static_cast<Uint32>(x * 255 / kTw) << 24 | static_cast<Uint32>(y * 2) << 16 |
           static_cast<Uint32>(x) << 8 | 0x40u;
  };
  int drawn = 0;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
      // The second round backwards: each size again after the others.
      const Case& c = cases[round == 0 ? i : static_cast<int>(std::size(cases)) - 1 - i];
      for (SDL_Surface* s : {scaled_into, copied_into})
        for (int y = 0; y < kTh; ++y)
          for (int x = 0; x < kTw; ++x)
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] = under(x, y);
      ASSERT_TRUE(sdl::blend_scaled(scaled_into, c.clip, px, c.src, c.at, c.mod));
      const std::vector<Uint32> made = filtered(px, c.src, c.at.w, c.at.h);
      const sdl::Pixels kept{made.data(), c.at.w * 4, c.at.w, c.at.h};
      ASSERT_TRUE(sdl::blend_copy(copied_into, c.clip, kept, {0, 0, c.at.w, c.at.h},
                                  {c.at.x, c.at.y}, c.mod, true));
      bool changed = false;
      for (int y = 0; y < kTh; ++y) {
        const auto* got = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(scaled_into->pixels) + y * scaled_into->pitch);
        const auto* want = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(copied_into->pixels) + y * copied_into->pitch);
        for (int x = 0; x < kTw; ++x) {
          ASSERT_EQ(got[x], want[x]) << "pixel " << x << "," << y << " of the copy drawn at "
                                     << c.at.x << "," << c.at.y << " " << c.at.w << "x" << c.at.h
                                     << " from " << c.src.w << "x" << c.src.h << ", round " << round;
          changed |= got[x] != under(x, y);
        }
      }
      drawn += changed;
    }
  EXPECT_EQ(drawn, 2 * static_cast<int>(std::size(cases)));  // every case drew something
  SDL_FreeSurface(scaled_into);
  SDL_FreeSurface(copied_into);
}

// Tinted and faded copies, turned copies and translucent fills are drawn straight into the
// target's pixels; they come out as SDL's own blending draws them.
TEST_F(SdlRenderTest, CopiesAndFillsDrawnIntoTheTargetMatchSdlsBlending) {
  // Soft-edged art: every alpha from clear to opaque, over stripes of colour.
  std::ofstream(art / "soft.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><defs><radialGradient id='g'>"
         "<stop offset='0' stop-color='#f0c080'/><stop offset='1' stop-color='#3060f0' stop-opacity='0'/>"
         "</radialGradient></defs><rect width='64' height='64' fill='url(#g)'/></svg>";
  std::ofstream(art / "solid_card.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='4' fill='#80c040'/>"
         "<rect y='4' width='8' height='4' fill='#4080c0'/></svg>";
  for (int i = 0; i < 8; ++i)
    box(&root, Color(0.12f * static_cast<float>(i), 1 - 0.1f * static_cast<float>(i), 0.5f),
        {-840.f + 240.f * static_cast<float>(i), 0}, {240, 1080});
  struct Look {
    const char* sprite;
    Color tint;
  };
  const Look looks[] = {{"soft", Color(1, 1, 1)},
                        {"soft", Color(1, 1, 1, 0.55f)},
                        {"soft", Color(0.9f, 0.7f, 0.3f)},
                        {"soft", Color(0.5f, 0.8f, 1, 0.4f)},
                        {"solid_card", Color(1, 1, 1, 0.6f)},
                        {"solid_card", Color(0.9f, 0.7f, 0.3f)},
                        {"", Color(0.02f, 0.03f, 0.08f, 0.8f)},
                        {"", Color(1, 1, 0, 0.2f)}};
  for (int i = 0; i < 8; ++i) {
    Object* o = box(&root, looks[i].tint,
                    {-700.f + 190.f * static_cast<float>(i), 60.f * static_cast<float>(i % 3) - 60},
                    {301, 251});
    o->get<Image>()->sprite = looks[i].sprite;
  }
  SDL_Surface* by_sdl = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl_own = SDL_CreateSoftwareRenderer(by_sdl);
  ASSERT_NE(sdl_own, nullptr);
  {
    sdl::Renderer plain(sdl_own, art);  // no target given: SDL blends everything
    renderer->draw_tree(root);
    plain.draw_tree(root);
    EXPECT_GE(renderer->stats().direct, 8);
    EXPECT_EQ(plain.stats().direct, 0);
    // SDL rounds plain blended copies its own way, by a step or two.
    EXPECT_LE(apart(surface, by_sdl).worst, 3);

    // Turned: the same picture, edges filtered a little differently.
    for (auto& c : root.children())
      if (c->get<Image>() && !c->get<Image>()->sprite.empty()) c->rect().rotation = 12;
    renderer->draw_tree(root);
    plain.draw_tree(root);
    EXPECT_GE(renderer->stats().direct, 6);
    const Apart d = apart(surface, by_sdl, 48);
    EXPECT_LT(d.mean(), 1.0);
    EXPECT_LT(d.beyond, 1000);  // edge pixels only: six outlines of over a thousand pixels each
  }
  SDL_DestroyRenderer(sdl_own);
  SDL_FreeSurface(by_sdl);
}

// A copy or fill of any width (rows of one to three pixels past a group of four: a particle's)
// gives every pixel SDL's blend of it: the source times the modulation, laid over the target
// with its alpha, each step rounded down; a copy that does not blend replaces the target.
TEST_F(SdlRenderTest, EveryPixelOfARowOfAnyWidthIsBlendedAsSdlBlendsIt) {
  constexpr int kN = 11;
  SDL_Surface* from = SDL_CreateRGBSurfaceWithFormat(0, kN, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* src = static_cast<Uint32*>(from->pixels);
  const Uint8 alphas[kN] = {0, 255, 128, 1, 254, 77, 255, 0, 200, 33, 255};
  for (int x = 0; x < kN; ++x)
    src[x] = SDL_MapRGBA(from->format, static_cast<Uint8>(20 * x + 5),
                         static_cast<Uint8>(250 - 13 * x), static_cast<Uint8>(90 + 7 * x), alphas[x]);
  const sdl::Pixels px = sdl::pixels_of(from);
  auto floor255 = [](int v) { return v / 255; };
  auto expected = [&](Uint32 s, Uint32 d, SDL_Color m, bool blend) {
    const int mod[4] = {m.b, m.g, m.r, m.a};
    std::array<int, 4> c{}, out{};
    for (int i = 0; i < 4; ++i) c[i] = floor255(static_cast<int>((s >> (8 * i)) & 0xFF) * mod[i]);
    if (!blend) return c;
    for (int i = 0; i < 3; ++i)
      out[i] = floor255(c[i] * c[3]) + floor255(static_cast<int>((d >> (8 * i)) & 0xFF) * (255 - c[3]));
    out[3] = c[3] + floor255(static_cast<int>(d >> 24) * (255 - c[3]));
    return out;
  };
  const SDL_Color mods[] = {
      {255, 255, 255, 255}, {230, 180, 70, 255}, {255, 255, 255, 140}, {90, 200, 250, 60}};
  for (const bool fill : {false, true})
    for (const bool blend : {true, false})
      for (const SDL_Color m : mods)
        for (int w = 1; w <= kN; ++w) {
          if (fill && !blend) continue;
          SCOPED_TRACE(testing::Message() << "width " << w << (fill ? " fill" : " copy")
                                          << " blend " << blend << " mod " << int(m.r) << ","
                                          << int(m.g) << "," << int(m.b) << "," << int(m.a));
          for (int x = 0; x < kN + 2; ++x)
            reinterpret_cast<Uint32*>(surface->pixels)[x] = 0x80000000u |
                                                            static_cast<Uint32>(x * 0x0A1B2C);
          std::vector<Uint32> before(static_cast<Uint32*>(surface->pixels),
                                     static_cast<Uint32*>(surface->pixels) + kN + 2);
          const SDL_Rect all{0, 0, kW, kH};
          if (fill) ASSERT_TRUE(sdl::blend_fill(surface, all, {1, 0, w, 1}, m));
          else ASSERT_TRUE(sdl::blend_copy(surface, all, px, {0, 0, w, 1}, {1, 0}, m, blend));
          const auto* got = static_cast<const Uint32*>(surface->pixels);
          EXPECT_EQ(got[0], before[0]);  // left of the row
          for (int x = 0; x < w; ++x) {
            const std::array<int, 4> want = expected(fill ? 0xFFFFFFFFu : src[x],
                                                     before[static_cast<size_t>(x) + 1], m, blend);
            for (int i = 0; i < 4; ++i)
              EXPECT_EQ(static_cast<int>((got[x + 1] >> (8 * i)) & 0xFF), want[i])
                  << "pixel " << x << " channel " << i;
          }
          for (int x = w + 1; x < kN + 2; ++x)
            EXPECT_EQ(got[x], before[static_cast<size_t>(x)]);  // past it
        }
  SDL_FreeSurface(from);
}

// A raster drawn at another size than its own (standing in while the right one is made) is
// filtered straight into the target: 1:1 it is the plain copy, scaled up each part keeps its
// colour with a soft seam between, only inside the drawn rectangle and the clip.
TEST_F(SdlRenderTest, AScaledCopyIsFilteredIntoTheTargetInsideItsRectangle) {
  constexpr int kS = 8;
  // Four colours in quarters, in the byte order the SVG rasteriser writes.
  SDL_Surface* abgr = SDL_CreateRGBSurfaceWithFormat(0, kS, kS, 32, SDL_PIXELFORMAT_ABGR8888);
  const SDL_Color quarter[4] = {
      {250, 20, 10, 255}, {10, 240, 20, 255}, {20, 30, 230, 255}, {240, 230, 20, 255}};
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      const SDL_Color c = quarter[(y >= kS / 2) * 2 + (x >= kS / 2)];
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(abgr->pixels) +
                                y * abgr->pitch)[x] = SDL_MapRGBA(abgr->format, c.r, c.g, c.b, c.a);
    }
  SDL_Texture* tex = sdl::make_texture(sdl, abgr);
  ASSERT_NE(tex, nullptr);
  const sdl::Pixels px = sdl::pixels_of(tex);
  SDL_Surface* other = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  const SDL_Rect all{0, 0, kW, kH}, src{0, 0, kS, kS};
  const SDL_Color white{255, 255, 255, 255};
  auto clear = [&] {
    for (SDL_Surface* s : {surface, other})
      SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  };
  auto near_to = [](Rgba p, SDL_Color c, int tol) {
    return std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol;
  };
  clear();
  ASSERT_TRUE(sdl::blend_scaled(surface, all, px, src, {10, 10, kS, kS}, white));
  ASSERT_TRUE(sdl::blend_copy(other, all, px, src, {10, 10}, white, true));
  for (int y = 8; y < 20; ++y)
    for (int x = 8; x < 20; ++x) {
      const Rgba a = pixel(surface, x, y), b = pixel(other, x, y);
      ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << x << "," << y;
    }

  // Eight times larger, and clipped to its left half.
  clear();
  const SDL_Rect at{100, 100, kS * 8, kS * 8}, left{0, 0, 100 + kS * 4, kH};
  ASSERT_TRUE(sdl::blend_scaled(surface, left, px, src, at, white));
  EXPECT_TRUE(near_to(pixel(surface, 110, 110), quarter[0], 0));
  EXPECT_TRUE(near_to(pixel(surface, 110, 150), quarter[2], 0));
  const Rgba seam = pixel(surface, 110, 132);  // between the top and bottom quarters
  EXPECT_FALSE(near_to(seam, quarter[0], 20));
  EXPECT_FALSE(near_to(seam, quarter[2], 20));
  EXPECT_TRUE(near_to(pixel(surface, 99, 110), {0, 0, 0, 255}, 0));  // left of the rectangle
  EXPECT_TRUE(near_to(pixel(surface, 100 + kS * 4 + 2, 110), {0, 0, 0, 255}, 0));  // past the clip
  EXPECT_TRUE(near_to(pixel(surface, 110, 100 + kS * 8), {0, 0, 0, 255}, 0));      // below it

  // Half transparent: half of the picture over the black below.
  clear();
  ASSERT_TRUE(sdl::blend_scaled(surface, all, px, src, at, {255, 255, 255, 128}));
  EXPECT_TRUE(near_to(pixel(surface, 110, 110), {125, 10, 5, 255}, 2));
  SDL_DestroyTexture(tex);
  SDL_FreeSurface(abgr);
  SDL_FreeSurface(other);
}

// A turned, mirrored or sheared copy shows, at every pixel of its parallelogram and its one
// pixel of soft edge, the picture filtered at that pixel's centre with the coverage of its
// distance inside the edges; nothing outside it is touched. Pictures with detail in every
// texel, and with texels that repeat along a row, down a column or across a block (flat art,
// a gradient), which are mixed with less work.
TEST_F(SdlRenderTest, ATurnedCopyShowsThePictureSampledAtEachPixelOfItsParallelogram) {
  constexpr int kTw = 16, kTh = 10;
  using Texel = std::function<SDL_Color(int, int)>;
  const std::pair<const char*, Texel> pictures[] = {
      {"detailed",
       [](int x, int y) {
         return SDL_Color{static_cast<Uint8>(x * 15), static_cast<Uint8>(y * 25),
                          static_cast<Uint8>((x * y * 7) % 256), static_cast<Uint8>(x == 3 ? 120 : 255)};
       }},
      {"repeating", [](int x, int y) {
         if (x < 5)
           return SDL_Color{static_cast<Uint8>(40 + y * 20), 90, static_cast<Uint8>(200 - y * 15), 255};
         if (x < 11) return y < 5 ? SDL_Color{250, 10, 60, 255} : SDL_Color{20, 240, 130, 160};
         return SDL_Color{static_cast<Uint8>(x * 15), 70, 30, static_cast<Uint8>(y < 3 ? 255 : 90)};
       }}};
  for (const auto& [name, texel] : pictures) {
    SCOPED_TRACE(name);
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, kTw, kTh, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < kTh; ++y)
      for (int x = 0; x < kTw; ++x) {
        const SDL_Color t = texel(x, y);
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(pic->pixels) +
                                  y * pic->pitch)[x] = SDL_MapRGBA(pic->format, t.r, t.g, t.b, t.a);
      }
    const sdl::Pixels px = sdl::pixels_of(pic);
    ASSERT_NE(px.px, nullptr);
    struct Case {
      const char* what;
      SDL_FPoint tl, tr, bl;
      SDL_Rect clip;
    };
    auto turned = [](float deg, float cx, float cy, float w, float h) {
      const float r = deg * 3.14159265f / 180, c = std::cos(r), s = std::sin(r);
      auto at = [&](float x, float y) {
        return SDL_FPoint{cx + x * c - y * s, cy + x * s + y * c};
      };
      return std::array<SDL_FPoint, 3>{at(-w / 2, -h / 2), at(w / 2, -h / 2), at(-w / 2, h / 2)};
    };
    std::vector<Case> cases;
    for (float deg : {5.f, -5.f, 0.3f, 12.f, 90.f, 200.f}) {
      auto c = turned(deg, 300.3f, 200.7f, 330, 210);
      cases.push_back({"turned", c[0], c[1], c[2], {0, 0, kW, kH}});
    }
    cases.push_back({"mirrored", {500, 100}, {200, 110}, {505, 300}, {0, 0, kW, kH}});
    cases.push_back({"sheared", {100, 100}, {400, 100}, {160, 260}, {0, 0, kW, kH}});
    cases.push_back({"small", {50.5f, 60.25f}, {58.5f, 61.25f}, {49.5f, 66.25f}, {0, 0, kW, kH}});
    cases.push_back({"clipped",
                     turned(-4, 300, 200, 330, 210)[0],
                     turned(-4, 300, 200, 330, 210)[1],
                     turned(-4, 300, 200, 330, 210)[2],
                     {250, 120, 101, 57}});
    for (const Case& c : cases) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      ASSERT_TRUE(sdl::blend_turned(surface, c.clip, px, {0, 0, kTw, kTh}, c.tl, c.tr, c.bl,
                                    {255, 255, 255, 255}));
      const double ux = c.tr.x - c.tl.x, uy = c.tr.y - c.tl.y, vx = c.bl.x - c.tl.x,
                   vy = c.bl.y - c.tl.y;
      const double det = ux * vy - uy * vx;
      const double per_a = std::hypot(ux, uy) / kTw, per_b = std::hypot(vx, vy) / kTh;
      int worst = 0, shown = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const double dx = x + 0.5 - c.tl.x, dy = y + 0.5 - c.tl.y;
          const double ta = (dx * vy - dy * vx) / det * kTw - 0.5,
                       tb = (ux * dy - uy * dx) / det * kTh - 0.5;
          const double cover_a = std::clamp(std::min(ta + 0.5, kTw - 0.5 - ta) * per_a + 0.5, 0.0, 1.0);
          const double cover_b = std::clamp(std::min(tb + 0.5, kTh - 0.5 - tb) * per_b + 0.5, 0.0, 1.0);
          const bool inside_clip = x >= c.clip.x && x < c.clip.x + c.clip.w && y >= c.clip.y &&
                                   y < c.clip.y + c.clip.h;
          double want[3] = {0, 0, 0};
          if (inside_clip && cover_a > 0 && cover_b > 0) {
            const int ix = static_cast<int>(std::floor(ta)), iy = static_cast<int>(std::floor(tb));
            const double fx = ta - ix, fy = tb - iy;
            double rgba[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
              const int sx = std::clamp(ix + (k & 1), 0, kTw - 1),
                        sy = std::clamp(iy + (k >> 1), 0, kTh - 1);
              const double wgt = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
              Uint8 ch[4];
              SDL_GetRGBA(reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pic->pixels) +
                                                          sy * pic->pitch)[sx],
                          pic->format, &ch[0], &ch[1], &ch[2], &ch[3]);
              for (int i = 0; i < 4; ++i) rgba[i] += wgt * ch[i];
            }
            const double a = rgba[3] * cover_a * cover_b / 255;
            for (int i = 0; i < 3; ++i) want[i] = rgba[i] * a;
          }
          const Rgba got = pixel(surface, x, y);
          const int e = static_cast<int>(std::max(
              {std::fabs(got.r - want[0]), std::fabs(got.g - want[1]), std::fabs(got.b - want[2])}));
          worst = std::max(worst, e);
          shown += got.r + got.g + got.b > 0;
        }
      EXPECT_LE(worst, 4) << c.what;
      EXPECT_GT(shown, c.what == std::string("small") ? 30 : 1000) << c.what;
    }
    SDL_FreeSurface(pic);
  }
}

// A picture of one colour (a plain bar is drawn turned from four by four white pixels) shows
// the same turned whatever its size: the colour everywhere, faded only at its soft edges.
TEST_F(SdlRenderTest, AOneColourPictureDrawsTheSameTurnedAtAnySize) {
  const Uint32 white = 0xFFFFFFFFu;
  const std::vector<Uint32> small(4 * 4, white), large(12 * 9, white);
  struct Case {
    SDL_FPoint tl, tr, bl;
    SDL_Color tint;
  };
  const Case cases[] = {{{300.3f, 100.2f}, {307.9f, 100.9f}, {288.9f, 229.6f}, {226, 176, 74, 255}},
                        {{100.5f, 300.5f}, {400.5f, 290.25f}, {103.f, 380.f}, {255, 255, 255, 255}},
                        {{50.25f, 60.5f}, {53.75f, 61.f}, {49.5f, 64.25f}, {40, 200, 90, 150}}};
  SDL_Surface* other = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  for (const Case& c : cases) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 10, 20, 30));
    SDL_FillRect(other, nullptr, SDL_MapRGB(other->format, 10, 20, 30));
    const SDL_Rect all{0, 0, kW, kH};
    ASSERT_TRUE(sdl::blend_turned(surface, all, {small.data(), 16, 4, 4}, {0, 0, 4, 4}, c.tl, c.tr,
                                  c.bl, c.tint));
    ASSERT_TRUE(sdl::blend_turned(other, all, {large.data(), 48, 12, 9}, {0, 0, 12, 9}, c.tl, c.tr,
                                  c.bl, c.tint));
    const Apart d = apart(surface, other, 1);
    EXPECT_EQ(d.beyond, 0) << "worst " << d.worst;
    int shown = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) shown += pixel(surface, x, y).r != 10;
    EXPECT_GT(shown, 8);
  }
  SDL_FreeSurface(other);
}
