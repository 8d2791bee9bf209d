#pragma once
// Fonts: the DejaVu Sans faces (regular and bold) found in the standard font folders, their
// metrics for layout, and the faces the renderer draws with (the font library behind them is
// engine/backend/ttf). Works without a window.
//
// Characters DejaVu lacks (emoji, CJK, many symbols) are drawn with the first fallback face
// the system has that holds them (Symbola, Droid Sans Fallback, Noto's symbol faces); face 0
// is DejaVu, faces 1.. the fallbacks in that order. Text DejaVu covers measures as before.
//
// Layout metrics are read once at a large reference size with hinting off and scaled linearly,
// so a label lays out the same at every window size and in both backends.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/ttf/ttf.h"

namespace engine {

// Folder searched first for DejaVuSans.ttf and DejaVuSans-Bold.ttf (the --font-dir option).
// Changing it drops every open font; labels lay themselves out again on their next query.
void set_font_dir(std::string path);

// Closes every open font (call before the font library stops); they reopen on the next use.
void release_fonts();

// Path of the face in use, or "" when no font file was found (layout then uses fallback
// metrics so it still works, and nothing is drawn).
const std::string& font_path(bool bold);

// Bumped whenever the fonts are reloaded; cached layouts compare it.
unsigned font_generation();

// Metrics of one face in em units (multiply by the font size to get canvas units).
class FontMetrics {
 public:
  explicit FontMetrics(bool bold);
  explicit FontMetrics(const std::string& path);
  ~FontMetrics();
  FontMetrics(const FontMetrics&) = delete;
  FontMetrics& operator=(const FontMetrics&) = delete;

  // Horizontal advance of one code point, cached after the first query.
  float advance(char32_t cp) {
    if (cp < kDense) {
      float a = dense_[cp];
      if (a >= 0) return a;
    }
    return advance_slow(cp);
  }
  float ascent() const { return ascent_; }    // above the baseline
  float descent() const { return descent_; }  // below the baseline, positive
  float line_gap() const { return line_gap_; }
  bool loaded() const { return font_ != nullptr; }
  // Whether the face draws the code point (true without a face: nothing is drawn anyway).
  bool shows(char32_t cp) const;

 private:
  static constexpr char32_t kDense = 0x3000;  // Latin, Greek, Cyrillic, punctuation, symbols
  float advance_slow(char32_t cp);
  float measure(char32_t cp);

  ttf::Face* font_ = nullptr;
  std::vector<float> dense_;  // -1 = not measured yet
  std::unordered_map<char32_t, float> sparse_;
  float ascent_ = 0.76f, descent_ = 0.24f, line_gap_ = 0;
};

// Metrics of the regular or bold face (opened on first use), or of a fallback face (which
// has no bold of its own).
FontMetrics& font_metrics(bool bold, int face = 0);

// No face shows the character.
inline constexpr int kNoFace = -1;
// The face that draws a code point: 0 where DejaVu has it, else the first fallback face that
// has it, else kNoFace. Without any font file every character is face 0 (measured with
// fallback metrics, nothing drawn).
int face_for(char32_t cp, bool bold);

// A face at a pixel size for drawing, opened lazily and kept until set_font_dir(); fetch it
// per draw rather than keeping the pointer. Null without a font file. Hinting and kerning are
// off, as for the layout metrics, so drawn runs match the measured widths.
ttf::Face* draw_face(bool bold, int pixel_size, int face = 0);

// The whole pixel size a run of font size `font_size` is drawn at, `pixel_scale` pixels to a
// unit: at or below the laid-out size, so every run of one size in a label draws at the same
// size and never wider than it was laid out.
int drawn_pixel_size(float font_size, float pixel_scale);
// Width of UTF-8 text drawn in one piece at that size, in units (pixels / pixel_scale); the
// laid-out width where no face can draw it.
float drawn_width(bool bold, int face, float font_size, float pixel_scale, const std::string& utf8);

}  // namespace engine
