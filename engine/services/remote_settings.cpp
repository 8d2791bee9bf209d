/*
 * Serves integers by key from a map filled out of one JSON file. Lookups fill the map lazily,
 * while a fetch fills it at once and only marks an update event as due. update(), called by the
 * main-thread pump, then runs the handlers, so they see the new values.
 */
#include "engine/services/remote_settings.h"

#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/json_int.h"
#include "engine/core/json_text.h"
#include "engine/log/log.h"
#include "engine/platform/paths.h"
#include "engine/settings/settings.h"

namespace engine::remote {
namespace fs = std::filesystem;
using json = nlohmann::json;

void Settings::load() {
  // Set before the file is opened, so a missing or broken file is not tried again at every lookup.
  loaded_ = true;
  values_.clear();
  const fs::path path = file_.empty() ? resolve_data_path(settings::get_string(
                                            "remote_settings_file", "data/remote_settings.json"))
                                      : file_;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log("remote settings: cannot read " + path.string() + "; no values");
    return;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  json doc = parse_json(ss.str());
  if (doc.is_discarded() || !doc.is_object()) {
    log("remote settings: " + path.string() + " is not a JSON object; no values");
    return;
  }
  for (auto& [key, v] : doc.items()) {
    if (const std::optional<int> i = json_int(v)) values_[key] = *i;
    else log("remote settings: key \"" + key + "\" is not an integer; ignored");
  }
}

int Settings::get_int(std::string_view key, int def) {
  if (!loaded_) load();
  auto it = values_.find(key);
  return it == values_.end() ? def : it->second;
}

bool Settings::has(std::string_view key) {
  if (!loaded_) load();
  return values_.find(key) != values_.end();
}

void Settings::fetch() {
  load();
  // A flag, not a count: two fetches before one update() give a single event.
  update_due_ = true;
}

int Settings::add_update_handler(std::function<void()> handler, OwnerToken owner) {
  const int id = next_id_++;
  handlers_.push_back({id, std::move(handler), std::move(owner)});
  return id;
}

void Settings::remove_handler(int id) {
  std::erase_if(handlers_, [id](const Handler& h) { return h.id == id; });
}

void Settings::set_file(const fs::path& file) {
  file_ = file;
  // The old values stay in the map until the next lookup, whose load() clears them.
  loaded_ = false;
}

void Settings::set_value(std::string_view key, int value) {
  // Load first, or the next lookup's load() would clear the value set here.
  if (!loaded_) load();
  values_.insert_or_assign(std::string(key), value);
}

void Settings::update() {
  if (!update_due_) return;
  // Cleared before the handlers run, so a fetch() made by one of them is delivered by the next
  // update().
  update_due_ = false;
  std::erase_if(handlers_, [](const Handler& h) { return !owner_alive(h.owner); });
  // A handler may add or remove handlers: run the ones registered now, each if still alive.
  const std::vector<Handler> now = handlers_;
  for (const Handler& h : now)
    if (h.fn && owner_alive(h.owner)) h.fn();
}

// Ids start again at 1, so an id from before must not reach remove_handler() afterwards.
void Settings::reset() { *this = Settings(); }

Settings& service() {
  static Settings s;
  return s;
}

}  // namespace engine::remote
