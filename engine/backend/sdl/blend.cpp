#include "engine/backend/sdl/blend.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#include <immintrin.h>
// Kernels eight pixels at a time in 256-bit registers, compiled for processors with AVX2 and
// run only on those: chosen while drawing, they compute what the others do, bit for bit.
#define VM_WIDE_KERNELS 1
#define VM_WIDE __attribute__((target("avx2")))
#endif

#if defined(__GNUC__)
#define VM_ALWAYS_INLINE __attribute__((always_inline))
#else
#define VM_ALWAYS_INLINE
#endif

namespace engine::sdl {

namespace {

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

// Four pixels of a row; src null: the fill colour held in mod over white. white: mod is
// opaque white (no modulation).
inline void over4(const Uint32* src, Uint32* dst, __m128i mod, bool blend, bool white) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i s = src ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)) : _mm_set1_epi8(-1);
  if (blend && src) {
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srli_epi32(s, 24), zero));
    if (clear == 0xFFFF) return;  // all four clear: dst stays
    if (white && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srai_epi32(s, 24), _mm_set1_epi8(-1))) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s);  // all four opaque: copied
      return;
    }
  }
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
  __m128i lo, hi;
  if (blend) {
    lo = over2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), mod);
    hi = over2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), mod);
  } else {
    lo = div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), mod));
    hi = div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), mod));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(lo, hi));
}
#endif

#if defined(VM_WIDE_KERNELS)
bool wide_supported() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
}
std::atomic<bool> g_wide{wide_supported()};
inline bool wide() { return g_wide.load(std::memory_order_relaxed); }

VM_WIDE inline __m256i div255x16(__m256i x) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

// over2() for four pixels (two in each half) spread to 16 bits a channel.
VM_WIDE inline __m256i over4_wide(__m256i s, __m256i d, __m256i mod) {
  s = div255x16(_mm256_mullo_epi16(s, mod));
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m256i alpha_lanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
  const __m256i by = _mm256_or_si256(_mm256_andnot_si256(alpha_lanes, a),
                                     _mm256_and_si256(alpha_lanes, _mm256_set1_epi16(255)));
  const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  return _mm256_add_epi16(div255x16(_mm256_mullo_epi16(s, by)), div255x16(_mm256_mullo_epi16(d, inv)));
}

// row() for the pixels of a row eight at a time; returns how many it drew (a multiple of
// eight), the rest are left to row().
VM_WIDE int row_wide(const Uint32* src, Uint32* dst, int n, const Uint32 mod[4], bool blend) {
  const auto m16 = [&](int i) { return static_cast<short>(mod[i]); };
  const __m256i m = _mm256_set_epi16(m16(3), m16(2), m16(1), m16(0), m16(3), m16(2), m16(1), m16(0),
                                     m16(3), m16(2), m16(1), m16(0), m16(3), m16(2), m16(1), m16(0));
  const bool white = mod[0] == 255 && mod[1] == 255 && mod[2] == 255 && mod[3] == 255;
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    if (blend) {
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_srli_epi32(s, 24), zero)) == -1)
        continue;  // all eight clear: dst stays
      if (white && _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_srai_epi32(s, 24), ones)) == -1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), s);  // all eight opaque: copied
        continue;
      }
    }
    __m256i lo, hi;
    if (blend) {
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
      lo = over4_wide(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), m);
      hi = over4_wide(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), m);
    } else {
      lo = div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), m));
      hi = div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), m));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_packus_epi16(lo, hi));
  }
  return x;
}
#else
inline bool wide() { return false; }
#endif

// One row of n pixels; src null: every source pixel is opaque white (a fill of mod's colour).
void row(const Uint32* src, Uint32* dst, int n, const Uint32 mod[4], bool blend) {
  int x = 0;
#if defined(VM_WIDE_KERNELS)
  if (src && n >= 8 && wide()) x = row_wide(src, dst, n, mod, blend);
#endif
#if defined(__SSE2__)
  const __m128i m = _mm_set_epi16(static_cast<short>(mod[3]), static_cast<short>(mod[2]),
                                  static_cast<short>(mod[1]), static_cast<short>(mod[0]),
                                  static_cast<short>(mod[3]), static_cast<short>(mod[2]),
                                  static_cast<short>(mod[1]), static_cast<short>(mod[0]));
  const bool white = mod[0] == 255 && mod[1] == 255 && mod[2] == 255 && mod[3] == 255;
  for (; x + 4 <= n; x += 4) over4(src ? src + x : nullptr, dst + x, m, blend, white);
  // The last one to three pixels (most of a particle's row) in a group of four padded with
  // clear ones, which leave theirs as they are: over4() computes what over() does.
  if (x < n) {
    alignas(16) Uint32 s4[4] = {0, 0, 0, 0}, d4[4] = {0, 0, 0, 0};
    const int left = n - x;
    for (int i = 0; i < left; ++i) s4[i] = src ? src[x + i] : 0xFFFFFFFFu, d4[i] = dst[x + i];
    over4(s4, d4, m, blend, white);
    for (int i = 0; i < left; ++i) dst[x + i] = d4[i];
    return;
  }
#endif
  for (; x < n; ++x) dst[x] = over(src ? src[x] : 0xFFFFFFFFu, dst[x], mod, blend);
}

