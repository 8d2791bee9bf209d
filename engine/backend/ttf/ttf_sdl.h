#pragma once
// The SDL_ttf font inside a face, for the code of engine/backend that draws with it.
#include <SDL2/SDL_ttf.h>

#include "engine/backend/ttf/ttf.h"

namespace engine::ttf {

struct Face {
  TTF_Font* font = nullptr;
  long bytes = 0;  // what the heap grew by while it was opened (face_memory())
};

}  // namespace engine::ttf
