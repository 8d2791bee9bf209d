#include "src/app/app_entry.h"

#include <fstream>
#include <iostream>

#include "engine/net/reachability.h"
#include "engine/platform/app_name.h"
#include "engine/runner/drive.h"
#include "engine/runner/script.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "src/core/ads_sdk.h"
#include "src/core/globals.h"
#include "src/core/gdpr_consent.h"
#include "src/core/globals_dump.h"
#include "src/core/popup.h"
#include "src/core/prepare_ads.h"
#include "src/readings/multiplayer.h"
#include "src/readings/multiplayer_controller.h"
#include "src/readings/outcome.h"
#include "src/readings/results.h"
#include "src/scenes/scenes.h"
#include "src/start/app_0_main.h"
#include "src/start/date_picker.h"
#include "src/start/karteles.h"
#include "src/start/settings_panel.h"
#include "src/start/trophies.h"
#include "src/tests/app_1_tests.h"
#include "src/tests/app_2_testing.h"
#include "src/tests/info_box.h"
#include "src/textentry/input_emails.h"
#include "src/textentry/keyboard.h"

namespace vellmira {

void name_app() { engine::set_app_name("vellmira", "Vellmira"); }

void register_app() {
  scenes::register_all();
  ads::install_sdk_pump();
  engine::add_dump_section("state", [] { return globals_to_json(); });
  engine::add_dump_section("screens", [] {
    auto out = nlohmann::json::array();
#define VM_SCREEN(type) busy_flags_of<type>(#type, out)
    VM_SCREEN(app_0_main);
    VM_SCREEN(settings);
    VM_SCREEN(trophies);
    VM_SCREEN(karteles);
    VM_SCREEN(finddate);
    VM_SCREEN(hand_outcome);
    VM_SCREEN(app_1_tests);
    VM_SCREEN(app_2_testing);
    VM_SCREEN(info_box);
    VM_SCREEN(outcome);
    VM_SCREEN(multiplayer);
    VM_SCREEN(multiplayer_controller);
    VM_SCREEN(input_emails);
    VM_SCREEN(keyboard);
    VM_SCREEN(popup);
    VM_SCREEN(gdpr_consent);
    VM_SCREEN(prepare_ads);
#undef VM_SCREEN
    return out;
  });
}

std::string first_scene() { return "companies"; }

void reset_app_state() { globals::restore_class_defaults(); }

void start_of_run() {
  globals::start_of_run();
  // Created now so that a probing checker has its answer by the start-up check.
  engine::net::Reachability::instance();
}

// A text field still being edited ends as leaving the field would end it, so the last save
// holds what was typed (the profile cards write an accepted name into the state record).
void end_open_edit() {
  if (engine::InputField* f = engine::ui::focused_field()) f->deactivate();
  engine::ui::flush_posted();
}

void end_of_run() {
  end_open_edit();
  globals::save_at_exit();
}

int run(const engine::AppOptions& opts, engine::VideoBackend* video) {
  start_of_run();
  engine::load_scene_now(opts.start_scene.empty() ? first_scene() : opts.start_scene);
  int rc = 0;
  if (video) {
    rc = engine::run_windowed(*video, opts);
  } else if (opts.script == "-") {
    rc = engine::run_script(std::cin, std::cout);
  } else if (!opts.script.empty()) {
    std::ifstream f(opts.script);
    if (f) {
      rc = engine::run_script(f, std::cout);
    } else {
      std::cerr << "cannot read script " << opts.script << "\n";
      rc = 2;
    }
  } else {
    engine::drive::seconds(opts.max_seconds > 0 ? opts.max_seconds : 10);
  }
  end_of_run();
  if (const int sig = engine::stop_signal(); sig != 0) return 128 + sig;
  return rc;
}

}  // namespace vellmira