bool visible_part(SDL_Surface* target, const SDL_Rect& clip, const SDL_Rect& r, SDL_Rect& out) {
  SDL_Rect all{0, 0, target->w, target->h}, inside;
  return SDL_IntersectRect(&clip, &all, &inside) && SDL_IntersectRect(&r, &inside, &out);
}

void split(SDL_Color c, Uint32 mod[4]) { mod[0] = c.b, mod[1] = c.g, mod[2] = c.r, mod[3] = c.a; }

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
std::vector<Uint32>& row_buffer(size_t n) {
  thread_local std::vector<Uint32> line;
  if (line.size() < n) line.resize(n);
  return line;
}

Uint32* pixel_row(SDL_Surface* s, int x, int y) {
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
void prefetch(const void* first_row, long pitch, int bytes, int rows) {
  constexpr long kMostLines = 512;
  if (rows <= 0 || bytes <= 0 || static_cast<long>(rows) * (bytes / 64 + 2) > kMostLines) return;
  const auto* p = static_cast<const char*>(first_row);
  for (int y = 0; y < rows; ++y, p += pitch) prefetch_row(p, bytes);
}
// The same for the rectangle r of the surface.
void prefetch(SDL_Surface* s, const SDL_Rect& r) {
  prefetch(pixel_row(s, r.x, r.y), s->pitch, r.w * 4, r.h);
}

}  // namespace

bool use_wide_kernels(bool on) {
#if defined(VM_WIDE_KERNELS)
  g_wide.store(on && wide_supported(), std::memory_order_relaxed);
  return wide();
#else
  (void)on;
  return false;
#endif
}

SDL_Texture* make_texture(SDL_Renderer* renderer, SDL_Surface* surface) {
  if (!renderer || !surface) return nullptr;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
    return SDL_CreateTextureFromSurface(renderer, surface);
  if (SDL_ISPIXELFORMAT_INDEXED(surface->format->format)) {  // a palette: converted first
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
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
  if (!ok) SDL_DestroyTexture(tex), tex = nullptr;
  return tex;
}

void swap_red_blue(SDL_Surface* s) {
  if (!s || !s->pixels || s->format->BytesPerPixel != 4) return;
  for (int y = 0; y < s->h; ++y) {
    auto* p = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<long>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x) p[x] = swap_red_blue(p[x]);
  }
}

bool blendable_target(const SDL_Surface* t) {
  return t && t->pixels && t->format &&
         (t->format->format == SDL_PIXELFORMAT_ARGB8888 || t->format->format == SDL_PIXELFORMAT_RGB888);
}

Pixels pixels_of(SDL_Surface* s) {
  if (!s || !s->pixels || s->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(s))
    return {};
  return {s->pixels, s->pitch, s->w, s->h};
}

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

