#include "engine/backend/sdl/labels.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/fonts.h"
#include "engine/text/font.h"
#include "engine/ui/text.h"

namespace engine::sdl {

namespace {

constexpr int kMaxLabelPixels = 4096;   // a label texture side never exceeds this
constexpr long kLabelKeepFrames = 120;  // unused label textures go after this many frames

// A run's glyphs: the font draws them in one colour, the alpha of each pixel its coverage,
// so they are kept as that coverage and the colour.
struct Piece {
  std::vector<Uint8> cov;
  int w = 0, h = 0, x = 0, y = 0;
  Uint32 rgb = 0;
  float alpha = 1;
};

// Straight-alpha "over" of the piece onto dst (w x h pixels, `stride` a row) at its place, its
// alpha multiplied by piece.alpha: ARGB8888 pixels (Uint32), or the alpha alone (Uint8) where
// every piece has one colour; the alpha comes out the same either way.
template <class Px>
void composite(Px* dst, int w, int h, size_t stride, const Piece& p) {
  const int a_mul = static_cast<int>(std::lround(clamp01(p.alpha) * 255.f));
  if (a_mul == 0) return;
  const int x0 = std::max(0, p.x), y0 = std::max(0, p.y);
  const int x1 = std::min(w, p.x + p.w), y1 = std::min(h, p.y + p.h);
  for (int y = y0; y < y1; ++y) {
    Px* d = dst + static_cast<size_t>(y) * stride;
    const Uint8* c = p.cov.data() + static_cast<size_t>(y - p.y) * static_cast<size_t>(p.w);
    for (int x = x0; x < x1; ++x) {
      const int sa = c[x - p.x] * a_mul / 255;
      if (sa == 0) continue;
      const int da = static_cast<int>(static_cast<Uint32>(d[x]) >> (sizeof(Px) == 1 ? 0 : 24));
      const int oa = sa == 255 || da == 0 ? sa : sa + da * (255 - sa) / 255;
      if constexpr (sizeof(Px) == 1) {
        d[x] = static_cast<Px>(oa);
      } else if (sa == 255 || da == 0) {
        d[x] = (static_cast<Uint32>(sa) << 24) | p.rgb;
      } else {
        const Uint32 dp = d[x];
        auto ch = [&](int shift) {
          int sc = static_cast<int>((p.rgb >> shift) & 0xFF), dc = static_cast<int>((dp >> shift) & 0xFF);
          return static_cast<Uint32>((sc * sa + dc * da * (255 - sa) / 255) / std::max(oa, 1)) << shift;
        };
        d[x] = (static_cast<Uint32>(oa) << 24) | ch(16) | ch(8) | ch(0);
      }
    }
  }
}

// An underline's thickness and its drop below the baseline, in parts of the font's pixel size.
constexpr float kUnderlineThickness = 0.06f;
constexpr float kUnderlineDrop = 0.09f;

// A run's glyphs in one colour, kept as their coverage; false when the font draws nothing.
bool glyph_coverage(TTF_Font* font, const std::string& text, SDL_Color fg, Piece& piece) {
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), fg);
  if (!s) return false;
  SDL_Surface* conv = s->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? s
                          : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (conv != s) SDL_FreeSurface(s);
  if (!conv) return false;
  piece.w = conv->w, piece.h = conv->h;
  piece.rgb = (static_cast<Uint32>(fg.r) << 16) | (static_cast<Uint32>(fg.g) << 8) | fg.b;
  piece.cov.resize(static_cast<size_t>(conv->w) * static_cast<size_t>(conv->h));
  for (int y = 0; y < conv->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(conv->pixels) +
                                                      y * conv->pitch);
    for (int x = 0; x < conv->w; ++x)
      piece.cov[static_cast<size_t>(y) * static_cast<size_t>(conv->w) + static_cast<size_t>(x)] =
          static_cast<Uint8>(row[x] >> 24);
  }
  SDL_FreeSurface(conv);
  return true;
}
}  // namespace

// What a label draws, in pixels of its rect's top-left, y-down space: the glyphs of its runs,
// their underlines, the box around both, and whether they share one colour (their alphas may
// differ).
struct Labels::Ink {
  struct Line {
    int x, y, w, h;
    SDL_Color c;
  };
  std::vector<Piece> pieces;
  std::vector<Line> lines;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool one_colour = true, coloured = false;
  SDL_Color colour{};

