/*
 * Draws into 32-bit surfaces on the CPU: pictures, coverage masks, four-colour gradients,
 * premultiplied pictures and plain fills. Each blend function checks the formats, cuts the
 * rectangle down to the visible part, locks the target and then works row by row; most build or
 * find a row of ARGB pixels and pass it to the shared row kernel. They return false when they
 * cannot do the job, with the target untouched, and true when it is done or nothing shows. The
 * texture helpers supply the sources: make_texture() gives a software renderer's textures the
 * format and access that pixels_of() asks for.
 */
#include "engine/backend/sdl/blend.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/backend/sdl/blend_kernels.h"

namespace engine::sdl {

using namespace blend_kernels;


// On a software renderer the result is a streaming ARGB8888 texture, whose pixels can be reached
// later; other renderers get SDL's own choice. Returns null on failure. The surface stays the
// caller's.
SDL_Texture* make_texture(SDL_Renderer* renderer, SDL_Surface* surface) {
  if (!renderer || !surface) return nullptr;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
    return SDL_CreateTextureFromSurface(renderer, surface);
  if (SDL_ISPIXELFORMAT_INDEXED(surface->format->format)) {  // a palette: converted first
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    // The recursion is one level deep: the converted surface is no longer indexed. SDL_FreeSurface
    // accepts the null of a failed conversion.
    SDL_Texture* tex = argb ? make_texture(renderer, argb) : nullptr;
    SDL_FreeSurface(argb);
    return tex;
  }
  SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h);
  if (!tex) return nullptr;
  // Converted straight into the texture's pixels: a raster is never held twice over.
  void* px = nullptr;
  int pitch = 0;
  bool ok = SDL_LockTexture(tex, nullptr, &px, &pitch) == 0;
  if (ok) {
    SurfaceLock lock(surface);
    const Uint32 format = surface->format->format;
    // These two formats differ only in where red and blue stand, so they are copied or swapped
    // directly. Rows go one at a time because the surface and the texture may have different
    // pitches.
    if (lock.ok && (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888)) {
      for (int y = 0; y < surface->h; ++y) {
        const auto* from = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface->pixels) + static_cast<long>(y) * surface->pitch);
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(px) + static_cast<long>(y) * pitch);
        if (format == SDL_PIXELFORMAT_ARGB8888) std::copy(from, from + surface->w, to);
        else
          for (int x = 0; x < surface->w; ++x) to[x] = swap_red_blue(from[x]);
      }
    } else {
      ok = lock.ok && SDL_ConvertPixels(surface->w, surface->h, format, surface->pixels,
                                        surface->pitch, SDL_PIXELFORMAT_ARGB8888, px, pitch) == 0;
    }
    SDL_UnlockTexture(tex);
  }
  // A locked streaming texture does not promise its old contents, so one that was not filled is
  // dropped rather than returned.
  if (!ok) SDL_DestroyTexture(tex), tex = nullptr;
  return tex;
}

// Works in place and leaves the surface's format field as it was; the caller has to account for
// the new channel order. Surfaces without four bytes per pixel are left alone.
void swap_red_blue(SDL_Surface* s) {
  if (!s || !s->pixels || s->format->BytesPerPixel != 4) return;
  for (int y = 0; y < s->h; ++y) {
    auto* p = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<long>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x) p[x] = swap_red_blue(p[x]);
  }
}

// SDL's RGB888 also takes 32 bits per pixel, with the colours where ARGB8888 has them and the top
// byte unused, so the same kernels serve both.
bool blendable_target(const SDL_Surface* t) {
  return t && t->pixels && t->format &&
         (t->format->format == SDL_PIXELFORMAT_ARGB8888 || t->format->format == SDL_PIXELFORMAT_RGB888);
}

// The pointer is returned with no lock held, so a surface that needs locking is refused. The
// result is only good while the surface lives.
Pixels pixels_of(SDL_Surface* s) {
  if (!s || !s->pixels || s->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(s))
    return {};
  return {s->pixels, s->pitch, s->w, s->h};
}

// Meant for textures of a software renderer, since the pointer is used after the unlock. Anything
// but a streaming ARGB8888 texture gives an empty result.
Pixels pixels_of(SDL_Texture* tex) {
  Uint32 format = 0;
  int access = 0, w = 0, h = 0;
  if (!tex || SDL_QueryTexture(tex, &format, &access, &w, &h) != 0 ||
      format != SDL_PIXELFORMAT_ARGB8888 || access != SDL_TEXTUREACCESS_STREAMING)
    return {};
  void* px = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(tex, nullptr, &px, &pitch) != 0) return {};
  SDL_UnlockTexture(tex);  // a software renderer's: a plain surface, its pixels stay where they are
  return {px, pitch, w, h};
}


