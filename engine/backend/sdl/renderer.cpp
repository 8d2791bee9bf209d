#include "engine/backend/sdl/renderer.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/object/world.h"
#include "engine/text/font.h"
#include "engine/text/text.h"
#include "engine/ui/ui.h"

namespace engine::sdl {

namespace {

constexpr int kMaxLabelPixels = 4096;   // a label texture side never exceeds this
constexpr long kLabelKeepFrames = 120;  // unused label textures go after this many frames

Uint8 to8(float v) { return static_cast<Uint8>(std::lround(clamp01(v) * 255.f)); }

SDL_Color sdl_color(Color c) { return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)}; }

// Object scale of a transform, in steps of 1/8 so a label tweened in size is rendered again
// only when the step changes.
float quantised_scale(const ui::Affine& m) {
  float s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  if (!std::isfinite(s)) return 1;
  return std::clamp(std::round(s * 8.f) / 8.f, 0.125f, 8.f);
}

// Straight-alpha "over" of src (ARGB8888) onto dst (ARGB8888) at (dx, dy), with the source
// alpha multiplied by `alpha`.
void composite(SDL_Surface* dst, SDL_Surface* src, int dx, int dy, float alpha) {
  const int a_mul = static_cast<int>(std::lround(clamp01(alpha) * 255.f));
  if (a_mul == 0) return;
  int x0 = std::max(0, dx), y0 = std::max(0, dy);
  int x1 = std::min(dst->w, dx + src->w), y1 = std::min(dst->h, dy + src->h);
  for (int y = y0; y < y1; ++y) {
    auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
    auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + (y - dy) * src->pitch);
    for (int x = x0; x < x1; ++x) {
      Uint32 sp = s[x - dx];
      int sa = static_cast<int>(sp >> 24) * a_mul / 255;
      if (sa == 0) continue;
      Uint32 dp = d[x];
      int da = static_cast<int>(dp >> 24);
      if (sa == 255 || da == 0) {
        d[x] = (static_cast<Uint32>(sa) << 24) | (sp & 0xFFFFFFu);
        continue;
      }
      int oa = sa + da * (255 - sa) / 255;
      auto ch = [&](int shift) {
        int sc = static_cast<int>((sp >> shift) & 0xFF), dc = static_cast<int>((dp >> shift) & 0xFF);
        return static_cast<Uint32>((sc * sa + dc * da * (255 - sa) / 255) / std::max(oa, 1)) << shift;
      };
      d[x] = (static_cast<Uint32>(oa) << 24) | ch(16) | ch(8) | ch(0);
    }
  }
}

void fill(SDL_Surface* dst, int x, int y, int w, int h, SDL_Color c) {
  SDL_Rect r{x, y, w, h};
  SDL_FillRect(dst, &r, SDL_MapRGBA(dst->format, c.r, c.g, c.b, c.a));
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, std::filesystem::path art_dir)
    : r_(renderer), sprites_(renderer, std::move(art_dir)) {}

Renderer::~Renderer() {
  for (auto& [t, l] : labels_)
    if (l.texture) SDL_DestroyTexture(l.texture);
}

void Renderer::drop_textures() {
  for (auto& [t, l] : labels_)
    if (l.texture) SDL_DestroyTexture(l.texture);
  labels_.clear();
  sprites_.reload();
}

void Renderer::draw_frame() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r_, &w, &h) == 0 && w > 0 && h > 0) {
    const auto& cv = ui::canvas();
    if (cv.screen_w != static_cast<float>(w) || cv.screen_h != static_cast<float>(h))
      ui::set_screen_size(static_cast<float>(w), static_cast<float>(h));
  }
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
  draw_tree(world().root());
  // Screen-wide overlays go here, over the whole tree.
  // HOOK(wipe): the screen wipe (engine/transition/wipe.h) draws its cover at its progress.
}

