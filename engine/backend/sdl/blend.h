#pragma once
// Copies and fills drawn straight into a 32-bit software target, for the cases SDL's own
// software blitter is slow at: copies with a colour or alpha modulation (a fading card, a
// tinted plate), scaled and turned copies, and translucent fills (the dim covers). The
// results are those of SDL's blending ("over" with straight alpha, the modulation applied to
// the source first).
//
// The source is ARGB8888 pixels read in place: a raster's surface, or a texture's own pixels
// (on a software renderer a streaming texture is a plain surface, and locking it hands out
// that surface's pixels, so make_texture() makes streaming textures there, elsewhere ordinary
// static ones).
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstddef>

namespace engine::sdl {

// A texture with the surface's pixels (converted to ARGB8888 as they are copied in when the
// surface has another format); the surface stays the caller's. Null on failure.
SDL_Texture* make_texture(SDL_Renderer* renderer, SDL_Surface* surface);

// Red and blue trade places in each of the 32-bit surface's pixels, in place (ABGR8888 pixels
// become ARGB8888 ones; the surface's format stays what it said).
void swap_red_blue(SDL_Surface* surface);

// ARGB8888 pixels to copy from: w x h, `pitch` bytes a row; px null when there are none.
struct Pixels {
  const void* px = nullptr;
  int pitch = 0, w = 0, h = 0;
};
// The pixels of an ARGB8888 surface that needs no lock, or of a texture make_texture() made
// on a software renderer (streaming, ARGB8888); none for anything else. They stay valid while
// the surface or texture lives.
Pixels pixels_of(SDL_Surface* surface);
Pixels pixels_of(SDL_Texture* texture);

// The rectangle r of w x h pixels (`stride` of them a row) set to one value, where it lies
// inside them.
template <class Px>
void fill_pixels(Px* dst, int w, int h, size_t stride, SDL_Rect r, Px value) {
  const SDL_Rect all{0, 0, w, h};
  if (!SDL_IntersectRect(&r, &all, &r)) return;
  for (int y = r.y; y < r.y + r.h; ++y)
    std::fill(dst + static_cast<size_t>(y) * stride + r.x,
              dst + static_cast<size_t>(y) * stride + r.x + r.w, value);
}

// A 32-bit target whose pixels can be written: ARGB8888 or XRGB8888 (alpha byte unused).
bool blendable_target(const SDL_Surface* target);

// Copies the src rectangle of the pixels to `at` on the target 1:1 (at's size is the
// src's), inside clip, each source pixel's colour multiplied by mod's and its alpha by mod.a;
// `blend` false: replaced, not blended. False (nothing drawn) when the pixels cannot
// be read or the target is not blendable; the caller then draws it some other way.
bool blend_copy(SDL_Surface* target, const SDL_Rect& clip, const Pixels& from, const SDL_Rect& src,
                SDL_Point at, SDL_Color mod, bool blend);

// As blend_copy (blended) from a one-colour image kept as 8-bit coverage (w x h, `pitch` bytes
// a row): each pixel is `color` with the coverage as its alpha, so the result is that of the
// ARGB image holding those pixels. False when src is not inside the image or the target is
// not blendable.
bool blend_coverage(SDL_Surface* target, const SDL_Rect& clip, const Uint8* coverage, int w, int h,
                    int pitch, const SDL_Rect& src, SDL_Point at, SDL_Color color, SDL_Color mod);

// The src rectangle of the pixels drawn turned (or sheared) onto the parallelogram with those
// top-left, top-right and bottom-left corners, filtered, its edges soft, blended over with
// the modulation; false as blend_copy.
bool blend_turned(SDL_Surface* target, const SDL_Rect& clip, const Pixels& from,
                  const SDL_Rect& src, SDL_FPoint tl, SDL_FPoint tr, SDL_FPoint bl, SDL_Color mod);

// The src rectangle of the pixels drawn scaled onto the `at` rectangle, filtered, blended over
// with the modulation; false as blend_copy.
bool blend_scaled(SDL_Surface* target, const SDL_Rect& clip, const Pixels& from,
                  const SDL_Rect& src, const SDL_Rect& at, SDL_Color mod);

// The src rectangle of the pixels filtered to w x h as blend_scaled filters it onto a
// rectangle of that size, into `out` (w x h pixels, rows packed): blend_copy of those, blended,
// draws what blend_scaled draws. False when src is not inside the pixels or the size is empty.
bool scale_pixels(const Pixels& from, const SDL_Rect& src, int w, int h, Uint32* out);

// The box (its pixels with their centres inside) blended over with colours shaded between its
// corners (bottom-left, top-left, top-right, bottom-right); false when the target is not
// blendable or the box is empty.
bool blend_shaded(SDL_Surface* target, const SDL_Rect& clip, const SDL_FRect& box,
                  const SDL_Color corner[4]);

// The src rectangle of premultiplied pixels laid over the target at `at` 1:1, inside clip:
// each channel becomes the pixel's plus the target's times (255 - its alpha) / 255. Layers
// blended one after another over clear pixels (blend_copy and the others into an ARGB8888
// surface of zeros) come out premultiplied this way, so laying them over a target at once
// gives what blending them over it one by one gives, each channel within a few steps of the
// rounding. False as blend_copy.
bool blend_premultiplied(SDL_Surface* target, const SDL_Rect& clip, const Pixels& from,
                         const SDL_Rect& src, SDL_Point at);

// The rectangle (inside clip) blended over with colour c at its alpha.
bool blend_fill(SDL_Surface* target, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color c);

}  // namespace engine::sdl
