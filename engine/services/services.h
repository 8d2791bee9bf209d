#pragma once
// Service stand-ins: engine/services/ads.h (advertising SDK) and
// engine/services/remote_settings.h (remote settings).

namespace engine::services {

// Advances the stand-ins and delivers their events on the calling (main) thread.
// real_time: seconds of real (unscaled) time since start-up, not a frame delta.
void pump_main_thread(float real_time);

}  // namespace engine::services