void Renderer::draw_tree(const Object& root) {
  ++frame_;
  stats_ = {};
  clips_.clear();
  for (auto& c : root.children())
    if (c->active_self()) draw_object(*c, 1.f);
  SDL_RenderSetClipRect(r_, nullptr);
  if (frame_ % 60 == 0) drop_stale_labels();
}

void Renderer::draw_object(const Object& o, float alpha) {
  for (auto& comp : o.components()) {
    if (auto* g = dynamic_cast<const CanvasGroup*>(comp.get()); g && g->enabled)
      alpha *= clamp01(std::isfinite(g->alpha) ? g->alpha : 1.f);
  }
  if (alpha <= 0) return;  // nothing below is visible
  bool clip = false;
  for (auto& comp : o.components()) {
    const Component* c = comp.get();
    if (!c->enabled) continue;
    if (auto* img = dynamic_cast<const Image*>(c)) draw_image(o, *img, alpha);
    else if (auto* txt = dynamic_cast<const Text*>(c)) draw_text(o, *txt, alpha);
    else if (dynamic_cast<const ScrollView*>(c)) clip = true;
    // HOOK(particles): a ParticleSystem (engine/fx) draws its live particles here, in the
    // order of the tree, so later siblings cover them.
  }
  if (o.children().empty()) return;
  if (clip) {
    push_clip(o);
    if (clips_.back().w <= 0 || clips_.back().h <= 0) {
      pop_clip();
      return;
    }
  }
  for (auto& c : o.children())
    if (c->active_self()) draw_object(*c, alpha);
  if (clip) pop_clip();
}

