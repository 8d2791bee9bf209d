#pragma once
// The pixel kernels blend.cpp and blend_filtered.cpp share: "over" as SDL's blitter computes it,
// four pixels at a time with SSE2, one row at a time, and the target's rows and locks.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__)
#define VM_ALWAYS_INLINE __attribute__((always_inline))
#define VM_NEVER_INLINE __attribute__((noinline))
#else
#define VM_ALWAYS_INLINE
#define VM_NEVER_INLINE
#endif

#include "engine/backend/sdl/blend.h"

namespace engine::sdl::blend_kernels {

// ABGR8888 to ARGB8888 and back: red and blue trade places.
inline Uint32 swap_red_blue(Uint32 p) {
  return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}

// a and b mixed, all four channels: a at w = 0, b at w = 256.
inline Uint32 mix(Uint32 a, Uint32 b, Uint32 w) {
  const Uint32 rb = ((((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w)) >> 8) & 0xFF00FFu;
  const Uint32 ag = (((a >> 8) & 0xFF00FFu) * (256 - w) + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
  return rb | ag;
}

// Whether the modulation mod (split()'s channels) is opaque white: it leaves the pixels as
// they are.
inline bool unmodulated(const Uint32 mod[4]) {
  return mod[0] == 255 && mod[1] == 255 && mod[2] == 255 && mod[3] == 255;
}

// x / 255 rounded down, exact for 0 <= x <= 255 * 255.
inline Uint32 div255(Uint32 x) { return (x + 1 + (x >> 8)) >> 8; }

// What one pixel becomes, as SDL's blitter computes it: the source's channels times the
// modulation, then (blending) premultiplied by the modulated alpha and laid over dst.
// mod: the modulation, blue in the low byte as the pixels hold it.
inline Uint32 over(Uint32 s, Uint32 d, const Uint32 mod[4], bool blend) {
  Uint32 c[4], out = 0;
  for (int i = 0; i < 4; ++i) c[i] = div255(((s >> (8 * i)) & 0xFF) * mod[i]);
  if (!blend) return c[0] | (c[1] << 8) | (c[2] << 16) | (c[3] << 24);
  const Uint32 a = c[3], inv = 255 - a;
  for (int i = 0; i < 3; ++i)
    out |= (div255(c[i] * a) + div255(((d >> (8 * i)) & 0xFF) * inv)) << (8 * i);
  return out | ((a + div255((d >> 24) * inv)) << 24);
}

#if defined(__SSE2__)
inline __m128i div255x8(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// over() for two pixels spread to 16 bits a channel.
inline __m128i over2(__m128i s, __m128i d, __m128i mod) {
  s = div255x8(_mm_mullo_epi16(s, mod));
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  // Colours take the alpha, the alpha itself is kept (times 255 / 255).
  const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i by = _mm_or_si128(_mm_andnot_si128(alpha_lanes, a),
                                  _mm_and_si128(alpha_lanes, _mm_set1_epi16(255)));
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
  return _mm_add_epi16(div255x8(_mm_mullo_epi16(s, by)), div255x8(_mm_mullo_epi16(d, inv)));
}

// Lanes n..3 of v (n of 1..3) set to its lane 0: blended as the others are (each lane by
// itself), they change nothing that is kept, and a group of clear or opaque pixels stays one.
inline __m128i pad_part(__m128i v, int n) {
  const __m128i inside = _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_setr_epi32(0, 1, 2, 3));
  return _mm_or_si128(_mm_and_si128(inside, v), _mm_andnot_si128(inside, _mm_shuffle_epi32(v, 0)));
}

// n of 1..4 pixels from p, in a group of four padded as pad_part() pads it; read lane by lane
// rather than through a buffer, which a read of all four after the writes of fewer would wait
// for.
inline __m128i load_pixels(const Uint32* p, int n) {
  if (n >= 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i one = _mm_cvtsi32_si128(static_cast<int>(p[0]));
  if (n == 1) return _mm_shuffle_epi32(one, 0);
  const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  if (n == 2) return _mm_shuffle_epi32(two, _MM_SHUFFLE(0, 0, 1, 0));
  return _mm_shuffle_epi32(_mm_unpacklo_epi64(two, _mm_cvtsi32_si128(static_cast<int>(p[2]))),
                           _MM_SHUFFLE(0, 2, 1, 0));
}

// The first n of 1..4 pixels of v to p.
inline void store_pixels(Uint32* p, __m128i v, int n) {
  if (n >= 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else if (n == 1) {
    p[0] = static_cast<Uint32>(_mm_cvtsi128_si32(v));
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    if (n == 3) p[2] = static_cast<Uint32>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(v, v)));
  }
}

// Four pixels of a row (n of them kept, 1..4: the source's lanes past them padded as
// pad_part() pads them), the source's held in s. white: mod is opaque white (no
// modulation). fill: s is the opaque white of a fill, for which the tests for clear and opaque
// pixels are skipped.
inline void over4(__m128i s, Uint32* dst, __m128i mod, bool blend, bool white, bool fill, int n = 4) {
  const __m128i zero = _mm_setzero_si128();
  if (blend && !fill) {
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srli_epi32(s, 24), zero));
    if (clear == 0xFFFF) return;  // all four clear: dst stays
    if (white && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srai_epi32(s, 24), _mm_set1_epi8(-1))) == 0xFFFF) {
      store_pixels(dst, s, n);  // all four opaque: copied
      return;
    }
  }
  const __m128i d = load_pixels(dst, n);
  __m128i lo, hi;
  if (blend) {
    lo = over2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), mod);
    hi = over2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), mod);
  } else {
    lo = div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), mod));
    hi = div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), mod));
  }
  store_pixels(dst, _mm_packus_epi16(lo, hi), n);
}

