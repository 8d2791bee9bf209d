// The SDL renderer drawing a scene tree into a software surface: colours, rotation, scale,
// group alpha, fill, sprites and their placeholder, scroll-view clipping, rich-text labels
// and their texture cache.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/rects.h"
#include "engine/backend/sdl/renderer.h"
#include "engine/fx/fx.h"
#include "engine/log/log.h"
#include "engine/object/object.h"
#include "engine/text/font.h"
#include "engine/ui/text.h"
#include "engine/transition/wipe.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 960, kH = 540;  // half the reference canvas: 0.5 pixels per unit

struct Rgba {
  int r, g, b, a;
};

Rgba pixel(SDL_Surface* s, int x, int y) {
  Uint32 p = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
  Uint8 r, g, b, a;
  SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
  return {r, g, b, a};
}

// How far two surfaces of the target's size are apart: the largest channel difference of a
// pixel, the sum of those over the pixels, and how many pixels differ by more than `over`.
struct Apart {
  int worst = 0;
  long sum = 0, beyond = 0;
  double mean() const { return static_cast<double>(sum) / (kW * kH); }
};
Apart apart(SDL_Surface* one, SDL_Surface* other, int over = 0) {
  Apart d;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgba a = pixel(one, x, y), b = pixel(other, x, y);
      const int e = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      d.worst = std::max(d.worst, e), d.sum += e, d.beyond += e > over;
    }
  return d;
}

// How many rows of two surfaces of the target's size differ in any byte.
long rows_apart(SDL_Surface* one, SDL_Surface* other) {
  long n = 0;
  for (int y = 0; y < kH; ++y)
    n += std::memcmp(static_cast<const Uint8*>(one->pixels) + y * one->pitch,
                     static_cast<const Uint8*>(other->pixels) + y * other->pitch,
                     static_cast<size_t>(kW) * 4) != 0;
  return n;
}

// A second renderer on a surface of its own, which draws the same tree to compare with: by
// default every frame whole, or keeping its pixels like the one under test.
struct Reference {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  std::unique_ptr<sdl::Renderer> renderer;
  explicit Reference(const fs::path& art, bool retained = false) {
    if (!sdl) return;
    renderer = std::make_unique<sdl::Renderer>(sdl, art);
    renderer->set_target(surface);
    renderer->set_retained(retained);
  }
  ~Reference() {
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
};

bool same(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

::testing::AssertionResult near(Rgba got, Rgba want, int tol = 6) {
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << got.r << "," << got.g << "," << got.b << ") want ("
                                       << want.r << "," << want.g << "," << want.b << ")";
}

class SdlRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_log_to_stderr(false);
    take_log_lines();
    art = fs::temp_directory_path() / ("vm_sdl_art_" + std::to_string(::getpid()));
    fs::create_directories(art / "sub");
    // A 4x4 solid red PNG in a sub-folder: names are found recursively.
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(red, (art / "sub" / "red_dot.png").string().c_str()), 0);
    SDL_FreeSurface(red);
    // A green SVG, rasterised at the size it is drawn.
    std::ofstream(art / "green_leaf.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='#00ff00'/></svg>";

    surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    renderer = std::make_unique<sdl::Renderer>(sdl, art);
    renderer->set_target(surface);
    ui::set_screen_size(kW, kH);
  }
  void TearDown() override {
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    std::error_code ec;
    fs::remove_all(art, ec);
    set_log_to_stderr(true);
  }

  // A plain image centred at a canvas offset from the canvas centre.
  Object* box(Object* parent, Color c, Vec2 pos, Vec2 size) {
    Object* o = parent->add_child("box");
    o->rect().anchored_position = pos;
    o->rect().set_size(size.x, size.y);
    o->add<Image>()->color = c;
    return o;
  }
  void draw() { renderer->draw_tree(root); }
  // Pixel of a canvas point (1920 x 1080 canvas, y up).
  Rgba at(float cx, float cy) {
    Vec2 p = ui::canvas_to_screen({cx, cy});
    return pixel(surface, static_cast<int>(p.x), static_cast<int>(p.y));
  }

  fs::path art;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<sdl::Renderer> renderer;
  Object root{"scene root"};
};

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

