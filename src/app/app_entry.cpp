#include "src/app/app_entry.h"

#include <fstream>
#include <iostream>

#include "engine/net/reachability.h"
#include "engine/runner/drive.h"
#include "engine/runner/script.h"
#include "engine/scene/scene.h"
#include "src/core/globals.h"
#include "src/core/globals_dump.h"
#include "src/scenes/scenes.h"

namespace vellmira {

void register_app() {
  scenes::register_all();
  engine::add_dump_section("state", [] { return globals_to_json(); });
}

std::string first_scene() { return "companies"; }

void reset_app_state() { globals::restore_class_defaults(); }

void start_of_run() {
  globals::start_of_run();
  // Created now so that a probing checker has its answer by the start-up check.
  engine::net::Reachability::instance();
}

void end_of_run() { globals::save_at_exit(); }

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