// Copies src to the point at, one source pixel to one target pixel, with the colour modulated by
// mod. Columns and rows cut off on the target are skipped in the source as well: with at.x = -10,
// src.x = 0 and dst.x = 0, reading starts at source column 0 + 0 + 10 = 10.
bool blend_copy(SDL_Surface* target, const SDL_Rect& clip, const Pixels& from, const SDL_Rect& src,
                SDL_Point at, SDL_Color mod, bool blend) {
  if (!blendable_target(target) || !readable(from, src)) return false;
  SDL_Rect dst;
  if (!visible_part(target, clip, SDL_Rect{at.x, at.y, src.w, src.h}, dst))
    return true;  // nothing shows
  Locked in(target, from, mod);
  if (!in.ok) return false;
  prefetch(static_cast<const Uint8*>(in.px) + static_cast<long>(src.y + dst.y - at.y) * in.pitch +
               (src.x + dst.x - at.x) * 4,
           in.pitch, dst.w * 4, dst.h);
  prefetch(target, dst);
  // Rows can be copied unread only when neither blending nor modulation would change a pixel; m
  // holds the four channels of mod.
  const bool plain = !blend && in.m[0] == 255 && in.m[1] == 255 && in.m[2] == 255 && in.m[3] == 255;
  for (int y = dst.y; y < dst.y + dst.h; ++y) {
    const auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(in.px) +
                                                    static_cast<long>(src.y + y - at.y) * in.pitch) +
                    (src.x + dst.x - at.x);
    if (plain) std::copy(s, s + dst.w, pixel_row(target, dst.x, y));  // an opaque picture as it is
    else row(s, pixel_row(target, dst.x, y), dst.w, in.m, blend);
  }
  return true;
}

// The mask has one byte per pixel, which becomes the alpha of a pixel in the given colour:
// coverage 128 with pure red makes 0x80FF0000. The alpha of color is not used; overall
// transparency comes from mod.
bool blend_coverage(SDL_Surface* target, const SDL_Rect& clip, const Uint8* coverage, int w, int h,
                    int pitch, const SDL_Rect& src, SDL_Point at, SDL_Color color, SDL_Color mod) {
  // The source rectangle has to lie wholly inside the w x h mask, since the loops below read it
  // without further checks.
  if (!blendable_target(target) || !coverage || src.x < 0 || src.y < 0 || src.w <= 0 ||
      src.h <= 0 || src.x + src.w > w || src.y + src.h > h || pitch < w)
    return false;
  SDL_Rect dst;
  if (!visible_part(target, clip, SDL_Rect{at.x, at.y, src.w, src.h}, dst))
    return true;  // nothing shows
  SurfaceLock lock(target);
  if (!lock.ok) return false;
  Uint32 m[4];
  split(mod, m);
  const Uint32 rgb = (static_cast<Uint32>(color.r) << 16) | (static_cast<Uint32>(color.g) << 8) |
                     color.b;
  prefetch(coverage + static_cast<long>(src.y + dst.y - at.y) * pitch + (src.x + dst.x - at.x),
           pitch, dst.w, dst.h);
  prefetch(target, dst);
  // Each row is spread into the ARGB pixels it stands for, then blended as a copy of them.
  std::vector<Uint32>& line = row_buffer(static_cast<size_t>(dst.w));
  for (int y = dst.y; y < dst.y + dst.h; ++y) {
    const Uint8* c = coverage + static_cast<long>(src.y + y - at.y) * pitch + (src.x + dst.x - at.x);
    for (int x = 0; x < dst.w; ++x)
      line[static_cast<size_t>(x)] = (static_cast<Uint32>(c[x]) << 24) | rgb;
    row(line.data(), pixel_row(target, dst.x, y), dst.w, m, true);
  }
  return true;
}