void Renderer::draw_quad(const std::array<Vec2, 4>& cc, SDL_Texture* tex, Color tint, const float uv[4]) {
  static const float kFull[4] = {0, 0, 1, 1};
  if (!uv) uv = kFull;
  SDL_Color col = sdl_color(tint);
  if (col.a == 0) return;
  SDL_Vertex v[4];
  // Bottom-left, top-left, top-right, bottom-right; texture v grows downward.
  const float tu[4] = {uv[0], uv[0], uv[2], uv[2]};
  const float tv[4] = {uv[3], uv[1], uv[1], uv[3]};
  for (int i = 0; i < 4; ++i) {
    Vec2 p = ui::canvas_to_screen(cc[i]);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    v[i].position = {p.x, p.y};
    v[i].color = col;
    v[i].tex_coord = {tu[i], tv[i]};
  }
  static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
  if (!tex) SDL_SetRenderDrawBlendMode(r_, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(r_, tex, v, 4, kIdx, 6);
}

void Renderer::draw_image(const Object& o, const Image& img, float alpha) {
  auto lr = ui::local_rect(o);
  if (!(lr[2] > 0) || !(lr[3] > 0)) return;
  float fill = std::isfinite(img.fill) ? clamp01(img.fill) : 1.f;
  if (fill <= 0) return;
  Color tint = img.color;
  tint.a *= alpha;
  if (tint.a <= 0) return;
  ui::Affine m = ui::local_to_canvas(o);
  const float px_scale = ui::canvas().scale * quantised_scale(m);

  SDL_Texture* tex = nullptr;
  float x0 = lr[0], y0 = lr[1], w = lr[2], h = lr[3];
  if (!img.sprite.empty()) {
    const SpriteStore::Sprite* s = sprites_.get(img.sprite, w * px_scale, h * px_scale);
    if (!s) {
      // A visible placeholder for art that is missing: a magenta box.
      ++stats_.placeholders;
      tint = Color(1, 0, 1, alpha);
    } else {
      tex = s->texture;
      if (img.preserve_aspect && s->aspect > 0) {
        float rect_aspect = w / h;
        if (rect_aspect > s->aspect) {
          float nw = h * s->aspect;
          x0 += (w - nw) * 0.5f;
          w = nw;
        } else {
          float nh = w / s->aspect;
          y0 += (h - nh) * 0.5f;
          h = nh;
        }
      }
    }
  }
  float uv[4] = {0, 0, fill, 1};
  float fw = w * fill;
  std::array<Vec2, 4> cc = {m.apply({x0, y0}), m.apply({x0, y0 + h}), m.apply({x0 + fw, y0 + h}),
                            m.apply({x0 + fw, y0})};
  draw_quad(cc, tex, tint, uv);
  ++stats_.images;
}

bool Renderer::render_label(const Text& text, float ps, LabelTexture& out) {
  const TextLayout& lay = text.layout();
  const Color base = text.color();
  struct Piece {
    SDL_Surface* surf;
    int x, y;
    float alpha;
  };
  struct Line {
    int x, y, w, h;
    SDL_Color c;
  };
  std::vector<Piece> pieces;
  std::vector<Line> lines;
  float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
  auto grow = [&](float x0, float y0, float x1, float y1) {
    bx0 = std::min(bx0, x0), by0 = std::min(by0, y0), bx1 = std::max(bx1, x1), by1 = std::max(by1, y1);
  };
  for (const LaidRun& run : lay.runs) {
    if (run.sprite >= 0 || run.text.empty() || !(run.font_size > 0)) continue;
    int px = std::clamp(static_cast<int>(std::lround(run.font_size * ps)), 1, 1000);
    TTF_Font* font = ttf_font(run.bold, px);
    if (!font) continue;
    Color c = run.has_color ? run.color : base;
    float a = run.has_color ? run.color.a * base.a : base.a;
    SDL_Color fg = sdl_color(Color(c.r, c.g, c.b, 1));
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, run.text.c_str(), fg);
    if (!s) continue;
    SDL_Surface* conv = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (conv != s) SDL_FreeSurface(s);
    if (!conv) continue;
    // Pixel position in the rect's y-down space; the surface's top is the font's ascent
    // above the baseline.
    int x = static_cast<int>(std::lround(run.x * ps));
    int y = static_cast<int>(std::lround(run.baseline * ps)) - TTF_FontAscent(font);
    pieces.push_back({conv, x, y, a});
    grow(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + conv->w), static_cast<float>(y + conv->h));
    if (run.underline) {
      int th = std::max(1, static_cast<int>(std::lround(px * 0.06f)));
      int uy = static_cast<int>(std::lround(run.baseline * ps)) + std::max(1, static_cast<int>(std::lround(px * 0.09f)));
      int uw = std::max(1, static_cast<int>(std::lround(run.width * ps)));
      SDL_Color uc = sdl_color(Color(c.r, c.g, c.b, a));
      lines.push_back({x, uy, uw, th, uc});
      grow(static_cast<float>(x), static_cast<float>(uy), static_cast<float>(x + uw), static_cast<float>(uy + th));
    }
  }
  auto free_pieces = [&] {
    for (auto& p : pieces) SDL_FreeSurface(p.surf);
  };
  if (out.texture) SDL_DestroyTexture(out.texture);
  out.texture = nullptr;
  if (pieces.empty() && lines.empty()) {
    free_pieces();
    return true;  // nothing to show (blank text or no font): an empty entry still caches
  }
  int ox = static_cast<int>(std::floor(bx0)), oy = static_cast<int>(std::floor(by0));
  int w = std::min(kMaxLabelPixels, static_cast<int>(std::ceil(bx1)) - ox);
  int h = std::min(kMaxLabelPixels, static_cast<int>(std::ceil(by1)) - oy);
  if (w <= 0 || h <= 0) {
    free_pieces();
    return true;
  }
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!canvas) {
    free_pieces();
    return false;
  }
  SDL_FillRect(canvas, nullptr, 0);
  for (auto& p : pieces) composite(canvas, p.surf, p.x - ox, p.y - oy, p.alpha);
  for (auto& l : lines) fill(canvas, l.x - ox, l.y - oy, l.w, l.h, l.c);
  free_pieces();
  out.texture = SDL_CreateTextureFromSurface(r_, canvas);
  SDL_FreeSurface(canvas);
  if (!out.texture) return false;
  SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
  out.x0 = static_cast<float>(ox) / ps;
  out.y0 = static_cast<float>(oy) / ps;
  out.w = static_cast<float>(w) / ps;
  out.h = static_cast<float>(h) / ps;
  return true;
}

