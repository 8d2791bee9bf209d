// Rich-text parsing and line layout against the real DejaVu Sans metrics.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <random>
#include <string>

#include "engine/backend/sdl/fonts.h"
#include "engine/text/layout.h"

using namespace engine;

namespace {

// DejaVu Sans at font size 40 (advance in font units / 2048 * 40):
//   "Hello" 101.387, "world" 110.137, " " 12.715, "Hello world" 224.238, "M" 34.512;
//   line height (ascent 1901 + descent 483) / 2048 * 40 = 46.5625.
constexpr float kHelloWorld40 = 224.23828f;
constexpr float kLine40 = 46.5625f;

TextStyle sized(float s) {
  TextStyle st;
  st.font_size = s;
  return st;
}

std::vector<std::string> line_texts(const TextLayout& l) {
  std::vector<std::string> out;
  for (const auto& line : l.lines) {
    std::string s;
    for (uint32_t r = 0; r < line.run_count; ++r) s += l.runs[line.first_run + r].text;
    out.push_back(s);
  }
  return out;
}

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (font_path(false).empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
};

}  // namespace

TEST_F(TextLayoutTest, FontsAreTheDejaVuFaces) {
  EXPECT_NE(font_path(false).find("DejaVuSans.ttf"), std::string::npos);
  EXPECT_NE(font_path(true).find("DejaVuSans-Bold.ttf"), std::string::npos);
  // Bold is wider than regular.
  EXPECT_GT(font_metrics(true).advance(U'M'), font_metrics(false).advance(U'M'));
}

