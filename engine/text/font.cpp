/*
 * Looks up font files on first need and keeps everything derived from them in one FontState:
 * paths, metrics, faces opened per pixel size, and the face chosen for each code point. Layout
 * asks face_for for a face number, then measures through font_metrics in em units at the reference
 * size; drawing passes the same number to draw_face. Each of these runs search_fonts before
 * touching the state, since the search sizes the fallback tables. close_all empties the caches and
 * raises the generation, so references and face pointers handed out earlier are dead after
 * release_fonts or set_font_dir.
 */
#include "engine/text/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "engine/log/log.h"
#include "engine/text/layout.h"

namespace engine {
namespace {

// DejaVu is drawn on a 2048-unit em, so at this size advances are the font's own units.
constexpr int kReferenceSize = 2048;

struct FontState;
void close_all(FontState& s);

struct FontState {
  // The state is a function-local static destroyed at program exit, when the font library may
  // already have stopped; the drawn faces are closed here only while it still runs.
  ~FontState() {
    if (ttf::running()) close_all(*this);
  }
  std::string dir_override;
  bool searched = false;
  std::string path[2];
  unsigned generation = 1;
  std::unique_ptr<FontMetrics> metrics[2];
  std::map<int, ttf::Face*> draw_fonts[2];
  // Fallback faces 1..: their files, metrics and drawn sizes.
  std::vector<std::string> fallback_path;
  std::vector<std::unique_ptr<FontMetrics>> fallback_metrics;
  std::vector<std::map<int, ttf::Face*>> fallback_draw;
  // The face of each code point once asked, per DejaVu face (-2: not asked yet).
  std::vector<signed char> dense_face[2];
  std::unordered_map<char32_t, int> sparse_face[2];
};

FontState& state() {
  static FontState s;
  return s;
}

bool file_exists(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The standard folders first, then the user's; each with its sub-folders one level down, where
// the fallback faces live (ancient-scripts, droid, noto).
std::vector<std::string> font_dirs(const std::string& override_dir) {
  std::vector<std::string> dirs;
  // Order is priority, because find_font returns the first hit: the override beats data/fonts,
  // which beats the system folders, and the user's folders come last.
  if (!override_dir.empty()) dirs.push_back(override_dir);
  dirs.push_back(std::string(VM_SOURCE_DIR) + "/data/fonts");
  for (const char* d :
       {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
        "/usr/share/fonts/truetype", "/usr/local/share/fonts", "/usr/local/share/fonts/dejavu"})
    dirs.push_back(d);
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    dirs.push_back(std::string(x) + "/fonts");
  if (const char* h = std::getenv("HOME"); h && *h) {
    dirs.push_back(std::string(h) + "/.local/share/fonts");
    dirs.push_back(std::string(h) + "/.fonts");
  }
  return dirs;
}

std::string find_font(const std::vector<std::string>& dirs, const std::string& name, bool deep) {
  for (const auto& d : dirs) {
    if (file_exists(d + "/" + name)) return d + "/" + name;
    if (!deep) continue;
    // With an error_code a missing or unreadable folder just ends the loop instead of throwing.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_directory(ec) && file_exists(it->path().string() + "/" + name))
        return it->path().string() + "/" + name;
  }
  return "";
}

void search_fonts() {
  FontState& s = state();
  if (s.searched) return;
  s.searched = true;
  const std::vector<std::string> dirs = font_dirs(s.dir_override);
  const char* names[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  for (int b = 0; b < 2; ++b) s.path[b] = find_font(dirs, names[b], false);
  if (s.path[0].empty())
    log("text: DejaVuSans.ttf not found; text is measured with fallback metrics");
  // A missing bold face falls back to the regular one.
  if (s.path[1].empty()) s.path[1] = s.path[0];
  // Outline faces only: a face of fixed-size colour bitmaps cannot be measured at any size.
  for (const char* name :
       {"Symbola_hint.ttf", "Symbola.ttf", "NotoSansSymbols2-Regular.ttf",
        "NotoSansSymbols-Regular.ttf", "DroidSansFallbackFull.ttf", "DroidSansFallback.ttf"})
    if (std::string p = find_font(dirs, name, true); !p.empty()) s.fallback_path.push_back(p);
  // Both tables stay as long as fallback_path, because face f uses index f - 1 in all three.
  s.fallback_metrics.resize(s.fallback_path.size());
  s.fallback_draw.resize(s.fallback_path.size());
}

// Leaves dir_override alone, so a release followed by a new search looks in the same folders.
// Clearing searched makes the next lookup search again.
void close_all(FontState& s) {
  for (int b = 0; b < 2; ++b) {
    s.metrics[b].reset();
    for (auto& [size, f] : s.draw_fonts[b]) ttf::close_face(f);
    s.draw_fonts[b].clear();
    s.path[b].clear();
    s.dense_face[b].clear();
    s.sparse_face[b].clear();
  }
  s.fallback_metrics.clear();
  for (auto& sizes : s.fallback_draw)
    for (auto& [size, f] : sizes) ttf::close_face(f);
  s.fallback_draw.clear();
  s.fallback_path.clear();
  s.searched = false;
  ++s.generation;
}

}  // namespace

void release_fonts() { close_all(state()); }

void set_font_dir(std::string path) {
  close_all(state());
  state().dir_override = std::move(path);
}

const std::string& font_path(bool bold) {
  search_fonts();
  return state().path[bold ? 1 : 0];
}

unsigned font_generation() { return state().generation; }

FontMetrics::FontMetrics(bool bold) : FontMetrics(font_path(bold)) {}

// An empty path or a failed open leaves font_ null and the default ascent and descent in place, so
// layout still gets usable numbers.
FontMetrics::FontMetrics(const std::string& p) : dense_(kDense, -1.f) {
  if (p.empty()) return;
  font_ = ttf::open_face(p, kReferenceSize);
  if (!font_) {
    if (ttf::running()) log("text: cannot open " + p + ": " + ttf::last_error());
    return;
  }
  const ttf::FaceMetrics m = ttf::face_metrics(*font_);
  const float r = kReferenceSize;
  ascent_ = m.ascent / r;
  descent_ = m.descent / r;
  float skip = m.line_skip / r;
  // Only the part of the line skip beyond ascent and descent is gap: skip 1.2 with ascent 0.9 and
  // descent 0.2 gives 0.1, while a skip of 1.0 gives 0, never a negative gap.
  line_gap_ = skip > ascent_ + descent_ ? skip - ascent_ - descent_ : 0;
}

FontMetrics::~FontMetrics() { ttf::close_face(font_); }

bool FontMetrics::shows(char32_t cp) const {
  // Spaces, tabs and line feeds are laid out, not drawn.
  return !font_ || cp == U'\n' || cp == U'\t' || ttf::has_glyph(*font_, cp);
}

// Advance in ems: 1024 units on the 2048 em give 0.5. Without a face, or for a glyph without an
// advance, a fixed guess is returned.
float FontMetrics::measure(char32_t cp) {
  if (!font_) return cp == U' ' ? 0.32f : 0.6f;
  int adv = 0;
  if (!ttf::glyph_advance(*font_, cp, adv)) return 0.6f;
  return adv / static_cast<float>(kReferenceSize);
}

float FontMetrics::advance_slow(char32_t cp) {
  if (cp < kDense) return dense_[cp] = measure(cp);
  auto it = sparse_.find(cp);
  if (it != sparse_.end()) return it->second;
  if (sparse_.size() > 65536) sparse_.clear();  // arbitrary input must not grow without bound
  return sparse_[cp] = measure(cp);
}

// A face number outside the fallback range, kNoFace included, gets the regular or bold main face.
FontMetrics& font_metrics(bool bold, int face) {
  FontState& s = state();
  search_fonts();
  if (face > 0 && static_cast<size_t>(face) <= s.fallback_path.size()) {
    auto& m = s.fallback_metrics[static_cast<size_t>(face) - 1];
    if (!m) m = std::make_unique<FontMetrics>(s.fallback_path[static_cast<size_t>(face) - 1]);
    return *m;
  }
  auto& m = s.metrics[bold ? 1 : 0];
  if (!m) m = std::make_unique<FontMetrics>(bold);
  return *m;
}

namespace {
// The loaded() test on fallbacks matters: shows() is true for a face that failed to open, which
// would otherwise claim every character.
int find_face(char32_t cp, bool bold) {
  FontMetrics& main = font_metrics(bold);
  if (!main.loaded() || main.shows(cp)) return 0;
  for (size_t f = 1; f <= state().fallback_path.size(); ++f) {
    FontMetrics& m = font_metrics(bold, static_cast<int>(f));
    if (m.loaded() && m.shows(cp)) return static_cast<int>(f);
  }
  return kNoFace;
}
}  // namespace

int face_for(char32_t cp, bool bold) {
  FontState& s = state();
  search_fonts();
  const int b = bold ? 1 : 0;
  if (cp < 0x3000) {
    auto& dense = s.dense_face[b];
    // -2 marks an unasked entry because -1 is kNoFace, an answer worth caching too.
    if (dense.empty()) dense.assign(0x3000, -2);
    if (dense[cp] == -2) dense[cp] = static_cast<signed char>(find_face(cp, bold));
    return dense[cp];
  }
  auto& sparse = s.sparse_face[b];
  if (auto it = sparse.find(cp); it != sparse.end()) return it->second;
  if (sparse.size() > 65536) sparse.clear();  // arbitrary input must not grow without bound
  return sparse[cp] = find_face(cp, bold);
}

ttf::Face* draw_face(bool bold, int pixel_size, int face) {
  if (pixel_size < 1) pixel_size = 1;
  if (pixel_size > 4096) pixel_size = 4096;
  FontState& s = state();
  search_fonts();
  const bool fallback = face > 0 && static_cast<size_t>(face) <= s.fallback_path.size();
  auto& cache = fallback ? s.fallback_draw[static_cast<size_t>(face) - 1] : s.draw_fonts[bold ? 1 : 0];
  auto it = cache.find(pixel_size);
  if (it != cache.end()) return it->second;
  const std::string& p = fallback ? s.fallback_path[static_cast<size_t>(face) - 1] : font_path(bold);
  // As the layout measures: unhinted, no kerning, so a run draws as wide as it was laid out.
  ttf::Face* f = p.empty() ? nullptr : ttf::open_face(p, pixel_size);
  // A null result is cached as well, so a file that fails to open is not tried again for this size
  // until close_all.
  cache[pixel_size] = f;
  return f;
}

int drawn_pixel_size(float font_size, float pixel_scale) {
  // The small addition keeps float error from costing a pixel: 17.9995 becomes 18, while 17.9
  // still drops to 17. The finite check comes before the cast, which is undefined for NaN or
  // infinity.
  const float px = std::floor(font_size * pixel_scale + 1e-3f);
  return std::isfinite(px) ? static_cast<int>(std::clamp(px, 1.f, 1000.f)) : 1;
}

float drawn_width(bool bold, int face, float font_size, float pixel_scale, const std::string& utf8) {
  // Size 10 at scale 1.25 is drawn at 12 pixels, not 12.5; a run 60 pixels wide then returns 48
  // units. A zero, negative or non-finite scale goes to the summed advances below.
  if (pixel_scale > 0 && std::isfinite(pixel_scale))
    if (ttf::Face* f = draw_face(bold, drawn_pixel_size(font_size, pixel_scale), face))
      return static_cast<float>(ttf::text_width(*f, utf8)) / pixel_scale;
  FontMetrics& fm = font_metrics(bold, face);
  float w = 0;
  // decode_utf8 moves i past each character, so the loop has no step of its own.
  for (size_t i = 0; i < utf8.size();) w += fm.advance(decode_utf8(utf8, i));
  return w * font_size;
}

}  // namespace engine
