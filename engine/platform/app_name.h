#pragma once
// The name of the app the engine runs. The app gives it once at start-up, before anything
// reads it; the engine itself never spells it. It names the app's folders
// ($XDG_CONFIG_HOME/<name>, $XDG_CACHE_HOME/<name>), the prefix of its environment variables
// (<NAME>_<KEY>), the program in the usage line, and the window title. Until it is given,
// both are "app".
#include <string>
#include <string_view>

namespace engine {

// name: as the program and its folders are called ("myapp"); title: as the window shows it
// ("My App"). Main thread, before other threads start.
void set_app_name(std::string_view name, std::string_view title);
const std::string& app_name();
const std::string& app_title();
// The prefix of the app's environment variables: the name in upper case, then "_" ("MYAPP_").
std::string app_env_prefix();

}  // namespace engine
