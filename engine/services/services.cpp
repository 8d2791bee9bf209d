#include "engine/services/services.h"

#include "engine/services/ads.h"
#include "engine/services/remote_settings.h"

namespace engine::services {

void pump_main_thread(float real_time) {
  ads::sdk().update(real_time);
  remote::service().update();
}

}  // namespace engine::services
