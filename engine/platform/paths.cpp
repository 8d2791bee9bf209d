/*
 * Works out the user's folder and the shipped-data root on every call: an override set earlier
 * wins, then the environment or the executable's place is consulted, then a fixed fallback.
 * Nothing is cached or created, and the mutex guards just the two overrides.
 */
#include "engine/platform/paths.h"

#include "engine/platform/app_name.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#ifndef VM_SOURCE_DIR
#define VM_SOURCE_DIR "."
#endif

namespace engine {
namespace fs = std::filesystem;
namespace {
std::mutex g_mutex;
fs::path g_data_dir;
fs::path g_data_root;

fs::path env_path(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to an empty string counts as unset.
  if (v == nullptr || *v == '\0') return {};
  fs::path p(v);
  return p.is_absolute() ? p : fs::path{};  // relative values are ignored, as XDG says
}

fs::path executable_dir() {
  std::error_code ec;
  // On Linux this link names the running binary; if it cannot be read, the empty result sends
  // data_root() to its fallback.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path{} : exe.parent_path();
}
}  // namespace

void set_data_dir(const fs::path& dir) {
  std::lock_guard lock(g_mutex);
  g_data_dir = dir;
}

fs::path data_dir() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_data_dir.empty()) return g_data_dir;
  }
  if (fs::path xdg = env_path("XDG_CONFIG_HOME"); !xdg.empty()) return xdg / app_name();
  if (fs::path home = env_path("HOME"); !home.empty()) return home / ".config" / app_name();
  return fs::path(app_name() + "-data");
}

void set_data_root(const fs::path& dir) {
  std::lock_guard lock(g_mutex);
  g_data_root = dir;
}

fs::path data_root() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_data_root.empty()) return g_data_root;
  }
  std::error_code ec;
  // The error_code overload makes a failed check count as "not there" instead of throwing.
  if (fs::path exe = executable_dir(); !exe.empty() && fs::exists(exe / "data" / "settings.json", ec))
    return exe;
  return fs::path(VM_SOURCE_DIR);
}

fs::path resolve_data_path(const fs::path& p) {
  if (p.empty() || p.is_absolute()) return p;
  return data_root() / p;
}

}  // namespace engine