namespace {
// Whether src lies inside the pixels.
bool readable(const Pixels& px, const SDL_Rect& src) {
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
}  // namespace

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

bool blend_coverage(SDL_Surface* target, const SDL_Rect& clip, const Uint8* coverage, int w, int h,
                    int pitch, const SDL_Rect& src, SDL_Point at, SDL_Color color, SDL_Color mod) {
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

namespace {
// The pixels x of a row (0 .. n-1) where lo < t0 + dt * x < hi, as [first, end): a little wide,
// so that each pixel at its ends is tested again.
void span_inside(float t0, float dt, float lo, float hi, int n, int& first, int& end) {
  if (dt == 0) {
    first = 0, end = lo < t0 && t0 < hi ? n : 0;
    return;
  }
  float a = (lo - t0) / dt, b = (hi - t0) / dt;
  if (a > b) std::swap(a, b);
  first = a < 0 ? 0 : a > static_cast<float>(n) ? n : static_cast<int>(a);
  end = b < 0 ? 0 : b >= static_cast<float>(n - 1) ? n : static_cast<int>(b) + 2;
}
// The pixels of a row where lo <= t0 + dt * x <= hi for certain (a little narrow).
void span_within(float t0, float dt, float lo, float hi, int n, int& first, int& end) {
  if (dt == 0) {
    first = 0, end = lo <= t0 && t0 <= hi ? n : 0;
    return;
  }
  float a = (lo - t0) / dt, b = (hi - t0) / dt;
  if (a > b) std::swap(a, b);
  first = a < -1 ? 0 : a >= static_cast<float>(n) ? n : static_cast<int>(a) + 2;
  end = b < 0 ? 0 : b > static_cast<float>(n) ? n : std::max(static_cast<int>(b) - 1, 0);
  if (end < first) end = first;
}

#if defined(__SSE2__)
// For each weight w of 0..255: 256 - w in the four 16-bit lanes of a first texel, w in those of
// a second.
struct WeightTable {
  __m128i w[256];
  WeightTable() {
    for (int i = 0; i < 256; ++i) {
      const auto a = static_cast<short>(256 - i), b = static_cast<short>(i);
      w[i] = _mm_set_epi16(b, b, b, b, a, a, a, a);
    }
  }
};
const WeightTable kWeights;
#endif

// The four texels r0[0], r0[1] (a row) and r1[0], r1[1] (the next) mixed as mix() mixes them:
// across by wx, then down by wy (0..255).
inline Uint32 bilinear(const Uint32* r0, const Uint32* r1, Uint32 wx, Uint32 wy) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1)), zero);
  auto weights = [](Uint32 w) { return kWeights.w[w & 0xFF]; };
  // Each row's left texel times 256 - wx beside its right one times wx, the halves summed:
  // no sum passes 255 * 256, so the 16-bit lanes hold it.
  const __m128i across = weights(wx);
  const __m128i t = _mm_mullo_epi16(top, across), u = _mm_mullo_epi16(bottom, across);
  const __m128i rows = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(t, u), _mm_unpackhi_epi64(t, u)), 8);
  const __m128i v = _mm_mullo_epi16(rows, weights(wy));
  const __m128i out = _mm_srli_epi16(_mm_add_epi16(v, _mm_unpackhi_epi64(v, v)), 8);
  return static_cast<Uint32>(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
#else
  return mix(mix(r0[0], r0[1], wx), mix(r1[0], r1[1], wx), wy);
#endif
}

// As bilinear(), with less work where the texels repeat (flat colour, a gradient along one
// axis): mixing equal texels gives that texel exactly, so the result is bilinear()'s.
inline Uint32 sample(const Uint32* r0, const Uint32* r1, Uint32 wx, Uint32 wy) {
  const Uint32 a = r0[0], c = r1[0];
  if (a == r0[1] && c == r1[1]) return a == c ? a : mix(a, c, wy);
  return bilinear(r0, r1, wx, wy);
}

#if defined(VM_WIDE_KERNELS)
// mix() for eight pixels: a and b by w (w and 256 - w in both 16-bit halves of each lane).
VM_WIDE inline __m256i mix_wide(__m256i a, __m256i b, __m256i w, __m256i inv) {
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  const __m256i rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, low), inv),
                                                        _mm256_mullo_epi16(_mm256_and_si256(b, low), w)),
                                       8);
  const __m256i ag = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(a, 8), inv),
                                      _mm256_mullo_epi16(_mm256_srli_epi16(b, 8), w));
  return _mm256_or_si256(rb, _mm256_and_si256(ag, _mm256_set1_epi32(static_cast<int>(0xFF00FF00u))));
}

// The two texels at each of four offsets from base and the two a row below, as planes: the
// first texels of the row, the second ones, then the same a row below.
VM_WIDE inline void texels4(const Uint8* base, long pitch, const int* off, __m128i& l, __m128i& r,
                            __m128i& bl, __m128i& br) {
  auto pair = [](const Uint8* p, const Uint8* q) VM_ALWAYS_INLINE {
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                     reinterpret_cast<const double*>(q)));
  };
  const __m128i t01 = pair(base + off[0], base + off[1]), t23 = pair(base + off[2], base + off[3]);
  const __m128i b01 = pair(base + off[0] + pitch, base + off[1] + pitch);
  const __m128i b23 = pair(base + off[2] + pitch, base + off[3] + pitch);
  l = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(t01), _mm_castsi128_ps(t23), _MM_SHUFFLE(2, 0, 2, 0)));
  r = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(t01), _mm_castsi128_ps(t23), _MM_SHUFFLE(3, 1, 3, 1)));
  bl = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(b01), _mm_castsi128_ps(b23), _MM_SHUFFLE(2, 0, 2, 0)));
  br = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(b01), _mm_castsi128_ps(b23), _MM_SHUFFLE(3, 1, 3, 1)));
}

