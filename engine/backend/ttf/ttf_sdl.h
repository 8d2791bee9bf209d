#pragma once
// The SDL_ttf font inside a face, for the code of engine/backend that draws with it.
#include <SDL2/SDL_ttf.h>

#include "engine/backend/ttf/ttf.h"

namespace engine::ttf {

struct Face {
  TTF_Font* font = nullptr;
};

}  // namespace engine::ttf
