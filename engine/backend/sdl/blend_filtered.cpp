// The filtered copies: pictures drawn turned or sheared onto a parallelogram and drawn scaled,
// sampled bilinearly, and the opaque part of a picture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/blend_kernels.h"

namespace engine::sdl {

using namespace blend_kernels;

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
// For each weight w of 0..256: 256 - w in the four 16-bit lanes of a first texel, w in those of
// a second.
struct WeightTable {
  __m128i w[257];
  WeightTable() {
    for (int i = 0; i <= 256; ++i) {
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

namespace {
// Where drawn pixel d of n falls in a source of `size` texels: the two texels either side
// (clamped to the source) and the weight of the second (0..256).
struct Tap {
  int i0, i1;
  Uint32 w;
};
Tap tap(int d, int n, int size) {
  const float t = (static_cast<float>(d) + 0.5f) * static_cast<float>(size) / static_cast<float>(n) - 0.5f;
  // t rounded down (t >= -0.5): as std::floor() gives it, without a call.
  const int i = static_cast<int>(t) - (t < 0);
  const auto w = static_cast<Uint32>((t - static_cast<float>(i)) * 256.f);
  return Tap{std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1), w};
}

// The taps of drawn pixels first .. first + count - 1 of n from `size` texels, valid until the
// call after next on the thread. A picture enlarged onto the screen is drawn piece by piece
// (the places of small moving things redrawn over it), each piece at the same two sizes across
// and down: the taps of all n of a long row are kept, on each thread, for the last few sizes
// asked for. Those of a short row (a small picture's) are worked out for the piece each time,
// and so are those of a very long one.
const Tap* taps(int first, int count, int n, int size) {
  constexpr int kKeptLeast = 256, kKeptMost = 8192;
  if (n < kKeptLeast || n > kKeptMost) {
    thread_local std::vector<Tap> pieces[2];
    thread_local int last = 0;
    std::vector<Tap>& piece = pieces[last ^= 1];
    piece.resize(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) piece[static_cast<size_t>(j)] = tap(first + j, n, size);
    return piece.data();
  }
  struct Kept {
    int n = 0, size = 0;
    unsigned used = 0;
    std::vector<Tap> taps;
  };
  thread_local Kept kept[4];
  thread_local unsigned clock = 0;
  Kept* k = nullptr;
  for (Kept& e : kept)
    if (e.n == n && e.size == size) k = &e;
  if (!k) {
    k = &*std::min_element(std::begin(kept), std::end(kept),
                           [](const Kept& a, const Kept& b) { return a.used < b.used; });
    k->n = n, k->size = size;
    k->taps.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) k->taps[static_cast<size_t>(j)] = tap(j, n, size);
  }
  // The latest is never the one the next call replaces.
  k->used = ++clock;
  return k->taps.data() + first;
}

// One row of n pixels of a source filtered across: out[x] = mix(src[c[x].i0], src[c[x].i1],
// c[x].w).
void filter_across(const Uint32* src, const Tap* c, int n, Uint32* out) {
  int x = 0;
#if defined(__SSE2__)
  // Where a pixel's two texels are neighbours (all but the clamped ones at the ends), both are
  // read at once and mixed four pixels at a time: each texel's channels spread to 16 bits,
  // times 256 - w beside its neighbour's times w, the halves summed (at most 255 * 256, as
  // mix() computes them).
  int end = n;
  while (x < end && c[x].i1 != c[x].i0 + 1) out[x] = mix(src[c[x].i0], src[c[x].i1], c[x].w), ++x;
  while (end > x && c[end - 1].i1 != c[end - 1].i0 + 1) --end;
  const __m128i zero = _mm_setzero_si128();
  auto two = [&](const Tap& p, const Tap& q) VM_ALWAYS_INLINE {
    auto texels = [&](const Tap& t) {
      return _mm_mullo_epi16(
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + t.i0)), zero),
          kWeights.w[t.w]);
    };
    const __m128i a = texels(p), b = texels(q);
    return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)), 8);
  };
  auto four = [&](int at) VM_ALWAYS_INLINE {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                     _mm_packus_epi16(two(c[at], c[at + 1]), two(c[at + 2], c[at + 3])));
  };
  const int first = x;
  for (; x + 4 <= end; x += 4) four(x);
  // The last one to three of them as the last four, some worked out again (a particle's row
  // is a few fours long).
  if (x < end && end - first >= 4) four(end - 4), x = end;
#endif
  for (; x < n; ++x) out[x] = mix(src[c[x].i0], src[c[x].i1], c[x].w);
}

#if defined(__SSE2__)
// mix() of four pixels of a and four of b, keep = 256 - w and by = w in every 16-bit lane. Each
// channel spread to 16 bits: a * (256 - w) + b * w is at most 255 * 256, so the sum neither
// overflows nor reaches the sign bit the pack reads.
inline __m128i mix4(const Uint32* a, const Uint32* b, __m128i keep, __m128i by) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  auto half = [&](__m128i u, __m128i v) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(u, keep), _mm_mullo_epi16(v, by)), 8);
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero)),
                          half(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero)));
}
#endif

// out[x] = mix(a[x], b[x], w) for n pixels.
void mix_rows(const Uint32* a, const Uint32* b, Uint32 w, Uint32* out, int n) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i by = _mm_set1_epi16(static_cast<short>(w)),
                keep = _mm_set1_epi16(static_cast<short>(256 - w));
  for (; x + 4 <= n; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), mix4(a + x, b + x, keep, by));
#endif
  for (; x < n; ++x) out[x] = mix(a[x], b[x], w);
}

