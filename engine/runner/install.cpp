/*
 * Registers the engine's dump sections and its per-frame systems. The sections are callbacks that
 * make_dump() calls later, so they walk the scene as it is at that moment and hold no pointers
 * between dumps. The two pumps run in the late phase of step_frame(), after updates and routines.
 */
#include "engine/runner/install.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/http.h"
#include "engine/object/world.h"
#include "engine/scene/scene.h"
#include "engine/runner/script.h"
#include "engine/services/services.h"
#include "engine/ui/text.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"

namespace engine {

void install_engine_dump_sections() {
  add_dump_section("texts", [] {
    auto out = nlohmann::json::array();
    std::vector<Text*> labels;
    for (auto& top : scene_root().children())
      if (top->active_self()) top->get_all_in_children<Text>(labels, false);
    // A label can be disabled while its object is active, so its own flag is tested too.
    for (Text* t : labels)
      if (t->enabled) out.push_back({{"name", t->object()->name()}, {"text", t->shown_text()}});
    return out;
  });
  add_dump_section("targets", [] {
    auto out = nlohmann::json::array();
    std::vector<PointerHandlers*> handlers;
    for (auto& top : scene_root().children())
      if (top->active_self()) top->get_all_in_children<PointerHandlers>(handlers, false);
    std::vector<std::string> seen;
    for (PointerHandlers* p : handlers) {
      const std::string& n = p->object()->name();
      // Different objects may share a name; only the first sighting counts, so A, B, A gives A, B.
      if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
      seen.push_back(n);
      out.push_back(n);
    }
    return out;
  });
  add_dump_section("requests", [] {
    auto out = nlohmann::json::array();
    for (auto& r : net::take_sent_requests()) {
      auto fields = nlohmann::json::array();
      // Each field becomes a two-element array rather than an object member, so repeated keys and
      // their order survive.
      for (auto& [k, v] : r.fields) fields.push_back({k, v});
      out.push_back({{"url", r.url}, {"fields", fields}});
    }
    return out;
  });
}

void install_engine_systems() {
  ui::install_event_system();
  world().add_late_system("net", [] { net::pump_main_thread(); });
  world().add_late_system("services", [] { services::pump_main_thread(real_time()); });
}

}  // namespace engine
