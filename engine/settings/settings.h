#pragma once
// Build settings: edition, build target, service keys and hosts, e-mail footer parts,
// service stand-in modes. Values are read from these layers, the later winning:
//   1. data/settings.json under data_root()            (shipped defaults, placeholders only)
//   2. settings.json in data_dir()                      (the user's own overrides)
//   3. the file given by set_settings_file()            (`--settings FILE`)
//   4. environment variables <APP>_<KEY IN UPPER CASE> (app_env_prefix(), e.g. MYAPP_BUILD_TARGET)
//   5. set_override()                                   (command-line options such as --build-target)
// Each file is one JSON object of strings and numbers (other values are ignored with a log
// line); a missing file is skipped, a broken one is skipped with a log line.
// The files are read on first use and again after reload() or after a layer's path changes;
// environment variables are read at every lookup.
//
// Keys (see data/settings.json): demo, build_target, ads_key_android, ads_key_ios,
// form_hash, email_host, email_path, newsletter_host, newsletter_path, newsletter_key,
// newsletter_list, footer_company, footer_link_info, footer_label_info,
// footer_link_facebook, footer_label_facebook, footer_link_twitter, footer_label_twitter,
// footer_link_subscribe, footer_label_subscribe, reachability, reachability_host,
// remote_settings_file; ca_file (a PEM file of the certificate authorities that verify the
// web services, empty for the system's); http_stub_status and http_stub_reply (see
// engine/net/http.h); raster_cache_mb (megabytes the window's cache of art rasters may take
// on disk).
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/platform/paths.h"

namespace engine::settings {

// A text value; numbers are given in decimal. Missing -> def.
std::string get_string(std::string_view key, std::string_view def = {});
// An integer value; a text that is a whole decimal integer counts too. Missing or not an
// integer -> def.
int get_int(std::string_view key, int def = 0);
bool has(std::string_view key);

void set_settings_file(const std::filesystem::path& file);  // empty: no such layer
void set_override(std::string_view key, std::string_view value);
void clear_overrides();
void reload();

}  // namespace engine::settings