// Corners come as bottom-left, top-left, top-right, bottom-right. For each row the colours of the
// left and right edges are interpolated by height, and the pixels between them by a constant step.
bool blend_shaded(SDL_Surface* target, const SDL_Rect& clip, const SDL_FRect& box,
                  const SDL_Color corner[4]) {
  // Written as !(w > 0) so that NaN is refused too. The sum is not finite if any of the four is
  // infinite or NaN, which would make the conversions to int below undefined.
  if (!blendable_target(target) || !(box.w > 0) || !(box.h > 0) ||
      !std::isfinite(box.x + box.y + box.w + box.h))
    return false;
  // The pixels whose centres lie inside the box.
  const int x0 = static_cast<int>(std::ceil(box.x - 0.5f)),
            x1 = static_cast<int>(std::ceil(box.x + box.w - 0.5f));
  // A centre on the top edge counts and one on the bottom edge does not: y = 10.5 with h = 2 gives
  // rows 10 and 11. Boxes that share an edge therefore do not draw the same row twice. Columns
  // work the same way.
  const int y0 = static_cast<int>(std::ceil(box.y - 0.5f)),
            y1 = static_cast<int>(std::ceil(box.y + box.h - 0.5f));
  SDL_Rect dst;
  if (!visible_part(target, clip, SDL_Rect{x0, y0, x1 - x0, y1 - y0}, dst))
    return true;  // nothing shows
  SurfaceLock lock(target);
  if (!lock.ok) return false;
  const Uint32 white[4] = {255, 255, 255, 255};
  // Channels of a colour, and a colour of channels: blue, green, red, alpha as the pixels hold them.
  auto channels = [](SDL_Color c, float* out) {
    out[0] = c.b, out[1] = c.g, out[2] = c.r, out[3] = c.a;
  };
  float bl[4], tl[4], tr[4], br[4];
  channels(corner[0], bl), channels(corner[1], tl), channels(corner[2], tr), channels(corner[3], br);
  prefetch(target, dst);
  std::vector<Uint32>& line = row_buffer(static_cast<size_t>(dst.w));
  for (int y = dst.y; y < dst.y + dst.h; ++y) {
    // How far down the box the row's centre lies, 0 at the top and 1 at the bottom.
    const float v = std::clamp((static_cast<float>(y) + 0.5f - box.y) / box.h, 0.f, 1.f);
    float left[4], step[4];
    for (int i = 0; i < 4; ++i) {
      left[i] = tl[i] + (bl[i] - tl[i]) * v;
      // The change per pixel is taken over the full box width, not the clipped one, so clipping
      // does not alter the gradient.
      step[i] = (tr[i] + (br[i] - tr[i]) * v - left[i]) / box.w;
    }
    // Each channel steps along the row in 16.16 fixed point, rounded to the nearest; the
    // centres of the pixels drawn lie inside the box, so no step leaves the corners' range.
    const float u0 = static_cast<float>(dst.x) + 0.5f - box.x;
    int32_t at[4], by[4];
    for (int i = 0; i < 4; ++i) {
      // The added 32768 is one half, so the later shift by 16 rounds: 100.5 becomes 6586368 +
      // 32768 = 6619136, which shifts down to 101.
      at[i] = static_cast<int32_t>(std::lround((left[i] + step[i] * u0) * 65536.f)) + 32768;
      by[i] = static_cast<int32_t>(std::lround(step[i] * 65536.f));
    }
    // Shared by both loops below: where the SSE2 loop is built it finishes the row, and the plain
    // loop finds nothing left.
    int x = 0;
#if defined(__SSE2__)
    // The four channels in the four lanes; the packs saturate to 0..255.
    __m128i acc = _mm_set_epi32(at[3], at[2], at[1], at[0]);
    const __m128i inc = _mm_set_epi32(by[3], by[2], by[1], by[0]);
    for (; x < dst.w; ++x) {
      const __m128i c = _mm_srai_epi32(acc, 16);
      const __m128i c16 = _mm_packs_epi32(c, c);
      line[static_cast<size_t>(x)] = static_cast<Uint32>(_mm_cvtsi128_si32(_mm_packus_epi16(c16, c16)));
      acc = _mm_add_epi32(acc, inc);
    }
#endif
    for (; x < dst.w; ++x) {
      Uint32 p = 0;
      for (int i = 0; i < 4; ++i) {
        p |= static_cast<Uint32>(std::clamp(at[i] >> 16, 0, 255)) << (8 * i);
        at[i] += by[i];
      }
      line[static_cast<size_t>(x)] = p;
    }
    // White leaves the colours unmodulated. The row is blended because the corners may be
    // transparent.
    row(line.data(), pixel_row(target, dst.x, y), dst.w, white, true);
  }
  return true;
}