TEST_F(TextLayoutTest, LineCountsOfKnownStrings) {
  struct Case {
    const char* text;
    float size, width;
    int lines;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"Hello world", 40, 300, 1, {"Hello world"}},
      {"Hello world", 40, kHelloWorld40 + 0.0005f, 1, {"Hello world"}},  // exactly fits
      {"Hello world", 40, kHelloWorld40 - 0.05f, 2, {"Hello", "world"}},
      {"Hello world", 20, 120, 1, {"Hello world"}},  // half the size, half the width
      {"Hello world", 40, 120, 2, {"Hello", "world"}},
      {"Hello<br>world", 40, 1000, 2, {"Hello", "world"}},
      {"Hello\nworld", 40, 1000, 2, {"Hello", "world"}},
      {"Hello<br><br>world", 40, 1000, 3, {"Hello", "", "world"}},
      {"Hello<br>", 40, 1000, 2, {"Hello", ""}},
      {"", 40, 1000, 0, {}},
      {"<b></b><u></u>", 40, 1000, 0, {}},
      {"The quick brown fox jumps over the lazy dog", 40, 450, 3, {"The quick brown fox", "jumps over the lazy", "dog"}},
      // A word wider than the line is cut between letters: two M (69.0) fit in 100.
      {"MMMMMMMMMM", 40, 100, 5, {"MM", "MM", "MM", "MM", "MM"}},
      // Spaces at a break hang at the line end and do not start the next line.
      {"Hello     world", 40, 150, 2, {"Hello", "world"}},
      {"<size=80>Hello</size> world", 40, 300, 2, {"Hello", "world"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextLayout l = layout_text(sized(c.size), c.text, c.width, 1000);
    EXPECT_EQ(l.line_count, c.lines);
    EXPECT_EQ(static_cast<int>(l.lines.size()), c.lines);
    EXPECT_EQ(line_texts(l), c.shown);
  }
}

// A number never starts a line after the word it goes with; other spaces still break. Each
// rect is as wide as the `fits` text at size 40.
TEST_F(TextLayoutTest, ANumberStaysWithTheWordBeforeIt) {
  struct Case {
    const char* text;
    const char* fits;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"Player 1 and Player 2", "Player 1 and Player", {"Player 1 and", "Player 2"}},
      {"Question 3 of 12.", "Question 3 of", {"Question 3", "of 12."}},
      {"Gift Παίκτρια 3", "Gift Παίκτρια", {"Gift", "Παίκτρια 3"}},
      {"Gift Игрок 4:", "Gift Игрок", {"Gift", "Игрок 4:"}},
      // Not a word and its number: after punctuation, or a word that holds letters too.
      {"Tests completed: 5", "Tests completed:", {"Tests completed:", "5"}},
      {"Room 3D", "Room", {"Room", "3D"}},
      {"1 2", "1", {"1", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const float width = layout_text(sized(40), c.fits, 1000, 1000).width + 0.5f;
    const TextLayout l = layout_text(sized(40), c.text, width, 1000);
    EXPECT_EQ(line_texts(l), c.shown);
    EXPECT_TRUE(l.fits);
  }
  // A word and its number too wide together count as a cut word: an auto-sized label shrinks
  // until they share a line.
  TextStyle st;
  st.auto_size = true;
  st.max_font_size = 40;
  const float word = layout_text(sized(40), "Spielerin", 1000, 1000).width + 0.5f;
  EXPECT_FALSE(layout_text(sized(40), "Spielerin 1", word, 1000).fits);
  const TextLayout shrunk = layout_text(st, "Spielerin 1", word, 1000);
  EXPECT_EQ(line_texts(shrunk), std::vector<std::string>{"Spielerin 1"});
  EXPECT_LT(shrunk.font_size, 40);
}

TEST_F(TextLayoutTest, WidthsAndHeightsFollowTheFont) {
  TextLayout one = layout_text(sized(40), "Hello world", 1000, 1000);
  EXPECT_NEAR(one.width, kHelloWorld40, 0.01);
  EXPECT_NEAR(one.height, kLine40, 0.01);

  // Sizes scale linearly.
  TextLayout big = layout_text(sized(80), "Hello world", 1000, 1000);
  EXPECT_NEAR(big.width, 2 * kHelloWorld40, 0.01);

  struct Case {
    const char* text;
    float spacing;
    float height;
  };
  const Case cases[] = {
      {"a<br>b", 0, 2 * kLine40},
      {"a<br>b<br>c", 0, 3 * kLine40},
      {"a<br>b", -25, 2 * kLine40 - 10},  // -25 hundredths of 40
      {"a<br>b", 50, 2 * kLine40 + 20},
      {"a<br>b", -1000, kLine40},                            // lines never step backwards
      {"<size=80>a</size><br>b", 0, 2 * kLine40 + kLine40},  // tallest size sets the line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextStyle st = sized(40);
    st.line_spacing = c.spacing;
    EXPECT_NEAR(layout_text(st, c.text, 1000, 1000).height, c.height, 0.01);
  }
}

TEST_F(TextLayoutTest, WrapOffKeepsOneLinePerBreak) {
  TextStyle st = sized(40);
  st.wrap = false;
  TextLayout l = layout_text(st, "Hello world<br>again and again", 100, 1000);
  EXPECT_EQ(l.line_count, 2);
  EXPECT_FALSE(l.fits);  // wider than the rect
}

TEST_F(TextLayoutTest, RunsArePositionedAndStyled) {
  TextLayout l = layout_text(sized(40), "Hello <b><u>world</u></b><sprite=3>", 1000, 1000);
  ASSERT_EQ(l.line_count, 1);
  ASSERT_EQ(l.runs.size(), 3u);
  const LaidRun& a = l.runs[0];
  const LaidRun& b = l.runs[1];
  const LaidRun& s = l.runs[2];
  EXPECT_EQ(a.text, "Hello ");
  EXPECT_FLOAT_EQ(a.x, 0);
  EXPECT_FALSE(a.bold);
  EXPECT_EQ(b.text, "world");
  EXPECT_TRUE(b.bold);
  EXPECT_TRUE(b.underline);
  EXPECT_NEAR(b.x, 101.387 + 12.715, 0.01);
  EXPECT_GT(b.width, 110.137);  // bold is wider
  EXPECT_EQ(s.sprite, 3);
  EXPECT_TRUE(s.text.empty());
  EXPECT_FLOAT_EQ(s.width, 40);  // one em
  EXPECT_NEAR(s.x, b.x + b.width, 0.001);
  EXPECT_FLOAT_EQ(a.baseline, l.lines[0].baseline);
  EXPECT_NEAR(l.lines[0].baseline, 40 * 1901.f / 2048, 0.01);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheRect) {
  struct Case {
    TextAlignment align;
    float x, y;
  };
  const float w = 400, h = 200;
  const Case cases[] = {
      {TextAlignment::top_left, 0, 0},
      {TextAlignment::middle_center, (w - kHelloWorld40) / 2, (h - kLine40) / 2},
      {TextAlignment::bottom_right, w - kHelloWorld40, h - kLine40},
      {TextAlignment::top_right, w - kHelloWorld40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    TextStyle st = sized(40);
    st.alignment = c.align;
    TextLayout l = layout_text(st, "Hello world", w, h);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_NEAR(l.lines[0].x, c.x, 0.01);
    EXPECT_NEAR(l.lines[0].y, c.y, 0.01);
    EXPECT_NEAR(l.runs[0].x, c.x, 0.01);
  }
}

TEST_F(TextLayoutTest, AutoSizeTakesTheLargestSizeThatFits) {
  TextStyle st;
  st.auto_size = true;
  st.min_font_size = 10;
  st.max_font_size = 72;

  // Short text: stays at the maximum, never above it.
  TextLayout s = layout_text(st, "Hi", 400, 200);
  EXPECT_FLOAT_EQ(s.font_size, 72);
  EXPECT_TRUE(s.fits);

  // "Hello world" in 200 x 100: at 72 it wraps to two lines 167 high; the chosen size fits and
  // a slightly larger one would not.
  TextLayout a = layout_text(st, "Hello world", 200, 100);
  EXPECT_TRUE(a.fits);
  EXPECT_LT(a.font_size, 72);
  EXPECT_GT(a.font_size, 40);
  EXPECT_LE(a.height, 100.001);
  TextStyle fixed = sized(a.font_size + 0.05f);
  EXPECT_FALSE(layout_text(fixed, "Hello world", 200, 100).fits);

  // A word cut between letters does not count as fitting.
  TextLayout w = layout_text(st, "Extraordinarily", 200, 1000);
  EXPECT_TRUE(w.fits);
  EXPECT_EQ(w.line_count, 1);
  EXPECT_LE(w.width, 200.001);

  // Nothing fits: the minimum size is used.
  TextLayout m = layout_text(st, std::string(400, 'M'), 100, 20);
  EXPECT_FLOAT_EQ(m.font_size, 10);
  EXPECT_FALSE(m.fits);

  // Size tags shrink with the label.
  TextLayout t = layout_text(st, "<size=36>Hello world</size>", 200, 100);
  ASSERT_FALSE(t.runs.empty());
  EXPECT_NEAR(t.runs[0].font_size, 36 * t.font_size / 72, 0.001);
}

TEST(RichTextTest, TagsAreParsedOrShownAsText) {
  struct Case {
    const char* in;
    const char* plain;
  };
  const Case cases[] = {
      {"<b>bold</b> and <u>under</u>", "bold and under"},
      {"<size=50>big</size><br>small", "big\nsmall"},
      {"<color=red>r</color><color=#00FF00>g</color>", "rg"},
      {"<sprite=4> Results", " Results"},
      {"<B>case</B><Color=RED>x</COLOR>", "casex"},
      {"<i>unknown</i>", "<i>unknown</i>"},
      {"<size=50 no end", "<size=50 no end"},
      {"<size=abc>x</size>", "<size=abc>x"},
      {"<size=-5>x", "<size=-5>x"},
      {"<color=nocolour>x", "<color=nocolour>x"},
      {"<color=#12345>x", "<color=#12345>x"},
      {"<sprite=x>", "<sprite=x>"},
      {"<sprite=-1>", "<sprite=-1>"},
      {"a < b > c", "a < b > c"},
      {"<<b>x</b>>", "<x>"},
      {"</b></size></color>stray closers", "stray closers"},
      {"<>", "<>"},
      {"1 ※ 2 | 3", "1 ※ 2 | 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(parse_rich_text(c.in).plain, c.plain);
  }
}

TEST(RichTextTest, RunStylesNestAndClose) {
  RichText rt = parse_rich_text("a<size=50><color=#FF000080>b<color=blue>c</color>d</size>e</color><sprite=7>");
  ASSERT_EQ(rt.runs.size(), 6u);
  const auto& r = rt.runs;
  EXPECT_EQ(r[0].text, "a");
  EXPECT_EQ(r[0].size, 0);
  EXPECT_FALSE(r[0].has_color);
  EXPECT_EQ(r[1].text, "b");
  EXPECT_EQ(r[1].size, 50);
  EXPECT_TRUE(r[1].has_color);
  EXPECT_EQ(r[1].color, Color::rgb8(255, 0, 0, 128));
  EXPECT_EQ(r[2].text, "c");
  EXPECT_EQ(r[2].color, Color::rgb8(0, 0, 255));
  EXPECT_EQ(r[3].text, "d");
  EXPECT_EQ(r[3].color, Color::rgb8(255, 0, 0, 128));
  EXPECT_EQ(r[4].text, "e");
  EXPECT_EQ(r[4].size, 0);
  EXPECT_TRUE(r[4].has_color);
  EXPECT_EQ(r[5].sprite, 7);
  EXPECT_FALSE(r[5].has_color);
}

TEST(RichTextTest, PlainRunsShowEveryTagAsTyped) {
  struct Case {
    std::string in, plain;
  };
  const std::string open(1, kPlainOpen), close(1, kPlainClose);
  const Case cases[] = {
      {plain_run("<b>Bo</b>"), "<b>Bo</b>"},
      {plain_run("<size=99999>W"), "<size=99999>W"},
      {"a" + plain_run("<br>") + "<br>c", "a<br>\nc"},     // the app's own tags still apply
      {plain_run("x" + close + "<b>y</b>"), "x<b>y</b>"},  // a marker inside cannot close it
      {open + "<u>left open", "<u>left open"},
      {close + "stray close", "stray close"},
      {plain_run("line\nbreak"), "line\nbreak"},
      {plain_run(""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const RichText rt = parse_rich_text(c.in);
    EXPECT_EQ(rt.plain, c.plain);
    for (const auto& r : rt.runs) EXPECT_TRUE(!r.bold && !r.underline && r.size == 0);
  }
  // Other markups: runs escaped their own way, the rest untouched, markers gone.
  const auto upper = [](std::string_view v) {
    std::string u(v);
    for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return u;
  };
  EXPECT_EQ(map_plain_runs("<b>a</b>" + plain_run("<b>x</b>") + close + "z" + open + "y", upper),
            "<b>a</b><B>X</B>zY");
}

TEST_F(TextLayoutTest, GreekAndCyrillicLayOut) {
  for (const char* s : {"Γειά σου κόσμε", "Привет мир", "Ψυχή ЖЩЫ ®"}) {
    SCOPED_TRACE(s);
    TTF_Font* f = ttf_font(false, 40);
    ASSERT_NE(f, nullptr);
    RichText rt = parse_rich_text(s);
    std::string_view t = rt.plain;
    for (size_t i = 0; i < t.size();) {
      // Every letter has a real glyph (no missing-glyph box).
      unsigned char b = t[i];
      char32_t cp = b;
      int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      if (len > 1) {
        cp = b & (0xFF >> (len + 1));
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (t[i + k] & 0x3F);
      }
      EXPECT_TRUE(TTF_GlyphIsProvided32(f, cp)) << "U+" << std::hex << static_cast<unsigned>(cp);
      i += len;
    }
  }
  // "®" and a Greek and a Cyrillic letter draw visible pixels without a window.
  for (const char* s : {"®", "Ψ", "Ж"}) {
    SCOPED_TRACE(s);
    SDL_Surface* surf = TTF_RenderUTF8_Blended(ttf_font(false, 40), s, SDL_Color{255, 255, 255, 255});
    ASSERT_NE(surf, nullptr);
    ASSERT_EQ(surf->format->BytesPerPixel, 4);
    int lit = 0;
    for (int y = 0; y < surf->h; ++y)
      for (int x = 0; x < surf->w; ++x) {
        Uint8 r, g, b, a;
        SDL_GetRGBA(static_cast<Uint32*>(surf->pixels)[y * surf->pitch / 4 + x], surf->format, &r,
                    &g, &b, &a);
        lit += a > 128;
      }
    EXPECT_GT(lit, 20);
    SDL_FreeSurface(surf);
  }
  EXPECT_NEAR(layout_text(sized(40), "Γειά σου κόσμε", 1000, 1000).width, 302.676, 0.01);
  EXPECT_EQ(line_texts(layout_text(sized(40), "Γειά σου κόσμε", 300, 1000)),
            (std::vector<std::string>{"Γειά σου", "κόσμε"}));
  EXPECT_EQ(line_texts(layout_text(sized(40), "Привет мир", 200, 1000)),
            (std::vector<std::string>{"Привет", "мир"}));
}

// Characters DejaVu lacks come from a fallback face that has them: the line splits into runs
// by face, each measured and drawn with its own face, and DejaVu's text measures as before.
TEST_F(TextLayoutTest, CharactersDejaVuLacksComeFromAFallbackFace) {
  const char32_t moon = U'\U0001F319';
  const int face = face_for(moon, false);
  if (face == kNoFace) GTEST_SKIP() << "no fallback face with U+1F319 is installed";
  EXPECT_GT(face, 0);
  EXPECT_EQ(face_for(U'a', false), 0);
  EXPECT_EQ(face_for(U'\u03a8', false), 0);            // Greek stays with DejaVu
  EXPECT_EQ(face_for(U'\U0002FFFF', false), kNoFace);  // not a character of any font
  const TextLayout l = layout_text(sized(40), "Hello \U0001F319 world", 1000, 1000);
  ASSERT_EQ(l.runs.size(), 3u);
  EXPECT_EQ(l.runs[0].face, 0);
  EXPECT_EQ(l.runs[1].face, face);
  EXPECT_EQ(l.runs[2].face, 0);
  EXPECT_EQ(l.runs[1].text, "\U0001F319 ");
  EXPECT_NEAR(l.runs[1].width,
              (font_metrics(false, face).advance(moon) + font_metrics(false).advance(U' ')) * 40, 0.01);
  EXPECT_NEAR(l.runs[0].width + l.runs[2].width, kHelloWorld40, 0.01);  // "Hello " and "world"
  // The fallback face draws the glyph.
  TTF_Font* f = ttf_font(false, 40, face);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(TTF_GlyphIsProvided32(f, moon));
}

TEST_F(TextLayoutTest, BadInputLaysOutWithoutFault) {
  // Invalid UTF-8 becomes U+FFFD; the output is valid UTF-8.
  RichText bad = parse_rich_text("a\xff\xc3(b\xed\xa0\x80z\xf0\x9f\x98");
  EXPECT_EQ(bad.plain, "a\uFFFD\uFFFD(b\uFFFD\uFFFD\uFFFDz\uFFFD\uFFFD\uFFFD");

  std::string ten_k;
  for (int i = 0; i < 10000; ++i) ten_k += "ab※|<b"[i % 6];
  TextLayout l = layout_text(sized(42), ten_k, 600, 400);
  EXPECT_GT(l.line_count, 10);

  // 10,000 letters without a space in a narrow rect: one line per cut, each holding a letter.
  TextLayout narrow = layout_text(sized(42), std::string(10000, 'x'), 1, 400);
  EXPECT_EQ(narrow.line_count, 10000);

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 20; ++round) {
    std::string junk;
    for (int i = 0; i < 2000; ++i) junk += static_cast<char>(byte(rng));
    TextStyle st = sized(30);
    st.auto_size = round % 2 == 0;
    EXPECT_GE(layout_text(st, junk, 300, 300).line_count, 1);
  }

  // Degenerate styles and rects.
  TextStyle odd;
  odd.font_size = NAN;
  odd.line_spacing = INFINITY;
  // A negative width counts as 0: one letter per line.
  EXPECT_EQ(layout_text(odd, "one two", -5, NAN).line_count, 6);
  odd.auto_size = true;
  odd.min_font_size = 0;
  odd.max_font_size = -1;
  EXPECT_EQ(layout_text(odd, "<size=100000>x", INFINITY, 10).line_count, 1);
}
