#include "engine/backend/sdl/accelerated.h"

#include <algorithm>
#include <cmath>

#include "engine/backend/sdl/labels.h"
#include "engine/backend/sdl/rects.h"

namespace engine::sdl {

void AcceleratedDrawer::draw(const DrawList& list, const std::vector<SDL_Rect>& regions, bool whole,
                             FrameStats& stats) {
  const std::vector<Quad>& quads = list.quads;
  for (const SDL_Rect& region : regions) {
    // Drawing starts at the last opaque fill or copy over the whole region (nothing before it
    // shows); black first when there is none.
    size_t first = quads.size();
    while (first > 0 && !(overlap(quads[first - 1].bounds, region) && covers(quads[first - 1], region)))
      --first;
    const bool covered = first > 0;
    first = covered ? first - 1 : 0;
    SDL_RenderSetClipRect(r_, whole ? nullptr : &region);
    if (!covered) fill_opaque(region, SDL_Color{0, 0, 0, 255});
    int current = -2;     // clip index set on the renderer (-1: the region only)
    bool hidden = false;  // the current clip and the region do not meet
    for (size_t i = first; i < quads.size(); ++i) {
      const Quad& q = quads[i];
      if (!whole && !overlap(q.bounds, region)) continue;
      if (q.clip != current) {
        current = q.clip;
        hidden = false;
        SDL_Rect c = q.clip < 0 ? region : list.clip(q.clip);
        if (q.clip < 0 && whole) SDL_RenderSetClipRect(r_, nullptr);
        else if (!whole && !SDL_IntersectRect(&c, &region, &c)) hidden = true;
        else SDL_RenderSetClipRect(r_, &c);
      }
      if (hidden) continue;
      draw(q);
      ++stats.drawn;
    }
    SDL_RenderSetClipRect(r_, nullptr);
  }
}

void AcceleratedDrawer::attach(SDL_Renderer* renderer) {
  r_ = renderer;
  SDL_RendererInfo info{};
  software_ = r_ && SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void AcceleratedDrawer::fill_opaque(const SDL_Rect& r, SDL_Color c) {
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(r_, &r);
}

SDL_Texture* AcceleratedDrawer::texture(const Quad& q) {
  if (q.label) return label_texture(r_, *q.label);
  return q.from.tex ? q.from.tex : q.from.sprite ? sprites_.texture(*q.from.sprite) : nullptr;
}

// A turned copy (no skew, no mirror) as SDL's rotated copy: its software path takes a
// four-corner mesh that lines up with the axes for a plain copy and loses a quarter turn of
// the texture. False for anything else.
bool AcceleratedDrawer::draw_turned(const Quad& q) {
  const SDL_FPoint* p = q.p;  // bottom-left, top-left, top-right, bottom-right on screen
  const float ux = p[2].x - p[1].x, uy = p[2].y - p[1].y;  // along the top edge
  const float vx = p[0].x - p[1].x, vy = p[0].y - p[1].y;  // down the left edge
  const float w = std::sqrt(ux * ux + uy * uy), h = std::sqrt(vx * vx + vy * vy);
  SDL_Rect src;
  if (!parallelogram(q) || !source_rect(q, src)) return false;
  const float cross = ux * vy - uy * vx, dot = ux * vx + uy * vy;
  if (cross <= 0 || std::fabs(dot) > 1e-3f * w * h) return false;
  SDL_Texture* tex = texture(q);
  if (!tex) return false;
  const float cx = (p[0].x + p[2].x) * 0.5f, cy = (p[0].y + p[2].y) * 0.5f;
  const SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
  const double angle = std::atan2(uy, ux) * 180.0 / kPi;
  SDL_SetTextureColorMod(tex, q.color.r, q.color.g, q.color.b);
  SDL_SetTextureAlphaMod(tex, q.color.a);
  return SDL_RenderCopyExF(r_, tex, &src, &dst, angle, nullptr, SDL_FLIP_NONE) == 0;
}

// The parallelogram is tl + a * (tr - tl) + b * (bl - tl) for a, b in 0..1. A pixel is covered
// while it lies less than half a pixel outside an edge, wholly once it lies half a pixel inside:
// the mesh's rings of vertices stand half a pixel out and half a pixel in from each edge, the
// outer ones clear, and the colours between them fade as the coverage does; the outer ring
// reads the texels at the edge.
void AcceleratedDrawer::draw_soft(const Quad& q, SDL_Texture* tex) {
  const SDL_FPoint tl = q.p[1], tr = q.p[2], bl = q.p[0];
  const float ux = tr.x - tl.x, uy = tr.y - tl.y, vx = bl.x - tl.x, vy = bl.y - tl.y;
  const float w = std::sqrt(ux * ux + uy * uy), h = std::sqrt(vx * vx + vy * vy);
  // Half a pixel along each side, and the coverage inside when the side is under a pixel.
  const float da = 0.5f / w, db = 0.5f / h;
  const float a_in = std::min(da, 0.5f), b_in = std::min(db, 0.5f);
  const float ca = std::min(w, 1.f), cb = std::min(h, 1.f);
  const float as[4] = {-da, a_in, 1 - a_in, 1 + da}, bs[4] = {-db, b_in, 1 - b_in, 1 + db};
  const float cover_a[4] = {0, ca, ca, 0}, cover_b[4] = {0, cb, cb, 0};
  const float u0 = q.uv[0], v0 = q.uv[1], u1 = q.uv[2], v1 = q.uv[3];
  SDL_Vertex v[16];
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      SDL_Vertex& x = v[j * 4 + i];
      const float a = as[i], b = bs[j];
      x.position = {tl.x + a * ux + b * vx, tl.y + a * uy + b * vy};
      const float ta = std::clamp(a, 0.f, 1.f), tb = std::clamp(b, 0.f, 1.f);
      x.tex_coord = {u0 + ta * (u1 - u0), v0 + tb * (v1 - v0)};
      x.color = q.color;
      x.color.a = static_cast<Uint8>(std::lround(q.color.a * cover_a[i] * cover_b[j]));
    }
  int idx[9 * 6];
  int n = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const int k = j * 4 + i;
      for (int c : {k, k + 1, k + 5, k, k + 5, k + 4}) idx[n++] = c;
    }
  if (tex) {
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  } else {
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  }
  SDL_RenderGeometry(r_, tex, v, 16, idx, n);
}