  void grow(int ax, int ay, int bx, int by) {
    x0 = std::min(x0, static_cast<float>(ax)), y0 = std::min(y0, static_cast<float>(ay));
    x1 = std::max(x1, static_cast<float>(bx)), y1 = std::max(y1, static_cast<float>(by));
  }
  void note(SDL_Color c) {
    if (coloured && (c.r != colour.r || c.g != colour.g || c.b != colour.b)) one_colour = false;
    colour = coloured ? colour : c, coloured = true;
  }
};

void Labels::ink(const Text& text, float ps, Ink& ink, int& runs_shrunk) const {
  const TextLayout& lay = text.layout();
  const Color base = text.color();
  // A run that goes on where the previous one ended (a style change inside a line) is drawn
  // from where the previous one's glyphs ended, not from its laid-out place: the glyphs at a
  // pixel size can be narrower than the layout measured, which would open a gap.
  struct Pen {
    float end = -1, y = 0;  // layout end and line of the last drawn run
    int x = 0;              // pixel where its glyphs ended
  } pen;
  for (const LaidRun& run : lay.runs) {
    if (run.sprite >= 0 || run.text.empty() || !(run.font_size > 0)) continue;
    // Past what one texture can hold (a label far longer than any screen): not drawn.
    if (!(run.y * ps < kMaxLabelPixels) || !(run.x * ps < kMaxLabelPixels)) continue;
    // The whole pixel size at or below the laid-out size: every run of one size in a label
    // draws at the same size, never wider than it was laid out.
    int px = drawn_pixel_size(run.font_size, ps);
    TTF_Font* font = ttf_font(run.bold, px, run.face);
    if (!font) continue;
    // Drawn as the layout measured (unhinted, at a size no larger), a run keeps within the
    // width it was laid out in; should one still overrun it (and its rect's edge, or its
    // clip), it takes the next smaller size.
    const int fit_w = static_cast<int>(std::ceil(run.width * ps)) + 1;
    for (int tries = 0; tries < 3 && px > 4; ++tries) {
      int tw = 0;
      if (TTF_SizeUTF8(font, run.text.c_str(), &tw, nullptr) != 0 || tw <= fit_w) break;
      TTF_Font* smaller = ttf_font(run.bold, px - 1, run.face);
      if (!smaller) break;
      font = smaller, --px;
      if (tries == 0) ++runs_shrunk;
    }
    Color c = run.has_color ? run.color : base;
    float a = run.has_color ? run.color.a * base.a : base.a;
    SDL_Color fg = sdl_color(Color(c.r, c.g, c.b, 1));
    Piece piece;
    if (!glyph_coverage(font, run.text, fg, piece)) continue;
    piece.alpha = a;
    // Pixel position in the rect's y-down space; the surface's top is the font's ascent
    // above the baseline.
    const bool goes_on = run.y == pen.y && std::fabs(run.x - pen.end) < 0.01f;
    int x = goes_on ? pen.x : static_cast<int>(std::lround(run.x * ps));
    int advance = piece.w;
    TTF_SizeUTF8(font, run.text.c_str(), &advance, nullptr);
    pen = {run.x + run.width, run.y, x + advance};
    int y = static_cast<int>(std::lround(run.baseline * ps)) - TTF_FontAscent(font);
    piece.x = x, piece.y = y;
    ink.note(fg);
    ink.grow(x, y, x + piece.w, y + piece.h);
    ink.pieces.push_back(std::move(piece));
    if (run.underline) {
      int th = std::max(1, static_cast<int>(std::lround(px * kUnderlineThickness)));
      int uy = static_cast<int>(std::lround(run.baseline * ps)) +
               std::max(1, static_cast<int>(std::lround(px * kUnderlineDrop)));
      int uw = std::max(1, static_cast<int>(std::lround(run.width * ps)));
      SDL_Color uc = sdl_color(Color(c.r, c.g, c.b, a));
      ink.lines.push_back({x, uy, uw, th, uc});
      ink.note(uc);
      ink.grow(x, uy, x + uw, uy + th);
    }
  }
}

