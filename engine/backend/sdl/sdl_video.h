#pragma once
// The desktop window: SDL2 video, input devices, drawing and sound.
#include <memory>

#include "engine/app/app.h"

namespace engine::sdl {

// A new window backend, or null when SDL cannot start here.
std::unique_ptr<VideoBackend> make_video();

// Frames a second for the next frame: the rate the app asks for (`asked` > 0) as it stands;
// else the display's. A window nobody has touched for kUntouchedSeconds, whose recent frames each
// changed less than kSmallChangeShare of it (drifting particles, a swinging card), goes at half
// that, at most kUntouchedRate: the same motion at the same speed, drawn half as often. Input,
// or a frame that changes much of the window, brings the full rate back at once.
constexpr double kUntouchedSeconds = 2.0, kSmallChangeShare = 0.25;
constexpr int kUntouchedRate = 30;
int frame_rate(int asked, int display, double untouched_seconds, double since_large_change_seconds);

}  // namespace engine::sdl