class SdlLabelTest : public SdlRenderTest {
 protected:
  void SetUp() override {
    SdlRenderTest::SetUp();
    if (font_path(false).empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    box(&root, Color(1, 1, 1), {0, 0}, {0, 0})->rect().stretch();
    label_obj = root.add_child("label");
    label_obj->rect().set_size(1200, 200);
    label = label_obj->add<Text>();
    label->set_font_size(80);
    label->set_color(Color(0, 0, 0));
  }
  // Counts pixels of the label's rect that are close to a colour.
  int count(Rgba want, int tol = 60) {
    int n = 0;
    auto cc = ui::canvas_corners(*label_obj);
    Vec2 a = ui::canvas_to_screen(cc[1]), b = ui::canvas_to_screen(cc[3]);
    for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
      for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
        Rgba p = pixel(surface, x, y);
        n += std::abs(p.r - want.r) <= tol && std::abs(p.g - want.g) <= tol &&
             std::abs(p.b - want.b) <= tol;
      }
    return n;
  }
  Object* label_obj = nullptr;
  Text* label = nullptr;
};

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

// Labels that change under a closed wipe are made in later frames, while it hides them; as it
// opens, each frame shows exactly what a renderer that makes every label at once shows: no
// label is ever seen missing, half made or with its old text.
TEST_F(SdlLabelTest, ALabelHiddenUnderACoverWaitsAndIsNeverSeenStale) {
  Reference ref(art, true);
  ASSERT_NE(ref.sdl, nullptr);
  SDL_Surface* at_once_surface = ref.surface;
  {
    sdl::Renderer& at_once = *ref.renderer;
    at_once.set_hidden_label_budget(-1);
    renderer->set_hidden_label_budget(0);  // a hidden label always waits
    std::vector<Text*> texts{label};
    Object* view = box(&root, Color(0.9f, 0.9f, 1), {600, -300}, {500, 200});
    view->add<ScrollView>();
    const Vec2 places[] = {{-800, 450}, {800, 450}, {-800, -450}, {0, 300}, {-400, -200}};
    for (size_t i = 0; i < 6; ++i) {
      Object* o = (i == 5 ? view : &root)->add_child("label");
      o->rect().anchored_position = i == 5 ? Vec2(0, 0) : places[i];
      o->rect().set_size(600, 120);
      Text* t = o->add<Text>();
      t->set_font_size(60);
      t->set_color(Color(0.1f * static_cast<float>(i), 0, 0.5f));
      texts.push_back(t);
    }
    auto* wipe = root.add_child("wipe")->add<ScreenWipe>();
    auto retext = [&](const char* word) {
      for (size_t i = 0; i < texts.size(); ++i) texts[i]->set_text(word + std::to_string(i));
    };
    auto same_frame = [&](const std::string& when) {
      renderer->draw_tree(root);
      at_once.draw_tree(root);
      const long differ = rows_apart(surface, at_once_surface);
      EXPECT_EQ(differ, 0) << "rows apart " << when;
    };
    retext("Heart ");
    same_frame("with nothing covered");
    EXPECT_EQ(renderer->stats().labels_later, 0);

    wipe->prepare_in();  // closed
    retext("Head ");
    same_frame("under the closed wipe");
    EXPECT_EQ(renderer->stats().labels_later, 7);
    EXPECT_EQ(renderer->stats().label_renders, 0);
    retext("Life ");  // changed again while hidden
    same_frame("under the closed wipe, changed again");

    wipe->start_in();
    int later = 0, made = 0;
    for (int step = 0; step < 40 && wipe->running(); ++step) {
      wipe->advance(wipe->in_duration / 30);
      same_frame("opening, step " + std::to_string(step));
      later += renderer->stats().labels_later > 0, made += renderer->stats().label_renders;
    }
    same_frame("open");
    EXPECT_GT(later, 3);  // the corners stay hidden a while after the middle shows
    EXPECT_EQ(made + renderer->stats().label_renders, 7);  // each made once, with its last text
    EXPECT_EQ(renderer->stats().labels_later, 0);
  }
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

// A redraw of few pixels but much work (turned translucent pictures over one another, moving
// a little) is shared out over the helpers as a large one is, and shows what one thread draws.
TEST_F(SdlRenderTest, ASmallRedrawOfMuchWorkIsDrawnInBands) {
  Reference ref(art, true);
  ASSERT_NE(ref.sdl, nullptr);
  sdl::Renderer& one = *ref.renderer;
  renderer->set_band_helpers(3);
  box(&root, Color(0.2f, 0.25f, 0.3f), {0, 0}, {0, 0})->rect().stretch();
  std::vector<Object*> turned;
  for (int i = 0; i < 4; ++i) {
    Object* o = box(&root, Color(1, 0.3f * static_cast<float>(i), 0.5f, 0.6f),
                    {-40.f + 25.f * static_cast<float>(i), 10.f * static_cast<float>(i)}, {520, 520});
    o->get<Image>()->sprite = "red_dot";
    o->rect().rotation = 20.f + 7.f * static_cast<float>(i);
    turned.push_back(o);
  }
  int banded_small = 0;
  for (int step = 0; step < 8; ++step) {
    for (Object* o : turned)
      o->rect().anchored_position = o->rect().anchored_position + Vec2(3, -2);
    renderer->draw_tree(root);
    one.draw_tree(root);
    const auto& st = renderer->stats();
    long pixels = 0;
    for (const SDL_Rect& r : st.drawn_regions) pixels += static_cast<long>(r.w) * r.h;
    if (step > 0 && st.bands > 1 && pixels < (1L << 18)) ++banded_small;
    ASSERT_EQ(rows_apart(surface, ref.surface), 0) << "at step " << step << " (" << st.bands << " bands)";
  }
  EXPECT_GE(banded_small, 5);
}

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

  // Each pixel is bilinear filtering as defined pixel by pixel: the two texels either side
  // of its centre across, in each of the two rows either side down, in 1/256 steps.
  auto texel = [&](int x, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from->pixels) + y * from->pitch)[x];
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
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        int x0, x1, y0, y1;
        const Uint32 wx = taps(x, c.w, c.src.w, x0, x1), wy = taps(y, c.h, c.src.h, y0, y1);
        auto at = [&](int tx, int ty) { return texel(c.src.x + tx, c.src.y + ty); };
        const Uint32 want = mix(mix(at(x0, y0), at(x1, y0), wx), mix(at(x0, y1), at(x1, y1), wx), wy);
        ASSERT_EQ(made[static_cast<size_t>(y * c.w + x)], want)
            << x << "," << y << " of " << c.w << "x" << c.h;
      }
  }
  SDL_FreeSurface(from);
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

