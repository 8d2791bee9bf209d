// Any preferences.json: the file store loads it (or moves it aside), the state record loads
// from the store, saves, and a second start from the saved file loads the same state.
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "engine/log/log.h"
#include "engine/store/store.h"
#include "src/core/globals.h"
#include "src/core/globals_dump.h"
#include "test/fuzz/fuzz_support.h"

namespace fs = std::filesystem;
using vellmira::globals;

namespace {

fs::path folder() {
  static const fs::path dir = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("vellmira-prefs-fuzz-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

nlohmann::json start_from_file() {
  engine::set_prefs(std::make_unique<engine::FileStore>(folder()));
  globals::restore_class_defaults();
  globals::load_globals();
  return vellmira::globals_to_json();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dir = folder();
  for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  {
    std::ofstream f(dir / engine::FileStore::kFileName, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const nlohmann::json first = start_from_file();
  globals::save_globals();
  engine::prefs().wait_saved();  // the store writes on its own thread
  {
    std::ifstream f(dir / engine::FileStore::kFileName, std::ios::binary);
    VM_FUZZ_CHECK(f && nlohmann::json::accept(f));  // what was saved always parses
  }
  const nlohmann::json second = start_from_file();
  VM_FUZZ_CHECK(first == second);
  engine::take_log_lines();  // a file moved aside logs a line; the lines must not pile up
  return 0;
}