// The fast part of a turned row (every pixel's four texels inside the picture): n pixels
// sampled as bilinear() samples them, eight at a time, from texel coordinates fa, fb (32 bits
// of fraction) stepping by da, db. Returns how many it drew (a multiple of eight).
VM_WIDE int turned_wide(const Uint8* base, long pitch, Sint64 fa, Sint64 fb, Sint64 da, Sint64 db,
                        Uint32* out, int n) {
  // Pixels 0, 1, 4, 5 in one register's 64-bit lanes, 2, 3, 6, 7 in another's: their 32-bit
  // halves then shuffle into the pixels' order.
  __m256i a0 = _mm256_set_epi64x(fa + 5 * da, fa + 4 * da, fa + da, fa);
  __m256i a1 = _mm256_set_epi64x(fa + 7 * da, fa + 6 * da, fa + 3 * da, fa + 2 * da);
  __m256i b0 = _mm256_set_epi64x(fb + 5 * db, fb + 4 * db, fb + db, fb);
  __m256i b1 = _mm256_set_epi64x(fb + 7 * db, fb + 6 * db, fb + 3 * db, fb + 2 * db);
  const __m256i step_a = _mm256_set1_epi64x(8 * da), step_b = _mm256_set1_epi64x(8 * db);
  const __m256i vpitch = _mm256_set1_epi32(static_cast<int>(pitch));
  const __m256i full = _mm256_set1_epi16(256);
  alignas(32) int off[8];
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256 pa0 = _mm256_castsi256_ps(a0), pa1 = _mm256_castsi256_ps(a1);
    const __m256 pb0 = _mm256_castsi256_ps(b0), pb1 = _mm256_castsi256_ps(b1);
    const __m256i ix = _mm256_castps_si256(_mm256_shuffle_ps(pa0, pa1, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i iy = _mm256_castps_si256(_mm256_shuffle_ps(pb0, pb1, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i wx = _mm256_srli_epi32(
        _mm256_castps_si256(_mm256_shuffle_ps(pa0, pa1, _MM_SHUFFLE(2, 0, 2, 0))), 24);
    const __m256i wy = _mm256_srli_epi32(
        _mm256_castps_si256(_mm256_shuffle_ps(pb0, pb1, _MM_SHUFFLE(2, 0, 2, 0))), 24);
    _mm256_store_si256(reinterpret_cast<__m256i*>(off),
                       _mm256_add_epi32(_mm256_mullo_epi32(iy, vpitch), _mm256_slli_epi32(ix, 2)));
    __m128i l0, r0, bl0, br0, l1, r1, bl1, br1;
    texels4(base, pitch, off, l0, r0, bl0, br0);
    texels4(base, pitch, off + 4, l1, r1, bl1, br1);
    const __m256i wxp = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
    const __m256i wyp = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
    const __m256i top = mix_wide(_mm256_set_m128i(l1, l0), _mm256_set_m128i(r1, r0), wxp,
                                 _mm256_sub_epi16(full, wxp));
    const __m256i bottom = mix_wide(_mm256_set_m128i(bl1, bl0), _mm256_set_m128i(br1, br0), wxp,
                                    _mm256_sub_epi16(full, wxp));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        mix_wide(top, bottom, wyp, _mm256_sub_epi16(full, wyp)));
    a0 = _mm256_add_epi64(a0, step_a), a1 = _mm256_add_epi64(a1, step_a);
    b0 = _mm256_add_epi64(b0, step_b), b1 = _mm256_add_epi64(b1, step_b);
  }
  return x;
}
#endif

}  // namespace

bool blend_turned(SDL_Surface* target, const SDL_Rect& clip, const Pixels& from,
                  const SDL_Rect& src, SDL_FPoint tl, SDL_FPoint tr, SDL_FPoint bl, SDL_Color mod) {
  if (!blendable_target(target) || !readable(from, src)) return false;
  // Screen = tl + a * (tr - tl) + b * (bl - tl) for a, b in 0..1 across the source rectangle.
  const float ux = tr.x - tl.x, uy = tr.y - tl.y, vx = bl.x - tl.x, vy = bl.y - tl.y;
  const float det = ux * vy - uy * vx;
  if (!(std::fabs(det) > 1e-3f)) return true;  // no area
  const float xs[4] = {tl.x, tr.x, bl.x, tr.x + vx}, ys[4] = {tl.y, tr.y, bl.y, tr.y + vy};
  const float x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
  const float y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
  if (!std::isfinite(x0 + x1 + y0 + y1)) return false;
  const SDL_Rect box{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
                     static_cast<int>(std::ceil(x1 - x0)) + 3, static_cast<int>(std::ceil(y1 - y0)) + 3};
  SDL_Rect dst;
  if (!visible_part(target, clip, box, dst)) return true;
  Locked in(target, from, mod);
  if (!in.ok) return false;
  prefetch(target, dst);
  const auto* base = static_cast<const Uint8*>(in.px) + static_cast<long>(src.y) * in.pitch + src.x * 4;
  // Texel coordinates (centres at whole numbers) of a screen point, and their steps along x.
  const float kx = static_cast<float>(src.w) / det, ky = static_cast<float>(src.h) / det;
  const float dax = vy * kx, dbx = -uy * ky;
  // Screen pixels a texel spans along each side: the edges fade out over one screen pixel.
  const float per_a = std::sqrt(ux * ux + uy * uy) / static_cast<float>(src.w);
  const float per_b = std::sqrt(vx * vx + vy * vy) / static_cast<float>(src.h);
  const float wa = static_cast<float>(src.w), hb = static_cast<float>(src.h);
  // A pixel is covered while it lies less than half a pixel outside the edges, wholly while it
  // lies half a pixel inside them: in texels, ea of them.
  const float ea = 0.5f / per_a, eb = 0.5f / per_b;
  // Texel coordinates in fixed point (32 bits of fraction) along the row; the texel at (x, y), the nearest
  // edge one outside the source rectangle.
  constexpr float kOne = 4294967296.f;
  // How far inside the picture's texels a pixel sampled without clamping keeps: more than the
  // fixed point's error over a row and the floats' over the span's ends.
  constexpr float kInside = 0.0625f;
  // A step of more than kFar texels leaves at most one pixel of a row inside the picture.
  constexpr float kFar = 1e6f;
  auto fixed = [&](float t) { return static_cast<Sint64>(std::clamp(t, -kFar, kFar) * kOne); };
  const Sint64 fdax = fixed(dax), fdbx = fixed(dbx);
  const int last_x = src.w - 1, last_y = src.h - 1;
  // A small picture of one colour (a plain bar's): every sample is that colour, only the
  // edges' coverage is worked out.
  bool uniform = static_cast<long>(src.w) * src.h <= 64;
  const Uint32 only = *reinterpret_cast<const Uint32*>(base);
  for (int y = 0; y < src.h && uniform; ++y)
    for (int x = 0; x < src.w && uniform; ++x)
      uniform = reinterpret_cast<const Uint32*>(base + static_cast<long>(y) * in.pitch)[x] == only;
  // The source lines a row a few rows further down reads, asked for while this one is drawn:
  // a turned row crosses the source's rows, which the processor does not fetch ahead. Points
  // along the row close enough that none of the lines between them is missed.
  constexpr int kAhead = 3;
  const int stride = std::clamp(
      static_cast<int>(std::min(16.f / (std::fabs(dax) + 1e-6f), 1.f / (std::fabs(dbx) + 1e-6f))), 1, 64);
#if defined(VM_WIDE_KERNELS)
  // The wide kernel finds texels by 32-bit offsets from the picture's corner.
  const bool wide_ok = wide() && static_cast<long>(src.h) * in.pitch + src.w * 4 < INT_MAX;
#endif
  std::vector<Uint32>& line = row_buffer(static_cast<size_t>(dst.w));
  for (int y = dst.y; y < dst.y + dst.h; ++y) {
    const float py = static_cast<float>(y) + 0.5f - tl.y, px0 = static_cast<float>(dst.x) + 0.5f - tl.x;
    const float ta0 = (px0 * vy - py * vx) * kx - 0.5f, tb0 = (ux * py - uy * px0) * ky - 0.5f;
#if defined(__SSE2__)
    if (!uniform && y + kAhead < dst.y + dst.h) {
      const float ahead = py + static_cast<float>(kAhead);
      const float pa = (px0 * vy - ahead * vx) * kx - 0.5f, pb = (ux * ahead - uy * px0) * ky - 0.5f;
      for (int x = 0; x < dst.w; x += stride) {
        const float ta = pa + dax * static_cast<float>(x), tb = pb + dbx * static_cast<float>(x);
        if (!(ta > -1.f && tb > -1.f && ta < wa && tb < hb)) continue;
        const int ix = std::clamp(static_cast<int>(ta), 0, last_x);
        const int iy = std::clamp(static_cast<int>(tb), 0, last_y);
        const auto* at = reinterpret_cast<const char*>(base + static_cast<long>(iy) * in.pitch + ix * 4);
        _mm_prefetch(at, _MM_HINT_T0);
        if (iy < last_y) _mm_prefetch(at + in.pitch, _MM_HINT_T0);
      }
      // And the target's row there, which that row is blended into: each row of a wide target
      // lies in a page of its own, which the processor does not fetch ahead across.
      prefetch_row(pixel_row(target, dst.x, y + kAhead), dst.w * 4);
    }
#endif
    // The pixels that show some of the picture, and of them those it covers wholly.
    int a_first = 0, a_end = 0, b_first = 0, b_end = 0;
    span_inside(ta0, dax, -0.5f - ea, wa - 0.5f + ea, dst.w, a_first, a_end);
    span_inside(tb0, dbx, -0.5f - eb, hb - 0.5f + eb, dst.w, b_first, b_end);
    const int first = std::max(a_first, b_first), end = std::min(a_end, b_end);
    if (first >= end) continue;
    int fa_first = 0, fa_end = 0, fb_first = 0, fb_end = 0;
    span_within(ta0, dax, -0.5f + ea, wa - 0.5f - ea, dst.w, fa_first, fa_end);
    span_within(tb0, dbx, -0.5f + eb, hb - 0.5f - eb, dst.w, fb_first, fb_end);
    int full_first = std::max({fa_first, fb_first, first}), full_end = std::min({fa_end, fb_end, end});
    if (full_end < full_first) full_first = full_end = first;
    // Of those, the pixels whose four texels all lie inside the picture: sampled without
    // clamping and without coverage.
    int in_first = 0, in_end = 0, ib_first = 0, ib_end = 0;
    span_within(ta0, dax, kInside, static_cast<float>(last_x) - kInside, dst.w, in_first, in_end);
    span_within(tb0, dbx, kInside, static_cast<float>(last_y) - kInside, dst.w, ib_first, ib_end);
    const int fast_first = std::max({in_first, ib_first, full_first});
    const int fast_end = std::max(std::min({in_end, ib_end, full_end}), fast_first);
    Uint32* out = line.data() - first;
    // An edge pixel, or one near the picture's edge: clamped, and faded by its coverage.
    // Inlined in both of its loops: called, it would read every value it uses from memory.
    auto edge = [&](int x) VM_ALWAYS_INLINE {
      const float ta = ta0 + dax * static_cast<float>(x), tb = tb0 + dbx * static_cast<float>(x);
      Uint32 s = only;
      if (!uniform) {
        const Sint64 fa = fixed(ta), fb = fixed(tb);
        const auto ix = static_cast<int>(fa >> 32), iy = static_cast<int>(fb >> 32);
        const auto wx = static_cast<Uint32>((fa >> 24) & 0xFF),
                   wy = static_cast<Uint32>((fb >> 24) & 0xFF);
        const int x0 = std::clamp(ix, 0, last_x), x1 = std::clamp(ix + 1, 0, last_x);
        const auto* r0 = reinterpret_cast<const Uint32*>(
            base + static_cast<long>(std::clamp(iy, 0, last_y)) * in.pitch);
        const auto* r1 = reinterpret_cast<const Uint32*>(
            base + static_cast<long>(std::clamp(iy + 1, 0, last_y)) * in.pitch);
        const Uint32 top[2] = {r0[x0], r0[x1]}, bottom[2] = {r1[x0], r1[x1]};
        s = sample(top, bottom, wx, wy);
      }
      if (x < full_first || x >= full_end) {
        // Distance inside the edges, in screen pixels, plus half a pixel: the pixel's coverage.
        const float cover_a = std::min(ta + 0.5f, wa - 0.5f - ta) * per_a + 0.5f;
        const float cover_b = std::min(tb + 0.5f, hb - 0.5f - tb) * per_b + 0.5f;
        if (cover_a <= 0 || cover_b <= 0) return Uint32{0};
        const float cover = std::min(cover_a, 1.f) * std::min(cover_b, 1.f);
        if (cover < 1)
          s = (s & 0xFFFFFFu) | (static_cast<Uint32>(static_cast<float>(s >> 24) * cover) << 24);
      }
      return s;
    };
    for (int x = first; x < fast_first; ++x) out[x] = edge(x);
    if (uniform) {
      std::fill(out + fast_first, out + fast_end, only);
    } else {
      Sint64 fa = fixed(ta0 + dax * static_cast<float>(fast_first));
      Sint64 fb = fixed(tb0 + dbx * static_cast<float>(fast_first));
      const long pitch = in.pitch;
      int x = fast_first;
#if defined(VM_WIDE_KERNELS)
      if (wide_ok && fast_end - fast_first >= 8) {
        const int done = turned_wide(base, pitch, fa, fb, fdax, fdbx, out + x, fast_end - fast_first);
        x += done, fa += fdax * done, fb += fdbx * done;
      }
#endif
      for (; x < fast_end; ++x, fa += fdax, fb += fdbx) {
        const auto* r0 = reinterpret_cast<const Uint32*>(base + (fb >> 32) * pitch) + (fa >> 32);
        const auto* r1 = reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(r0) + pitch);
        out[x] = sample(r0, r1, static_cast<Uint32>(fa >> 24) & 0xFF, static_cast<Uint32>(fb >> 24) & 0xFF);
      }
    }
    for (int x = fast_end; x < end; ++x) out[x] = edge(x);
    out += first;
    row(out, pixel_row(target, dst.x + first, y), end - first, in.m, true);
  }
  return true;
}

