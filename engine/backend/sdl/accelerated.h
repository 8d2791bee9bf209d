#pragma once
// The accelerated path: the frame's list drawn through SDL_Renderer's own calls (fills,
// copies, turned copies and geometry), as on a GPU; also what the software compositor hands
// a quad it cannot draw straight into the target's pixels. Upright quads go through the
// renderer's rectangle fill and copy, others through SDL_RenderGeometry: a parallelogram
// (turned, mirrored or sheared; a picture or a plain colour) as a mesh whose rim fades it out
// over a pixel across each edge, as the software compositor draws it (blend_turned()). On
// SDL's own software renderer a turned copy goes through its rotated copy instead.
#include <SDL2/SDL.h>

#include <vector>

#include "engine/backend/sdl/draw_list.h"
#include "engine/backend/sdl/sprites.h"

namespace engine::sdl {

class AcceleratedDrawer {
 public:
  explicit AcceleratedDrawer(SpriteStore& sprites) : sprites_(sprites) {}
  void attach(SDL_Renderer* renderer);

  // Each region drawn again from the list, over black, inside the region (whole: the regions
  // are the whole target, drawn without a clip of their own); stats count the quads drawn.
  void draw(const DrawList& list, const std::vector<SDL_Rect>& regions, bool whole, FrameStats& stats);
  // One quad, inside the clip set on the renderer.
  void draw(const Quad& q);
  // The rectangle set to an opaque colour.
  void fill_opaque(const SDL_Rect& r, SDL_Color c);
  // The quad's source as an SDL texture, made now for a sprite or label that has only pixels
  // (null on failure).
  SDL_Texture* texture(const Quad& q);

 private:
  bool draw_turned(const Quad& q);
  // A parallelogram with soft edges, from tex (null: the quad's plain colour).
  void draw_soft(const Quad& q, SDL_Texture* tex);

  SpriteStore& sprites_;
  SDL_Renderer* r_ = nullptr;
  bool software_ = false;  // SDL's software renderer
};

}  // namespace engine::sdl
