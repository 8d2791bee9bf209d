#pragma once
// The desktop window: SDL2 video, input devices, drawing and sound.
#include <memory>

#include "engine/app/app.h"
#include "engine/backend/sdl/frame_pacer.h"

namespace engine::sdl {

// A new window backend, or null when SDL cannot start here.
std::unique_ptr<VideoBackend> make_video();

}  // namespace engine::sdl