// The same from n of 1..4 pixels in memory; src null: the fill colour held in mod over white.
inline void over4(const Uint32* src, Uint32* dst, __m128i mod, bool blend, bool white, int n = 4) {
  if (src) over4(load_pixels(src, n), dst, mod, blend, white, false, n);
  else over4(_mm_set1_epi8(-1), dst, mod, blend, white, true, n);
}

// The modulation of over4(): mod's four channels in the 16-bit lanes of two pixels.
inline __m128i mod_lanes(const Uint32 mod[4]) {
  return _mm_set_epi16(static_cast<short>(mod[3]), static_cast<short>(mod[2]),
                       static_cast<short>(mod[1]), static_cast<short>(mod[0]),
                       static_cast<short>(mod[3]), static_cast<short>(mod[2]),
                       static_cast<short>(mod[1]), static_cast<short>(mod[0]));
}
#endif


// One row of n pixels; src null: every source pixel is opaque white (a fill of mod's colour).
// Called, not inlined: inlined beside a caller's plain copy of rows (blend_copy's), it made
// that loop slower (BM_SmallCopies).
VM_NEVER_INLINE inline void row(const Uint32* src, Uint32* dst, int n, const Uint32 mod[4], bool blend) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i m = mod_lanes(mod);
  const bool white = unmodulated(mod);
  for (; x + 4 <= n; x += 4) over4(src ? src + x : nullptr, dst + x, m, blend, white);
  // The last one to three pixels (most of a particle's row) in a padded group of four:
  // over4() computes what over() does.
  if (x < n) {
    over4(src ? src + x : nullptr, dst + x, m, blend, white, n - x);
    return;
  }
#endif
  for (; x < n; ++x) dst[x] = over(src ? src[x] : 0xFFFFFFFFu, dst[x], mod, blend);
}

inline bool visible_part(SDL_Surface* target, const SDL_Rect& clip, const SDL_Rect& r, SDL_Rect& out) {
  SDL_Rect all{0, 0, target->w, target->h}, inside;
  return SDL_IntersectRect(&clip, &all, &inside) && SDL_IntersectRect(&r, &inside, &out);
}

inline void split(SDL_Color c, Uint32 mod[4]) {
  mod[0] = c.b, mod[1] = c.g, mod[2] = c.r, mod[3] = c.a;
}

struct SurfaceLock {
  explicit SurfaceLock(SDL_Surface* s) : s(s), ok(!SDL_MUSTLOCK(s) || SDL_LockSurface(s) == 0) {}
  ~SurfaceLock() {
    if (ok && SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  }
  SDL_Surface* s;
  bool ok;
};

// A row of n pixels to fill before blending it, kept from call to call (drawing allocates
// nothing).
inline std::vector<Uint32>& row_buffer(size_t n) {
  thread_local std::vector<Uint32> line;
  if (line.size() < n) line.resize(n);
  return line;
}

inline Uint32* pixel_row(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<long>(y) * s->pitch) + x;
}

// Asks for the memory of one row of `bytes` before it is read or written.
inline void prefetch_row(const void* row, int bytes) {
#if defined(__SSE2__)
  const auto* p = static_cast<const char*>(row);
  for (int b = 0; b < bytes + 63; b += 64) _mm_prefetch(p + std::min(b, bytes - 1), _MM_HINT_T0);
#else
  (void)row, (void)bytes;
#endif
}

// Asks for the memory of `rows` rows of `bytes` each, `pitch` apart, before they are read: the
// rows of a small rectangle (a particle's) are a line or two each, which a row-by-row walk
// would otherwise wait for one after another. A large one streams well without it.
inline void prefetch(const void* first_row, long pitch, int bytes, int rows) {
  constexpr long kMostLines = 512;
  if (rows <= 0 || bytes <= 0 || static_cast<long>(rows) * (bytes / 64 + 2) > kMostLines) return;
  const auto* p = static_cast<const char*>(first_row);
  for (int y = 0; y < rows; ++y, p += pitch) prefetch_row(p, bytes);
}
// The same for the rectangle r of the surface.
inline void prefetch(SDL_Surface* s, const SDL_Rect& r) {
  prefetch(pixel_row(s, r.x, r.y), s->pitch, r.w * 4, r.h);
}
// Whether src lies inside the pixels.
inline bool readable(const Pixels& px, const SDL_Rect& src) {
  return px.px && src.x >= 0 && src.y >= 0 && src.w > 0 && src.h > 0 && src.x + src.w <= px.w &&
         src.y + src.h <= px.h;
}
// For one copy: the target's pixels, locked, and the modulation split into channels.
struct Locked {
  Locked(SDL_Surface* target, const Pixels& from, SDL_Color mod)
      : target_lock(target), px(from.px), pitch(from.pitch) {
    ok = target_lock.ok;
    split(mod, m);
  }
  SurfaceLock target_lock;
  const void* px;
  int pitch;
  Uint32 m[4];
  bool ok = false;
};

}  // namespace engine::sdl::blend_kernels
