/*
 * Runs the registered pumps in order, then delivers the pending remote-settings event.
 */
#include "engine/services/services.h"

#include <utility>
#include <vector>

#include "engine/services/remote_settings.h"

namespace engine::services {
namespace {
std::vector<std::pair<std::string, std::function<void(float)>>>& pumps() {
  static std::vector<std::pair<std::string, std::function<void(float)>>> p;
  return p;
}
}  // namespace

void pump_main_thread(float real_time) {
  for (size_t i = 0; i < pumps().size(); ++i) pumps()[i].second(real_time);
  // Comes last, so a fetch() made by a pump is delivered in the same pass.
  remote::service().update();
}

void add_pump(const std::string& name, std::function<void(float real_time)> pump) {
  for (auto& [n, p] : pumps())
    if (n == name) {
      // The replacement keeps the old pump's place in the order.
      p = std::move(pump);
      return;
    }
  pumps().emplace_back(name, std::move(pump));
}

}  // namespace engine::services