// The kernels that draw eight pixels at a time (where the processor has them) draw what the
// four-at-a-time ones draw, pixel for pixel: turned copies at many angles and sizes, with and
// without a tint or fade, over a target with detail of its own, and the copies, scaled copies,
// coverage and fills that share their blending. Widths that are no multiple of eight leave
// ends to the narrow kernels inside one row.
TEST(SdlBlendKernels, TheWideKernelsDrawWhatTheNarrowOnesDraw) {
  if (!sdl::use_wide_kernels(true)) GTEST_SKIP() << "this processor has no wide kernels";
  constexpr int kTw = 480, kTh = 320, kPw = 61, kPh = 37;
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kTw, kTh, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, kPw, kPh, 32, SDL_PIXELFORMAT_ARGB8888);
  // Every kind of texel side by side: detail, runs of one colour, clear and soft alpha.
  for (int y = 0; y < kPh; ++y)
    for (int x = 0; x < kPw; ++x) {
      const Uint32 h = static_cast<Uint32>(x * 2654435761u ^ y * 40503u);
      const Uint8 a = x < 8 ? 0 : x < 20 ? 255 : static_cast<Uint8>(h >> 24);
      const Uint32 p = x >= 30 && x < 40 ? 0x80C04020u : h;
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(pic->pixels) +
                                y * pic->pitch)[x] = (static_cast<Uint32>(a) << 24) | (p & 0xFFFFFFu);
    }
  std::vector<Uint8> coverage(kPw * kPh);
  for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = static_cast<Uint8>(i * 37 % 256);
  const sdl::Pixels px = sdl::pixels_of(pic);
  ASSERT_NE(px.px, nullptr);
  const SDL_Rect all{0, 0, kTw, kTh};
  const SDL_Color tints[] = {
      {255, 255, 255, 255}, {226, 176, 74, 255}, {255, 255, 255, 128}, {40, 200, 90, 150}};
  // The target's own detail, opaque.
  auto ground = [](int x, int y) {
    return 0xFF000000u | static_cast<Uint32>((x * 7 + y * 3) & 0xFF) << 16 |
           static_cast<Uint32>(y & 0xFF) << 8 | static_cast<Uint32>((x ^ y) & 0xFF);
  };
  auto draw = [&](bool wide) {
    EXPECT_EQ(sdl::use_wide_kernels(wide), wide);
    for (int y = 0; y < kTh; ++y)
      for (int x = 0; x < kTw; ++x)
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) +
                                  y * target->pitch)[x] = ground(x, y);
    int k = 0;
    for (float deg : {0.3f, -5.f, 5.f, 12.f, 45.f, 90.f, 200.f})
      for (SDL_FPoint size :
           {SDL_FPoint{5, 3}, SDL_FPoint{37, 11}, SDL_FPoint{61, 37}, SDL_FPoint{300, 190}}) {
        const float r = deg * 3.14159265f / 180, c = std::cos(r), s = std::sin(r);
        const float cx = 40.3f + static_cast<float>(k * 53 % 400),
                    cy = 30.6f + static_cast<float>(k * 31 % 260);
        auto at = [&](float x, float y) {
          return SDL_FPoint{cx + x * c - y * s, cy + x * s + y * c};
        };
        const float w = size.x / 2, h = size.y / 2;
        EXPECT_TRUE(sdl::blend_turned(target, all, px, {0, 0, kPw, kPh}, at(-w, -h), at(w, -h),
                                      at(-w, h), tints[k % 4]));
        ++k;
      }
    for (int w = 1; w <= 35; w += 2) {
      const SDL_Rect src{w % 5, w % 3, std::min(w, kPw - 5), 9};
      const SDL_Point to{w * 13, 200 + w % 7};
      EXPECT_TRUE(sdl::blend_copy(target, all, px, src, to, tints[w % 4], true));
      EXPECT_TRUE(sdl::blend_copy(target, all, px, src, {to.x, to.y + 12}, tints[w % 4], false));
      EXPECT_TRUE(sdl::blend_coverage(target, all, coverage.data(), kPw, kPh, kPw, src,
                                      {to.x, to.y + 24}, {200, 60, 30, 255}, tints[w % 4]));
      EXPECT_TRUE(sdl::blend_scaled(target, all, px, src, {to.x, to.y + 36, w * 2 + 1, 17}, tints[w % 4]));
      EXPECT_TRUE(sdl::blend_fill(target, all, {to.x, to.y + 56, w, 5}, {20, 90, 200, 100}));
    }
    std::vector<Uint32> out(static_cast<size_t>(kTw) * kTh);
    for (int y = 0; y < kTh; ++y)
      std::memcpy(&out[static_cast<size_t>(y) * kTw],
                  static_cast<Uint8*>(target->pixels) + y * target->pitch, kTw * 4);
    return out;
  };
  const std::vector<Uint32> narrow = draw(false), wide = draw(true);
  size_t differ = 0, first = narrow.size();
  for (size_t i = 0; i < narrow.size(); ++i)
    if (narrow[i] != wide[i]) ++differ, first = std::min(first, i);
  EXPECT_EQ(differ, 0u) << "first at " << first % kTw << "," << first / kTw;
  // Something was drawn: the table is not a no-op.
  size_t changed = 0;
  for (size_t i = 0; i < narrow.size(); ++i)
    changed += narrow[i] != ground(static_cast<int>(i % kTw), static_cast<int>(i / kTw));
  EXPECT_GT(changed, 40000u);
  sdl::use_wide_kernels(true);
  SDL_FreeSurface(pic);
  SDL_FreeSurface(target);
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

}  // namespace

namespace {

// Art whose shape differs from the box it is drawn in: a tall rounded track.
constexpr const char* kTrack =
    "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='256' viewBox='0 0 32 256'>"
    "<rect x='6' y='4' width='20' height='248' rx='10' fill='#ffffff'/></svg>";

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

}  // namespace

// A swinging card whose art is opaque inside its rounded corners: what its opaque part hides is
// not drawn (a mover beneath it draws only the card), and every frame of the swing, with movers
// passing under it and its edges, matches a whole redraw.
TEST_F(SdlRenderTest, WhatATurnedOpaqueCardHidesIsNotDrawn) {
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
    // The card still; a mover beneath it, off its plate, moves: only the card draws there.
    Object* hidden = box(&root, Color(0, 1, 0), {0, 40}, {20, 20});
    hidden->set_sibling_index(hanger->sibling_index());  // beneath the card
    for (int i = 0; i < 3; ++i) renderer->draw_tree(root);
    hidden->rect().anchored_position = {10, 30};
    renderer->draw_tree(root);
    EXPECT_EQ(renderer->stats().drawn, 1);
    whole.draw_tree(root);
    EXPECT_LE(apart(surface, whole_surface).worst, 4);
  }
}
