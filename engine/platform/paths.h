#pragma once
// Folders the engine reads from and writes to.
//
// data_dir():  the user's own folder (preferences, user settings). `--data-dir` sets it;
//              otherwise $XDG_CONFIG_HOME/<app>, else $HOME/.config/<app>, else
//              ./<app>-data when neither variable is usable (<app>: app_name(), see
//              engine/platform/app_name.h).
// data_root(): the folder that holds the shipped data/ folder. set_data_root() sets it;
//              otherwise the executable's folder when it has data/settings.json, else the
//              source tree (compile definition VM_SOURCE_DIR).
#include <filesystem>

namespace engine {

void set_data_dir(const std::filesystem::path& dir);  // empty path restores the default
std::filesystem::path data_dir();

void set_data_root(const std::filesystem::path& dir);  // empty path restores the default
std::filesystem::path data_root();

// A path from data files: absolute paths stay, relative ones are taken from data_root().
std::filesystem::path resolve_data_path(const std::filesystem::path& p);

}  // namespace engine
