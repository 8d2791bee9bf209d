#pragma once
// The SDL_ttf font of a face the text module keeps for drawing.
#include <SDL2/SDL_ttf.h>

#include "engine/backend/ttf/ttf_sdl.h"
#include "engine/text/font.h"

namespace engine {

// An SDL_ttf font at a pixel size for drawing (draw_face()); null without a font file.
inline TTF_Font* ttf_font(bool bold, int pixel_size, int face = 0) {
  ttf::Face* f = draw_face(bold, pixel_size, face);
  return f ? f->font : nullptr;
}

}  // namespace engine
