// vellmira: the desktop program, and the headless runner for scripted runs.
#include <iostream>

#include "engine/app/app.h"
#include "engine/backend/sdl/frame_png.h"
#include "engine/backend/sdl/raster_cache.h"
#include "engine/backend/sdl/sdl_video.h"
#include "engine/log/log.h"
#include "engine/net/http.h"
#include "engine/object/world.h"
#include "engine/platform/paths.h"
#include "engine/runner/install.h"
#include "engine/runner/script.h"
#include "engine/scene/scene.h"
#include "engine/store/store.h"
#include "engine/text/font.h"
#include "engine/time/time.h"
#include "src/app/app_entry.h"

namespace {
// Exit codes when the preferences folder cannot be taken: another instance uses it, or it
// cannot be made or written.
constexpr int kFolderInUse = 3;
constexpr int kFolderUnusable = 4;
}  // namespace

int main(int argc, char** argv) {
  vellmira::name_app();
  engine::AppOptions opts;
  std::string error;
  if (!engine::parse_app_options(argc, argv, opts, error)) {
    bool help = error == engine::app_usage();
    (help ? std::cout : std::cerr) << error << (help ? "" : "\n" + engine::app_usage());
    return help ? 0 : 2;
  }
  if (opts.has_seed) engine::Random::seed(opts.seed);
  if (!opts.font_dir.empty()) engine::set_font_dir(opts.font_dir);

  // One instance per preferences folder: a second one would save over the first one's work.
  std::string why;
  auto refusal = engine::FolderLock::Refusal::kFolder;
  auto lock = engine::FolderLock::take(engine::data_dir(), why, &refusal);
  if (!lock) {
    const bool in_use = refusal == engine::FolderLock::Refusal::kInUse;
    std::cerr << "vellmira: " << why
              << (in_use ? "; close the other instance or start this one with --data-dir\n"
                         : "; start it with --data-dir and a folder it may write to\n");
    return in_use ? kFolderInUse : kFolderUnusable;
  }
  // Before the window opens, so that its library keeps these handlers.
  engine::install_stop_signals();
  engine::set_prefs(std::make_unique<engine::FileStore>(engine::data_dir()));

  vellmira::register_app();
  engine::install_engine_systems();
  engine::install_engine_dump_sections();
  const std::string first = opts.start_scene.empty() ? vellmira::first_scene() : opts.start_scene;
  if (!engine::has_scene(first)) {
    std::cerr << "no scene named '" << first << "'\n";
    return 2;
  }

  std::unique_ptr<engine::VideoBackend> video;
  if (opts.headless) {
    engine::lay_out_as_window(opts);
    engine::set_shot_writer([](const std::string& png) {
      return engine::sdl::save_frame_png(png, engine::sdl::default_raster_cache_dir());
    });
  } else {
    video = engine::sdl::make_video();
    // The first scene's art is made on other cores while the window opens: the scene's tree
    // is built once now, laid out at the window's size, only to ask for it.
    if (video && video->prepare(opts)) engine::ask_for_scene_assets(first);
    if (!video || !video->open(opts)) {
      std::cerr << "vellmira: no window could be opened; use --headless to run without one\n";
      return 1;
    }
    // The window talks to the real services; headless runs keep the stub transport.
    engine::net::use_curl_transport();
  }
  return vellmira::run(opts, video.get());
}
