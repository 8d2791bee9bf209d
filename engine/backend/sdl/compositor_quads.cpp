#include <algorithm>
#include <cmath>

#include "engine/backend/sdl/compositor.h"
#include "engine/backend/sdl/labels.h"
#include "engine/backend/sdl/rects.h"

// The software compositor's drawing of one quad: straight into the target's pixels where our
// kernels draw it, else through SDL.
namespace engine::sdl {

namespace {
// Scaled copies of at most this many pixels are kept at their drawn size, this many at most,
// each until it has gone unused for kScaledKeepFrames.
constexpr int kScaledPixels = 64 * 64;
constexpr size_t kScaledMost = 1024;
constexpr long kScaledKeepFrames = 120;
// A plain parallelogram's pixels (a turned bar, a swinging string): white, drawn turned with
// its tint, its edges soft.
const Uint32 kWhite[4 * 4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                              0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                              0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                              0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
}  // namespace

bool Compositor::through_sdl(Pass& pass) {
  if (pass.beside) pass.failed = true;
  return !pass.beside;
}

bool Compositor::direct(const Pass& pass) {
  if (!pass.beside) SDL_RenderFlush(r_);  // what SDL still holds goes first (bands: done before)
  return true;
}

Pixels Compositor::pixels(const Quad& q) {
  if (q.from.sprite && q.from.sprite->pixels) return pixels_of(q.from.sprite->pixels);
  return pixels_of(q.from.tex ? q.from.tex : q.from.sprite ? q.from.sprite->texture : nullptr);
}

void Compositor::fill_opaque(const SDL_Rect& r, SDL_Color c, Pass& pass) {
  if (!pass.beside) {
    sdl_.fill_opaque(r, c);
    return;
  }
  // The value SDL's own fill would write (the target's format, alpha included).
  SDL_Rect d;
  if (!SDL_IntersectRect(&r, &pass.clip, &d)) return;
  const Uint32 value = SDL_MapRGBA(target_->format, c.r, c.g, c.b, c.a);
  fill_pixels(static_cast<Uint32*>(target_->pixels), target_->w, target_->h,
              static_cast<size_t>(target_->pitch) / 4, d, value);
}

bool Compositor::draw_scaled(const Quad& q, const Pixels& px, const SDL_Rect& src,
                             const SDL_Rect& at, Pass& pass) {
  if (static_cast<long>(at.w) * at.h > kScaledPixels || !px.px)
    return blend_scaled(target_, pass.clip, px, src, at, q.color);
  const ScaledKey key{px.px, q.from.serial, src, at.w, at.h};
  // Bands beside others only read the kept ones: they are made and noted on the drawing thread
  // alone.
  auto it = scaled_.find(key);
  Scaled* found = it == scaled_.end() ? nullptr : &it->second;
  if (!found && !pass.beside && scaled_.size() < kScaledMost) {
    Scaled made;
    made.px.resize(static_cast<size_t>(at.w) * static_cast<size_t>(at.h));
    if (scale_pixels(px, src, at.w, at.h, made.px.data()))
      found = &scaled_.emplace(key, std::move(made)).first->second;
  }
  if (!found) return blend_scaled(target_, pass.clip, px, src, at, q.color);
  if (!pass.beside) found->used = frame_;
  const Pixels kept{found->px.data(), at.w * 4, at.w, at.h};
  return blend_copy(target_, pass.clip, kept, {0, 0, at.w, at.h}, {at.x, at.y}, q.color, true);
}

size_t Compositor::kept_bytes() const {
  size_t n = still_.bytes();
  for (const auto& [key, copy] : scaled_) n += copy.px.size() * sizeof(Uint32);
  return n;
}

void Compositor::drop_stale(long frame) {
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    if (frame - it->second.used > kScaledKeepFrames) it = scaled_.erase(it);
    else ++it;
  }
}

// A label kept as coverage: an upright 1:1 copy is blended from it straight into the target;
// anything else draws its ARGB texture, made for it now, as any other label's.
void Compositor::draw_label(const Quad& q, Pass& pass) {
  LabelPixels& l = *q.label;
  if (q.upright) {
    const SDL_Rect &src = q.src, &at = q.at;
    if (at.w <= 0) return;
    if (at.w == src.w && at.h == src.h && direct(pass) &&
        blend_coverage(target_, pass.clip, l.coverage.data(), l.tex_w, l.tex_h, l.tex_w, src,
                       {at.x, at.y}, l.color, q.color)) {
      ++pass.direct;
      return;
    }
  }
  if (!l.texture && !through_sdl(pass)) return;  // made on the drawing thread alone
  Quad argb = q;
  argb.label = nullptr;
  argb.from.tex = label_texture(r_, l);
  if (argb.from.tex) draw(argb, pass);
}

void Compositor::draw(const Quad& q, Pass& pass) {
  if (q.label) {
    draw_label(q, pass);
    return;
  }
  if (q.upright && q.at.w <= 0) return;
  if (draw_direct(q, pass)) {
    ++pass.direct;
    return;
  }
  if (!through_sdl(pass)) return;  // failed: the band is drawn again alone
  sdl_.draw(q);
}

bool Compositor::draw_direct(const Quad& q, Pass& pass) {
  const SDL_FPoint* p = q.p;
  if (q.upright && !q.from.textured()) {
    if (q.color.a < 255) return direct(pass) && blend_fill(target_, pass.clip, q.at, q.color);
    if (!pass.beside) return false;  // SDL's own fill sets opaque pixels as fast
    fill_opaque(q.at, q.color, pass);
    return true;
  }
  if (q.upright) {
    const SDL_Rect &src = q.src, &at = q.at;
    if (!direct(pass)) return false;
    const Pixels px = pixels(q);
    // Scaled (a raster standing in while the one of this size is made): filtered straight
    // into the target, where SDL would first scale it into a buffer of the drawn size.
    return at.w == src.w && at.h == src.h
               ? blend_copy(target_, pass.clip, px, src, {at.x, at.y}, q.color, !q.opaque)
               : draw_scaled(q, px, src, at, pass);
  }
  SDL_Rect src;
  // A textured parallelogram is blended straight into the target (turned, mirrored or
  // sheared), where SDL would rasterise its mesh through a buffer of its whole box.
  if (q.from.textured())
    return parallelogram(q) && source_rect(q, src) && direct(pass) &&
           blend_turned(target_, pass.clip, pixels(q), src, p[1], p[2], p[0], q.color);
  // A shaded rectangle (the cells of a wipe's edge).
  if (q.shaded)
    return p[0].x == p[1].x && p[2].x == p[3].x && p[1].y == p[2].y && p[0].y == p[3].y &&
           p[1].x < p[2].x && p[1].y < p[0].y && direct(pass) &&
           blend_shaded(target_, pass.clip, {p[1].x, p[1].y, p[2].x - p[1].x, p[0].y - p[1].y}, q.corner);
  return parallelogram(q) && direct(pass) &&
         blend_turned(target_, pass.clip, {kWhite, 16, 4, 4}, {0, 0, 4, 4}, p[1], p[2], p[0], q.color);
}

}  // namespace engine::sdl