int opaque_inset(const Pixels& from, const SDL_Rect& src) {
  if (!readable(from, src)) return -1;
  // Each pixel that is not wholly opaque moves the inset past its distance from the nearest edge.
  int inset = 0;
  const int half = (std::min(src.w, src.h) + 1) / 2;
  for (int y = 0; y < src.h; ++y) {
    const auto* p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from.px) +
                                                    static_cast<long>(src.y + y) * from.pitch) +
                    src.x;
    const int from_row_edge = std::min(y, src.h - 1 - y);
    if (from_row_edge < inset) continue;  // no pixel of this row can move it further
    for (int x = 0; x < src.w; ++x)
      if ((p[x] >> 24) != 0xFF)
        inset = std::max(inset, std::min({x, src.w - 1 - x, from_row_edge}) + 1);
  }
  return inset >= half ? -1 : inset;
}

namespace {
// Where drawn pixel d of n falls in a source of `size` texels: the two texels either side
// (clamped to the source) and the weight of the second.
struct Tap {
  int i0, i1;
  Uint32 w;
};
Tap tap(int d, int n, int size) {
  const float t = (static_cast<float>(d) + 0.5f) * static_cast<float>(size) / static_cast<float>(n) - 0.5f;
  const int i = static_cast<int>(std::floor(t));
  const auto w = static_cast<Uint32>((t - static_cast<float>(i)) * 256.f);
  return Tap{std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1), w};
}