void Renderer::draw_text(const Object& o, const Text& text, float alpha) {
  if (text.text().empty()) return;
  auto lr = ui::local_rect(o);
  ui::Affine m = ui::local_to_canvas(o);
  const float ps = ui::canvas().scale * quantised_scale(m);
  if (!(ps > 0)) return;
  unsigned version = text.version();  // brings the layout up to date
  LabelTexture& lt = labels_[&text];
  const LifeWatch life = text.life();
  const bool same_owner = !lt.owner.expired() && !lt.owner.owner_before(life) && !life.owner_before(lt.owner);
  if (!same_owner || lt.version != version || lt.pixel_scale != ps) {
    lt.owner = text.life();
    lt.version = version;
    lt.pixel_scale = ps;
    ++stats_.label_renders;
    if (!render_label(text, ps, lt)) lt.version = 0;  // try again next frame
  }
  lt.used = frame_;
  ++stats_.labels;
  // Rect space (top-left origin, y down) to local space (pivot origin, y up).
  const float left = lr[0], top = lr[1] + lr[3];
  auto local = [&](float x, float y) { return m.apply({left + x, top - y}); };
  if (lt.texture) {
    float x0 = lt.x0, y0 = lt.y0, x1 = lt.x0 + lt.w, y1 = lt.y0 + lt.h;
    draw_quad({local(x0, y1), local(x0, y0), local(x1, y0), local(x1, y1)}, lt.texture, Color(1, 1, 1, alpha));
  }
  // Inline sprites: one em square ending at the baseline.
  const float label_alpha = text.color().a * alpha;
  for (const LaidRun& run : text.layout().runs) {
    if (run.sprite < 0) continue;
    float em = run.font_size;
    if (!(em > 0)) continue;
    float x0 = run.x, x1 = run.x + em, y1 = run.baseline, y0 = run.baseline - em;
    const SpriteStore::Sprite* s = sprites_.get(text.sprite_image(run.sprite), em * ps, em * ps);
    Color tint = s ? Color(1, 1, 1, label_alpha) : Color(1, 0, 1, label_alpha);
    if (!s) ++stats_.placeholders;
    draw_quad({local(x0, y1), local(x0, y0), local(x1, y0), local(x1, y1)}, s ? s->texture : nullptr, tint);
  }
}

void Renderer::drop_stale_labels() {
  for (auto it = labels_.begin(); it != labels_.end();) {
    if (frame_ - it->second.used > kLabelKeepFrames || it->second.owner.expired()) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = labels_.erase(it);
    } else {
      ++it;
    }
  }
}

void Renderer::push_clip(const Object& o) {
  auto cc = ui::canvas_corners(o);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto& c : cc) {
    Vec2 p = ui::canvas_to_screen(c);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  const auto& cv = ui::canvas();
  x0 = std::clamp(x0, 0.f, cv.screen_w), x1 = std::clamp(x1, 0.f, cv.screen_w);
  y0 = std::clamp(y0, 0.f, cv.screen_h), y1 = std::clamp(y1, 0.f, cv.screen_h);
  SDL_Rect r{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
  r.w = static_cast<int>(std::lround(x1)) - r.x;
  r.h = static_cast<int>(std::lround(y1)) - r.y;
  if (!std::isfinite(x0 + x1 + y0 + y1)) r = {0, 0, 0, 0};
  if (!clips_.empty()) {
    SDL_Rect out;
    if (!SDL_IntersectRect(&clips_.back(), &r, &out)) out = {0, 0, 0, 0};
    r = out;
  }
  clips_.push_back(r);
  if (r.w > 0 && r.h > 0) SDL_RenderSetClipRect(r_, &r);
}

void Renderer::pop_clip() {
  clips_.pop_back();
  if (clips_.empty()) SDL_RenderSetClipRect(r_, nullptr);
  else SDL_RenderSetClipRect(r_, &clips_.back());
}

}  // namespace engine::sdl
