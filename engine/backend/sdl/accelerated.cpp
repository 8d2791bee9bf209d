#include "engine/backend/sdl/accelerated.h"

#include <cmath>

#include "engine/backend/sdl/labels.h"
#include "engine/backend/sdl/rects.h"

namespace engine::sdl {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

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
  if ((q.from.textured() || q.label) && draw_turned(q)) return;
  SDL_Texture* tex = texture(q);
  if ((q.from.textured() || q.label) && !tex) return;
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