// The rows of a source filtered to a size, as bilinear filtering gives them: each drawn pixel
// is its two source rows, each filtered across between its two columns, mixed down. A source
// row filtered across is kept for the drawn rows after it that use it too (both of an
// enlarged copy's rows but one in each step), so each is filtered across once.
class ScaledRows {
 public:
  // A drawn row: mix(a[x], b[x], w) at each pixel; b null where a is the row itself. Both
  // hold three pixels more, which may be read but show nothing.
  struct Pair {
    const Uint32* a;
    const Uint32* b;
    Uint32 w;
  };

  // Source pixels from `base` (its row 0, column 0), `pitch` bytes a row, to the n drawn
  // columns' taps.
  void start(const Uint8* base, long pitch, const Tap* cols, int n) {
    base_ = base, pitch_ = pitch, cols_ = cols, n_ = n;
    // Three pixels more, read by four at a time at the end of a row.
    const auto size = static_cast<size_t>(n) + 3;
    for (int k = 0; k < 2; ++k) {
      held_[k] = -1;
      if (across_[k].size() < size) across_[k].resize(size);
    }
  }
  // The source rows of vertical tap r filtered across, valid until the next call.
  Pair pair(const Tap& r) {
    const int a = across(r.i0, -1);
    // mix(p, p, w) and mix(p, q, 0) are p itself.
    if (r.i1 == r.i0 || r.w == 0) return {across_[a].data(), nullptr, 0};
    const int b = across(r.i1, a);
    return {across_[a].data(), across_[b].data(), r.w};
  }

 private:
  // The slot holding source row i filtered across, filled now unless it is there; never
  // slot `keep`.
  int across(int i, int keep) {
    for (int k = 0; k < 2; ++k)
      if (held_[k] == i) return k;
    const int k = keep == 0 ? 1 : keep == 1 ? 0 : held_[0] < held_[1] ? 0 : 1;
    filter_across(reinterpret_cast<const Uint32*>(base_ + static_cast<long>(i) * pitch_), cols_, n_,
                  across_[k].data());
    held_[k] = i;
    return k;
  }

  const Uint8* base_ = nullptr;
  long pitch_ = 0;
  const Tap* cols_ = nullptr;
  int n_ = 0;
  std::vector<Uint32> across_[2];
  int held_[2] = {-1, -1};
};

// Kept from call to call on each thread (drawing allocates nothing once they have grown).
ScaledRows& scaled_rows() {
  thread_local ScaledRows rows;
  return rows;
}

// A drawn row of n pixels blended over dst as row() blends it, mixed down from its pair as it
// goes rather than into a row of its own first.
void blend_pair(const ScaledRows::Pair& p, Uint32* dst, int n, const Uint32 mod[4]) {
  if (!p.b) {
    row(p.a, dst, n, mod, true);
    return;
  }
  int x = 0;
#if defined(__SSE2__)
  const __m128i by = _mm_set1_epi16(static_cast<short>(p.w)),
                keep = _mm_set1_epi16(static_cast<short>(256 - p.w)), m = mod_lanes(mod);
  const bool white = unmodulated(mod);
  for (; x + 4 <= n; x += 4)
    over4(mix4(p.a + x, p.b + x, keep, by), dst + x, m, true, white, false);
  // The last one to three in a padded group of four, as row() blends them (the rows of a pair
  // hold three pixels more to read).
  if (x < n)
    over4(pad_part(mix4(p.a + x, p.b + x, keep, by), n - x), dst + x, m, true, white, false, n - x);
#else
  for (; x < n; ++x) dst[x] = over(mix(p.a[x], p.b[x], p.w), dst[x], mod, true);
#endif
}
}  // namespace

bool scale_pixels(const Pixels& from, const SDL_Rect& src, int w, int h, Uint32* out) {
  if (!readable(from, src) || w <= 0 || h <= 0 || !out) return false;
  const auto* base = static_cast<const Uint8*>(from.px) + static_cast<long>(src.y) * from.pitch +
                     src.x * 4;
  ScaledRows& rows = scaled_rows();
  rows.start(base, from.pitch, taps(0, w, w, src.w), w);
  const Tap* down = taps(0, h, h, src.h);
  for (int y = 0; y < h; ++y, out += w) {
    const ScaledRows::Pair p = rows.pair(down[y]);
    if (p.b) mix_rows(p.a, p.b, p.w, out, w);
    else std::memcpy(out, p.a, static_cast<size_t>(w) * 4);
  }
  return true;
}

bool blend_scaled(SDL_Surface* target, const SDL_Rect& clip, const Pixels& from,
                  const SDL_Rect& src, const SDL_Rect& at, SDL_Color mod) {
  if (!blendable_target(target) || !readable(from, src) || at.w <= 0 || at.h <= 0) return false;
  SDL_Rect dst;
  if (!visible_part(target, clip, at, dst)) return true;  // nothing shows
  Locked in(target, from, mod);
  if (!in.ok) return false;
  const Tap* cols = taps(dst.x - at.x, dst.w, at.w, src.w);
  const Tap* down = taps(dst.y - at.y, dst.h, at.h, src.h);
  const auto* base = static_cast<const Uint8*>(in.px) + static_cast<long>(src.y) * in.pitch + src.x * 4;
  {
    const int left = cols[0].i0, right = cols[dst.w - 1].i1, top = down[0].i0;
    prefetch(base + static_cast<long>(top) * in.pitch + left * 4, in.pitch, (right - left + 1) * 4,
             down[dst.h - 1].i1 - top + 1);
  }
  prefetch(target, dst);
  ScaledRows& rows = scaled_rows();
  rows.start(base, in.pitch, cols, dst.w);
  for (int y = 0; y < dst.h; ++y)
    blend_pair(rows.pair(down[y]), pixel_row(target, dst.x, dst.y + y), dst.w, in.m);
  return true;
}

}  // namespace engine::sdl
