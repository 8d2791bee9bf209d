#include "engine/backend/sdl/draw_list.h"

#include <algorithm>
#include <cmath>

namespace engine::sdl {

namespace {
// Rounded half up, as lround rounds a number on this side of zero, without a call for it (a
// frame turns every quad's colour): the difference to the whole part is exact.
Uint8 to8(float v) {
  const float x = clamp01(v) * 255.f;
  if (!(x > 0)) return 0;  // NaN too
  const int i = static_cast<int>(x);
  return static_cast<Uint8>(i + (x - static_cast<float>(i) >= 0.5f ? 1 : 0));
}

// a and b mixed by t: a at t = 0, b at t = 1, and a itself when they are equal, so an edge that
// is straight stays straight exactly.
float mix(float a, float b, float t) { return a == b ? a : (1 - t) * a + t * b; }
SDL_FPoint mix(SDL_FPoint a, SDL_FPoint b, float t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t)}; }
}  // namespace

SDL_Color sdl_color(Color c) { return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)}; }

int round_px(float v) {
  if (!(std::fabs(v) < 1e9f)) return static_cast<int>(std::lround(v));
  const int i = static_cast<int>(v);
  const float f = v - static_cast<float>(i);
  return i + (f >= 0.5f ? 1 : f <= -0.5f ? -1 : 0);
}

bool to_visible_part(Quad& q) {
  const SpriteStore::Sprite* s = q.from.sprite;
  if (!s || !s->trimmed()) return true;
  if (s->part.w <= 0 || s->part.h <= 0) return false;
  // The part in the raster's uv, and the quad's uv (u0, v0 at p[1]; u1, v1 at p[3]) cut to it.
  const float pu0 = static_cast<float>(s->part.x) / static_cast<float>(s->w);
  const float pv0 = static_cast<float>(s->part.y) / static_cast<float>(s->h);
  const float pu1 = static_cast<float>(s->part.x + s->part.w) / static_cast<float>(s->w);
  const float pv1 = static_cast<float>(s->part.y + s->part.h) / static_cast<float>(s->h);
  const float u0 = q.uv[0], v0 = q.uv[1], u1 = q.uv[2], v1 = q.uv[3];
  if (u0 == u1 || v0 == v1) return false;
  auto cut = [](float a, float b, float lo, float hi, float& na, float& nb) {
    const bool up = a <= b;
    const float c0 = std::max(std::min(a, b), lo), c1 = std::min(std::max(a, b), hi);
    if (!(c0 < c1)) return false;
    na = up ? c0 : c1, nb = up ? c1 : c0;
    return true;
  };
  float nu0 = 0, nu1 = 0, nv0 = 0, nv1 = 0;
  if (!cut(u0, u1, pu0, pu1, nu0, nu1) || !cut(v0, v1, pv0, pv1, nv0, nv1)) return false;
  // The quad's corners at those uv: along the top (p[1] to p[2]) and bottom (p[0] to p[3])
  // edges, then between them.
  const float s0 = (nu0 - u0) / (u1 - u0), s1 = (nu1 - u0) / (u1 - u0);
  const float t0 = (nv0 - v0) / (v1 - v0), t1 = (nv1 - v0) / (v1 - v0);
  const SDL_FPoint top0 = mix(q.p[1], q.p[2], s0), top1 = mix(q.p[1], q.p[2], s1);
  const SDL_FPoint bot0 = mix(q.p[0], q.p[3], s0), bot1 = mix(q.p[0], q.p[3], s1);
  q.p[0] = mix(top0, bot0, t1), q.p[1] = mix(top0, bot0, t0);
  q.p[2] = mix(top1, bot1, t0), q.p[3] = mix(top1, bot1, t1);
  // The same uv in the texture, which holds only the part.
  q.uv[0] = (nu0 - pu0) / (pu1 - pu0), q.uv[2] = (nu1 - pu0) / (pu1 - pu0);
  q.uv[1] = (nv0 - pv0) / (pv1 - pv0), q.uv[3] = (nv1 - pv0) / (pv1 - pv0);
  return true;
}

bool source_rect(const Quad& q, SDL_Rect& src) {
  int tw = 0, th = 0;
  if (q.label) tw = q.label->tex_w, th = q.label->tex_h;
  else if (q.from.sprite) tw = q.from.sprite->part.w, th = q.from.sprite->part.h;
  else if (SDL_QueryTexture(q.from.tex, nullptr, nullptr, &tw, &th) != 0) return false;
  src = {round_px(q.uv[0] * static_cast<float>(tw)), round_px(q.uv[1] * static_cast<float>(th)), 0, 0};
  src.w = round_px(q.uv[2] * static_cast<float>(tw)) - src.x;
  src.h = round_px(q.uv[3] * static_cast<float>(th)) - src.y;
  return src.w > 0 && src.h > 0;
}

bool copy_rects(const Quad& q, SDL_Rect& src, SDL_Rect& at) {
  if (!source_rect(q, src)) return false;
  // On whole pixels; a raster within a pixel of the drawn size is copied 1:1.
  at = {round_px(q.p[1].x), round_px(q.p[1].y), 0, 0};
  at.w = round_px(q.p[2].x) - at.x;
  at.h = round_px(q.p[0].y) - at.y;
  if (std::abs(at.w - src.w) <= 1) at.w = src.w;
  if (std::abs(at.h - src.h) <= 1) at.h = src.h;
  return src.w > 0 && src.h > 0 && at.w > 0 && at.h > 0;
}

void place(Quad& q, const std::vector<SDL_Rect>& clips) {
  q.at = q.src = {0, 0, 0, 0};
  if (!q.upright) return;
  if (q.from.textured() || q.label) {
    if (!copy_rects(q, q.src, q.at)) q.at = q.src = {0, 0, 0, 0};
  } else {
    // Whole pixels as SDL's own fill takes them.
    const float x = q.p[1].x, y = q.p[1].y, w = q.p[2].x - x, h = q.p[0].y - y;
    q.at = {static_cast<int>(x), static_cast<int>(y), std::max(static_cast<int>(w), 1),
            std::max(static_cast<int>(h), 1)};
  }
  SDL_Rect b = q.at;
  if (q.clip >= 0 && !SDL_IntersectRect(&q.at, &clips[static_cast<size_t>(q.clip)], &b))
    b = {0, 0, 0, 0};
  q.bounds = b;
}

// A textured parallelogram is blended straight into the target (turned, mirrored or sheared),
// where SDL would rasterise its mesh through a buffer of its whole box.
bool parallelogram(const Quad& q) {
  const SDL_FPoint* p = q.p;
  const float ux = p[2].x - p[1].x, uy = p[2].y - p[1].y;
  const float vx = p[0].x - p[1].x, vy = p[0].y - p[1].y;
  if (!(ux * ux + uy * uy > 0) || !(vx * vx + vy * vy > 0)) return false;
  return std::fabs(p[3].x - (p[2].x + vx)) <= 0.01f && std::fabs(p[3].y - (p[2].y + vy)) <= 0.01f;
}

bool covers(const Quad& q, const SDL_Rect& region) {
  if (!hides_its_rect(q)) return false;
  const SDL_Rect& at = q.at;
  return at.w > 0 && at.h > 0 && at.x <= region.x && at.y <= region.y &&
         at.x + at.w >= region.x + region.w && at.y + at.h >= region.y + region.h;
}

}  // namespace engine::sdl
