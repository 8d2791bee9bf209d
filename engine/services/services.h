#pragma once
// Service stand-ins: engine/services/remote_settings.h (remote settings), and those the app
// brings (add_pump()).
#include <functional>
#include <string>

namespace engine::services {

// Advances the stand-ins and delivers their events on the calling (main) thread: the app's
// pumps in the order added, then the remote settings.
// real_time: seconds of real (unscaled) time since start-up, not a frame delta.
void pump_main_thread(float real_time);

// A stand-in of the app's own, advanced by every pump_main_thread(). Added once by name; a
// second one under the same name replaces the first.
void add_pump(const std::string& name, std::function<void(float real_time)> pump);

}  // namespace engine::services
