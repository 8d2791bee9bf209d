#include "engine/backend/sdl/sdl_video.h"

namespace engine::sdl {

std::unique_ptr<VideoBackend> make_video() { return nullptr; }

}  // namespace engine::sdl