void AcceleratedDrawer::draw(const Quad& q) {
  if (q.upright) {
    if (!q.from.textured() && !q.label) {
      if (q.color.a == 255) {
        fill_opaque(q.at, q.color);
        return;
      }
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r_, q.color.r, q.color.g, q.color.b, q.color.a);
      SDL_RenderFillRect(r_, &q.at);
      return;
    }
    if (q.at.w <= 0) return;
    SDL_Texture* tex = texture(q);
    if (!tex) return;
    SDL_SetTextureBlendMode(tex, q.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, q.color.r, q.color.g, q.color.b);
    SDL_SetTextureAlphaMod(tex, q.color.a);
    SDL_RenderCopy(r_, tex, &q.src, &q.at);
    return;
  }
  const bool textured = q.from.textured() || q.label;
  if (software_ && textured && draw_turned(q)) return;
  SDL_Texture* tex = texture(q);
  if (textured && !tex) return;
  if (!software_ && !q.shaded && parallelogram(q)) {
    draw_soft(q, tex);
    return;
  }
  SDL_Vertex v[4];
  // Texture v grows downward: bottom corners take v1.
  const float tu[4] = {q.uv[0], q.uv[0], q.uv[2], q.uv[2]};
  const float tv[4] = {q.uv[3], q.uv[1], q.uv[1], q.uv[3]};
  bool opaque = true;
  for (int i = 0; i < 4; ++i) {
    v[i].position = q.p[i];
    v[i].color = q.shaded ? q.corner[i] : q.color;
    v[i].tex_coord = {tu[i], tv[i]};
    opaque = opaque && v[i].color.a == 255;
  }
  if (tex) {
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  } else {
    SDL_SetRenderDrawBlendMode(r_, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  }
  static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, tex, v, 4, kIdx, 6);
}

}  // namespace engine::sdl
