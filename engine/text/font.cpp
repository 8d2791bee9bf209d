#include "engine/text/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
  ~FontState() {
    if (ttf::running()) close_all(*this);
  }
  std::string dir_override;
  bool searched = false;
  std::string path[2];
  unsigned generation = 1;
  std::unique_ptr<FontMetrics> metrics[2];
  std::map<int, ttf::Face*> draw_fonts[2];
};

FontState& state() {
  static FontState s;
  return s;
}

bool file_exists(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void search_fonts() {
  FontState& s = state();
  if (s.searched) return;
  s.searched = true;
  std::vector<std::string> dirs;
  if (!s.dir_override.empty()) dirs.push_back(s.dir_override);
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
  const char* names[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  for (int b = 0; b < 2; ++b) {
    for (const auto& d : dirs) {
      std::string p = d + "/" + names[b];
      if (file_exists(p)) {
        s.path[b] = p;
        break;
      }
    }
  }
  if (s.path[0].empty())
    log("text: DejaVuSans.ttf not found; text is measured with fallback metrics");
  // A missing bold face falls back to the regular one.
  if (s.path[1].empty()) s.path[1] = s.path[0];
}

void close_all(FontState& s) {
  for (int b = 0; b < 2; ++b) {
    s.metrics[b].reset();
    for (auto& [size, f] : s.draw_fonts[b]) ttf::close_face(f);
    s.draw_fonts[b].clear();
    s.path[b].clear();
  }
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

FontMetrics::FontMetrics(bool bold) : dense_(kDense, -1.f) {
  const std::string& p = font_path(bold);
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
  line_gap_ = skip > ascent_ + descent_ ? skip - ascent_ - descent_ : 0;
}

FontMetrics::~FontMetrics() { ttf::close_face(font_); }

bool FontMetrics::shows(char32_t cp) const {
  // Spaces, tabs and line feeds are laid out, not drawn.
  return !font_ || cp == U'\n' || cp == U'\t' || ttf::has_glyph(*font_, cp);
}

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

FontMetrics& font_metrics(bool bold) {
  auto& m = state().metrics[bold ? 1 : 0];
  if (!m) m = std::make_unique<FontMetrics>(bold);
  return *m;
}

ttf::Face* draw_face(bool bold, int pixel_size) {
  if (pixel_size < 1) pixel_size = 1;
  if (pixel_size > 4096) pixel_size = 4096;
  auto& cache = state().draw_fonts[bold ? 1 : 0];
  auto it = cache.find(pixel_size);
  if (it != cache.end()) return it->second;
  const std::string& p = font_path(bold);
  // As the layout measures: unhinted, no kerning, so a run draws as wide as it was laid out.
  ttf::Face* f = p.empty() ? nullptr : ttf::open_face(p, pixel_size);
  cache[pixel_size] = f;
  return f;
}

int drawn_pixel_size(float font_size, float pixel_scale) {
  const float px = std::floor(font_size * pixel_scale + 1e-3f);
  return std::isfinite(px) ? static_cast<int>(std::clamp(px, 1.f, 1000.f)) : 1;
}

float drawn_width(bool bold, float font_size, float pixel_scale, const std::string& utf8) {
  if (pixel_scale > 0 && std::isfinite(pixel_scale))
    if (ttf::Face* f = draw_face(bold, drawn_pixel_size(font_size, pixel_scale)))
      return static_cast<float>(ttf::text_width(*f, utf8)) / pixel_scale;
  FontMetrics& fm = font_metrics(bold);
  float w = 0;
  for (size_t i = 0; i < utf8.size();) w += fm.advance(decode_utf8(utf8, i));
  return w * font_size;
}

}  // namespace engine
