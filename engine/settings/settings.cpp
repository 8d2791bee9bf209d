/*
 * Answers a lookup from the override map, then the environment, then one map merged from the JSON
 * files. The merge is lazy: changing the file or asking for a reload only clears a flag, and the
 * next lookup that gets past the first two sources reads the files. Values are held as text and
 * parsed by get_int() on request. One mutex guards the shared state.
 */
#include "engine/settings/settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/json_text.h"
#include "engine/log/log.h"
#include "engine/platform/app_name.h"

namespace engine::settings {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using Layer = std::map<std::string, std::string, std::less<>>;

struct State {
  std::mutex mutex;
  bool loaded = false;
  Layer files;      // layers 1..3 merged
  Layer overrides;  // layer 5
  fs::path settings_file;
  fs::path loaded_root, loaded_dir;  // the folders the loaded layers came from
};

State& state() {
  static State s;
  return s;
}

void read_layer(const fs::path& path, Layer& into) {
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  json doc = parse_json(ss.str());
  if (doc.is_discarded() || !doc.is_object()) {
    log("settings: " + path.string() + " is not a JSON object; ignored");
    return;
  }
  for (auto& [key, v] : doc.items()) {
    if (v.is_string()) into[key] = v.get<std::string>();
    else if (v.is_number()) into[key] = dump_json(v);  // as written: a large unsigned never wraps
    else
      log("settings: " + path.string() + ": key \"" + key + "\" is neither text nor number; ignored");
  }
}

void ensure_loaded(State& s) {
  // The folders are compared at each call, so a changed one causes a new read without reload().
  fs::path root = data_root(), dir = data_dir();
  if (s.loaded && root == s.loaded_root && dir == s.loaded_dir) return;
  s.files.clear();
  // The order of reads is the precedence, as each overwrites keys already there. A value ignored
  // for its type leaves the earlier file's value standing.
  read_layer(root / "data" / "settings.json", s.files);
  read_layer(dir / "settings.json", s.files);
  s.loaded_root = root;
  s.loaded_dir = dir;
  read_layer(s.settings_file, s.files);
  s.loaded = true;
}

// Keys that differ only in punctuation share a variable: "a.b" and "a_b" both end in A_B.
std::string env_name(std::string_view key) {
  std::string name = app_env_prefix();
  for (char c : key)
    name += std::isalnum(static_cast<unsigned char>(c))
                ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                : '_';
  return name;
}

std::optional<std::string> lookup(std::string_view key) {
  State& s = state();
  // Held while the files are read. The mutex is not recursive, so nothing called from here may
  // look up a setting.
  std::lock_guard lock(s.mutex);
  if (auto it = s.overrides.find(key); it != s.overrides.end()) return it->second;
  // A variable that is set but empty still counts as found and hides the files' value.
  if (const char* env = std::getenv(env_name(key).c_str())) return std::string(env);
  ensure_loaded(s);
  if (auto it = s.files.find(key); it != s.files.end()) return it->second;
  return std::nullopt;
}

}  // namespace

std::string get_string(std::string_view key, std::string_view def) {
  auto v = lookup(key);
  return v ? *v : std::string(def);
}

int get_int(std::string_view key, int def) {
  auto v = lookup(key);
  if (!v) return def;
  std::string_view t = *v;
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  // from_chars() does not accept a leading plus sign.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int out = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // The whole text must be consumed: " +42 " gives 42, while "42px" stops at the p and 3000000000
  // overflows a 32-bit int, so both give def.
  if (ec != std::errc{} || end != t.data() + t.size() || t.empty()) return def;
  return out;
}

bool has(std::string_view key) { return lookup(key).has_value(); }

void set_settings_file(const fs::path& file) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.settings_file = file;
  s.loaded = false;
}

void set_override(std::string_view key, std::string_view value) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.overrides.insert_or_assign(std::string(key), std::string(value));
}

void clear_overrides() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.overrides.clear();
}

void reload() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Overrides are kept; only the file layers are read again.
  s.loaded = false;
}

}  // namespace engine::settings