// out[x] = mix(a[x], b[x], w) for n pixels.
void mix_rows(const Uint32* a, const Uint32* b, Uint32 w, Uint32* out, int n) {
  int x = 0;
#if defined(__SSE2__)
  // Each channel spread to 16 bits: a * (256 - w) + b * w is at most 255 * 256, so the sum
  // neither overflows nor reaches the sign bit the pack reads.
  const __m128i zero = _mm_setzero_si128(), by = _mm_set1_epi16(static_cast<short>(w)),
                keep = _mm_set1_epi16(static_cast<short>(256 - w));
  auto half = [&](__m128i p, __m128i q) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, keep), _mm_mullo_epi16(q, by)), 8);
  };
  for (; x + 4 <= n; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i lo = half(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < n; ++x) out[x] = mix(a[x], b[x], w);
}

// The rows of a source filtered to a size, as bilinear filtering gives them: each drawn pixel
// is its two source rows, each filtered across between its two columns, mixed down. A source
// row filtered across is kept for the drawn rows after it that use it too (both of an
// enlarged copy's rows but one in each step), so each is filtered across once.
class ScaledRows {
 public:
  // Source pixels from `base` (its row 0, column 0), `pitch` bytes a row, to the drawn
  // columns' taps.
  void start(const Uint8* base, long pitch, const std::vector<Tap>& cols) {
    base_ = base, pitch_ = pitch, cols_ = &cols;
    for (int k = 0; k < 2; ++k) {
      held_[k] = -1;
      if (across_[k].size() < cols.size()) across_[k].resize(cols.size());
    }
    if (mixed_.size() < cols.size()) mixed_.resize(cols.size());
  }
  // The drawn row of vertical tap r (cols.size() pixels), valid until the next call.
  const Uint32* row(const Tap& r) {
    const int a = across(r.i0, -1);
    // mix(p, p, w) and mix(p, q, 0) are p itself.
    if (r.i1 == r.i0 || r.w == 0) return across_[a].data();
    const int b = across(r.i1, a);
    mix_rows(across_[a].data(), across_[b].data(), r.w, mixed_.data(), static_cast<int>(cols_->size()));
    return mixed_.data();
  }