bool Labels::render(const Text& text, float ps, LabelPixels& out, int& runs_shrunk) {
  Ink ink;
  this->ink(text, ps, ink, runs_shrunk);
  if (out.texture) SDL_DestroyTexture(out.texture);
  out.texture = nullptr;
  std::vector<Uint8>().swap(out.coverage);
  // Nothing to show (blank text or no font): an empty entry still caches.
  if (ink.pieces.empty() && ink.lines.empty()) return true;
  int ox = static_cast<int>(std::floor(ink.x0)), oy = static_cast<int>(std::floor(ink.y0));
  int w = std::min(kMaxLabelPixels, static_cast<int>(std::ceil(ink.x1)) - ox);
  int h = std::min(kMaxLabelPixels, static_cast<int>(std::ceil(ink.y1)) - oy);
  if (w <= 0 || h <= 0) return true;
  for (auto& p : ink.pieces) p.x -= ox, p.y -= oy;
  for (auto& l : ink.lines) l.x -= ox, l.y -= oy;
  out.tex_w = w, out.tex_h = h;
  if (!compose(ink, w, h, out)) return false;
  out.x0 = static_cast<float>(ox) / ps;
  out.y0 = static_cast<float>(oy) / ps;
  out.w = static_cast<float>(w) / ps;
  out.h = static_cast<float>(h) / ps;
  return true;
}

bool Labels::compose(const Ink& ink, int w, int h, LabelPixels& out) const {
  if (software_ && ink.one_colour) {
    // A quarter of the memory: the alpha of each pixel, the colour once.
    const size_t uw = static_cast<size_t>(w);
    out.coverage.assign(uw * static_cast<size_t>(h), 0);
    for (auto& p : ink.pieces) composite(out.coverage.data(), w, h, uw, p);
    for (auto& l : ink.lines)
      fill_pixels(out.coverage.data(), w, h, uw, {l.x, l.y, l.w, l.h}, l.c.a);
    out.color = SDL_Color{ink.colour.r, ink.colour.g, ink.colour.b, 255};
    return true;
  }
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!canvas) return false;
  auto* px = static_cast<Uint32*>(canvas->pixels);
  const size_t stride = static_cast<size_t>(canvas->pitch) / 4;
  fill_pixels(px, w, h, stride, {0, 0, w, h}, Uint32{0});
  for (auto& p : ink.pieces) composite(px, w, h, stride, p);
  for (auto& l : ink.lines)
    fill_pixels(px, w, h, stride, {l.x, l.y, l.w, l.h},
                (static_cast<Uint32>(l.c.a) << 24) | (static_cast<Uint32>(l.c.r) << 16) |
                    (static_cast<Uint32>(l.c.g) << 8) | l.c.b);
  out.texture = make_texture(r_, canvas);
  SDL_FreeSurface(canvas);
  if (!out.texture) return false;
  SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
  return true;
}

Labels::~Labels() { drop_all(); }

LabelPixels& Labels::entry(const Text& text, long frame) {
  LabelPixels& l = labels_[&text];
  l.used = frame;
  return l;
}

bool Labels::current(const LabelPixels& l, const Text& text, float pixel_scale) {
  const LifeWatch life = text.life();
  const bool same_owner = !l.owner.expired() && !l.owner.owner_before(life) && !life.owner_before(l.owner);
  return same_owner && l.version == text.version() && l.pixel_scale == pixel_scale;
}

void Labels::drop_all() {
  for (auto& [t, l] : labels_)
    if (l.texture) SDL_DestroyTexture(l.texture);
  labels_.clear();
}

size_t Labels::bytes() const {
  size_t n = 0;
  for (auto& [t, l] : labels_) {
    if (l.texture) n += static_cast<size_t>(l.tex_w) * static_cast<size_t>(l.tex_h) * 4;
    n += l.coverage.size();
  }
  return n;
}

void Labels::drop_stale(long frame) {
  for (auto it = labels_.begin(); it != labels_.end();) {
    if (frame - it->second.used > kLabelKeepFrames || it->second.owner.expired()) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = labels_.erase(it);
    } else {
      ++it;
    }
  }
}

SDL_Texture* label_texture(SDL_Renderer* renderer, LabelPixels& l) {
  if (l.texture || l.coverage.empty()) return l.texture;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, l.tex_w, l.tex_h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  const Uint32 rgb = (static_cast<Uint32>(l.color.r) << 16) |
                     (static_cast<Uint32>(l.color.g) << 8) | l.color.b;
  for (int y = 0; y < l.tex_h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    const Uint8* c = l.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(l.tex_w);
    for (int x = 0; x < l.tex_w; ++x) row[x] = (static_cast<Uint32>(c[x]) << 24) | rgb;
  }
  l.texture = make_texture(renderer, s);
  SDL_FreeSurface(s);
  if (l.texture) {
    SDL_SetTextureBlendMode(l.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(l.texture, SDL_ScaleModeLinear);
  }
  return l.texture;
}

}  // namespace engine::sdl
