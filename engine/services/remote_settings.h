#pragma once
// Stand-in for the remote-settings service: integer values by key from a local JSON file
// (one object of integers; the setting remote_settings_file, default
// data/remote_settings.json, relative paths under data_root()). The file is read on first
// use and again by fetch(); each fetch() fires the update event at the next
// services::pump_main_thread(). A missing or broken file gives no values (with a log line),
// so every key reads as its default. Main thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/owner_token.h"

namespace engine::remote {

class Settings {
 public:
  int get_int(std::string_view key, int def = 0);
  bool has(std::string_view key);

  // Reads the file again; the update handlers run at the next pump.
  void fetch();

  // Registers a handler for the update event; returns an id for remove_handler(). Handlers
  // whose owner token has expired are dropped.
  int add_update_handler(std::function<void()> handler, OwnerToken owner);
  void remove_handler(int id);

  // Test and harness hooks.
  void set_file(const std::filesystem::path& file);  // empty: back to the setting
  void set_value(std::string_view key, int value);   // until the next fetch()

  void update();  // delivers a pending update event (services::pump_main_thread)
  void reset();   // forget values, handlers and file choice

 private:
  void load();
  struct Handler {
    int id;
    std::function<void()> fn;
    OwnerToken owner;
  };
  bool loaded_ = false;
  bool update_due_ = false;
  int next_id_ = 1;
  std::filesystem::path file_;
  std::map<std::string, int, std::less<>> values_;
  std::vector<Handler> handlers_;
};

Settings& service();

}  // namespace engine::remote