 private:
  // The slot holding source row i filtered across, filled now unless it is there; never
  // slot `keep`.
  int across(int i, int keep) {
    for (int k = 0; k < 2; ++k)
      if (held_[k] == i) return k;
    const int k = keep == 0 ? 1 : keep == 1 ? 0 : held_[0] < held_[1] ? 0 : 1;
    const auto* src = reinterpret_cast<const Uint32*>(base_ + static_cast<long>(i) * pitch_);
    Uint32* out = across_[k].data();
    const Tap* c = cols_->data();
    for (size_t x = 0, n = cols_->size(); x < n; ++x)
      out[x] = mix(src[c[x].i0], src[c[x].i1], c[x].w);
    held_[k] = i;
    return k;
  }

  const Uint8* base_ = nullptr;
  long pitch_ = 0;
  const std::vector<Tap>* cols_ = nullptr;
  std::vector<Uint32> across_[2], mixed_;
  int held_[2] = {-1, -1};
};

// Kept from call to call on each thread (drawing allocates nothing once they have grown).
ScaledRows& scaled_rows() {
  thread_local ScaledRows rows;
  return rows;
}
}  // namespace

bool scale_pixels(const Pixels& from, const SDL_Rect& src, int w, int h, Uint32* out) {
  if (!readable(from, src) || w <= 0 || h <= 0 || !out) return false;
  thread_local std::vector<Tap> cols;
  cols.resize(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) cols[static_cast<size_t>(x)] = tap(x, w, src.w);
  const auto* base = static_cast<const Uint8*>(from.px) + static_cast<long>(src.y) * from.pitch +
                     src.x * 4;
  ScaledRows& rows = scaled_rows();
  rows.start(base, from.pitch, cols);
  for (int y = 0; y < h; ++y, out += w)
    std::memcpy(out, rows.row(tap(y, h, src.h)), static_cast<size_t>(w) * 4);
  return true;
}