// The source colours are already multiplied by their alpha, so each channel is source + target *
// (255 - alpha) / 255. Half-transparent red, 0x80800000, over white gives red 128 + 127 = 255 and
// green 0 + 127 = 127.
bool blend_premultiplied(SDL_Surface* target, const SDL_Rect& clip, const Pixels& from,
                         const SDL_Rect& src, SDL_Point at) {
  if (!blendable_target(target) || !readable(from, src)) return false;
  SDL_Rect dst;
  if (!visible_part(target, clip, SDL_Rect{at.x, at.y, src.w, src.h}, dst))
    return true;  // nothing shows
  SurfaceLock lock(target);
  if (!lock.ok) return false;
  prefetch(static_cast<const Uint8*>(from.px) +
               static_cast<long>(src.y + dst.y - at.y) * from.pitch + (src.x + dst.x - at.x) * 4,
           from.pitch, dst.w * 4, dst.h);
  prefetch(target, dst);
  for (int y = dst.y; y < dst.y + dst.h; ++y) {
    const auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from.px) +
                                                    static_cast<long>(src.y + y - at.y) * from.pitch) +
                    (src.x + dst.x - at.x);
    Uint32* d = pixel_row(target, dst.x, y);
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    for (; x + 4 <= dst.w; x += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
      const __m128i alpha = _mm_srli_epi32(p, 24);
      // The whole pixel has to be zero, not just its alpha: a premultiplied pixel with alpha 0 and
      // some colour still adds light to the target.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, zero)) == 0xFFFF) continue;  // all four clear
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), p);  // all four opaque: they replace it
        continue;
      }
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
      auto half = [&](__m128i ps, __m128i ts) {
        // Selector 0xFF copies lane 3, the alpha, over all four lanes of each of the two pixels.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ps, 0xFF), 0xFF);
        return _mm_add_epi16(ps, div255x8(_mm_mullo_epi16(ts, _mm_sub_epi16(full, a))));
      };
      // Widened to 16 bits per channel because the products reach 255 * 255 = 65025, which still
      // fits an unsigned lane.
      const __m128i lo = half(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(t, zero));
      const __m128i hi = half(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(t, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
    }
#endif
    // Finishes the up to three pixels left over by the groups of four, or the whole row without
    // SSE2. The cap at 255 matches the saturating pack above, for colours larger than their alpha
    // allows.
    for (; x < dst.w; ++x) {
      const Uint32 p = s[x], inv = 255 - (p >> 24);
      Uint32 out = 0;
      for (int i = 0; i < 4; ++i)
        out |= std::min<Uint32>(255, ((p >> (8 * i)) & 0xFF) + div255(((d[x] >> (8 * i)) & 0xFF) * inv))
               << (8 * i);
      d[x] = out;
    }
  }
  return true;
}

// Blends one colour over the rectangle, with the alpha of c as its opacity; at alpha 255 nothing
// of the target remains.
bool blend_fill(SDL_Surface* target, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color c) {
  if (!blendable_target(target)) return false;
  SDL_Rect dst;
  if (!visible_part(target, clip, rect, dst)) return true;
  SurfaceLock lock(target);
  if (!lock.ok) return false;
  Uint32 m[4];
  split(c, m);
  // One colour over every pixel: its premultiplied part is the same for all of them, only the
  // destination's share is worked out per pixel (as over() would: the fill is opaque white
  // modulated by c).
  const Uint32 a = m[3], inv = 255 - a;
  Uint32 pre[4];
  // For red 200, green 100, blue 0 at alpha 128 the fixed parts are 100, 50 and 0. Over white each
  // channel then gains 127, giving 227, 177 and 127.
  for (int i = 0; i < 3; ++i) pre[i] = div255(m[i] * a);
  // Alpha is not multiplied by itself: the target's alpha becomes a plus what remains of its old
  // value.
  pre[3] = a;
  prefetch(target, dst);
  for (int y = dst.y; y < dst.y + dst.h; ++y) {
    Uint32* d = pixel_row(target, dst.x, y);
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // _mm_set_epi16 takes the highest lane first, so blue lands in lane 0, as in the unpacked
    // pixels. The four values stand twice because a register holds two pixels.
    const __m128i add = _mm_set_epi16(static_cast<short>(pre[3]), static_cast<short>(pre[2]),
                                      static_cast<short>(pre[1]), static_cast<short>(pre[0]),
                                      static_cast<short>(pre[3]), static_cast<short>(pre[2]),
                                      static_cast<short>(pre[1]), static_cast<short>(pre[0]));
    const __m128i by = _mm_set1_epi16(static_cast<short>(inv));
    for (; x + 4 <= dst.w; x += 4) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
      const __m128i lo = _mm_add_epi16(div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), by)), add);
      const __m128i hi = _mm_add_epi16(div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), by)), add);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < dst.w; ++x) {
      Uint32 out = 0;
      // No cap is needed here: the fixed part is at most a and the target's share at most 255 - a,
      // so a channel cannot run into the next one.
      for (int i = 0; i < 4; ++i)
        out |= (pre[i] + div255(((d[x] >> (8 * i)) & 0xFF) * inv)) << (8 * i);
      d[x] = out;
    }
  }
  return true;
}

}  // namespace engine::sdl