bool blend_scaled(SDL_Surface* target, const SDL_Rect& clip, const Pixels& from,
                  const SDL_Rect& src, const SDL_Rect& at, SDL_Color mod) {
  if (!blendable_target(target) || !readable(from, src) || at.w <= 0 || at.h <= 0) return false;
  SDL_Rect dst;
  if (!visible_part(target, clip, at, dst)) return true;  // nothing shows
  Locked in(target, from, mod);
  if (!in.ok) return false;
  // The taps per column once and per row as it comes.
  thread_local std::vector<Tap> cols;
  cols.resize(static_cast<size_t>(dst.w));
  for (int x = 0; x < dst.w; ++x) cols[static_cast<size_t>(x)] = tap(dst.x - at.x + x, at.w, src.w);
  const auto* base = static_cast<const Uint8*>(in.px) + static_cast<long>(src.y) * in.pitch + src.x * 4;
  {
    const Tap top = tap(dst.y - at.y, at.h, src.h), bottom = tap(dst.y + dst.h - 1 - at.y, at.h, src.h);
    const int left = cols.front().i0, right = cols.back().i1;
    prefetch(base + static_cast<long>(top.i0) * in.pitch + left * 4, in.pitch,
             (right - left + 1) * 4, bottom.i1 - top.i0 + 1);
  }
  prefetch(target, dst);
  ScaledRows& rows = scaled_rows();
  rows.start(base, in.pitch, cols);
  for (int y = dst.y; y < dst.y + dst.h; ++y)
    row(rows.row(tap(y - at.y, at.h, src.h)), pixel_row(target, dst.x, y), dst.w, in.m, true);
  return true;
}

bool blend_shaded(SDL_Surface* target, const SDL_Rect& clip, const SDL_FRect& box,
                  const SDL_Color corner[4]) {
  if (!blendable_target(target) || !(box.w > 0) || !(box.h > 0) ||
      !std::isfinite(box.x + box.y + box.w + box.h))
    return false;
  // The pixels whose centres lie inside the box.
  const int x0 = static_cast<int>(std::ceil(box.x - 0.5f)),
            x1 = static_cast<int>(std::ceil(box.x + box.w - 0.5f));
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
    const float v = std::clamp((static_cast<float>(y) + 0.5f - box.y) / box.h, 0.f, 1.f);
    float left[4], step[4];
    for (int i = 0; i < 4; ++i) {
      left[i] = tl[i] + (bl[i] - tl[i]) * v;
      step[i] = (tr[i] + (br[i] - tr[i]) * v - left[i]) / box.w;
    }
    // Each channel steps along the row in 16.16 fixed point, rounded to the nearest; the
    // centres of the pixels drawn lie inside the box, so no step leaves the corners' range.
    const float u0 = static_cast<float>(dst.x) + 0.5f - box.x;
    int32_t at[4], by[4];
    for (int i = 0; i < 4; ++i) {
      at[i] = static_cast<int32_t>(std::lround((left[i] + step[i] * u0) * 65536.f)) + 32768;
      by[i] = static_cast<int32_t>(std::lround(step[i] * 65536.f));
    }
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
    row(line.data(), pixel_row(target, dst.x, y), dst.w, white, true);
  }
  return true;
}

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
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, zero)) == 0xFFFF) continue;  // all four clear
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), p);  // all four opaque: they replace it
        continue;
      }
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
      auto half = [&](__m128i ps, __m128i ts) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ps, 0xFF), 0xFF);
        return _mm_add_epi16(ps, div255x8(_mm_mullo_epi16(ts, _mm_sub_epi16(full, a))));
      };
      const __m128i lo = half(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(t, zero));
      const __m128i hi = half(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(t, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
    }
#endif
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
  for (int i = 0; i < 3; ++i) pre[i] = div255(m[i] * a);
  pre[3] = a;
  prefetch(target, dst);
  for (int y = dst.y; y < dst.y + dst.h; ++y) {
    Uint32* d = pixel_row(target, dst.x, y);
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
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
      for (int i = 0; i < 4; ++i)
        out |= (pre[i] + div255(((d[x] >> (8 * i)) & 0xFF) * inv)) << (8 * i);
      d[x] = out;
    }
  }
  return true;
}

}  // namespace engine::sdl
