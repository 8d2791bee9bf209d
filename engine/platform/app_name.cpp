/*
 * Keeps the app's name and title in one function-local static, created on first use, which the
 * getters return by reference.
 */
#include "engine/platform/app_name.h"

#include <cctype>

namespace engine {
namespace {
struct Names {
  std::string name = "app";
  std::string title = "app";
};
Names& names() {
  static Names n;
  return n;
}
}  // namespace

void set_app_name(std::string_view name, std::string_view title) {
  names().name = std::string(name);
  names().title = std::string(title);
}

const std::string& app_name() { return names().name; }
const std::string& app_title() { return names().title; }

// Each byte that is not a letter or digit becomes an underscore: "my-app2" gives "MY_APP2_".
std::string app_env_prefix() {
  std::string prefix;
  for (char c : app_name())
    prefix += std::isalnum(static_cast<unsigned char>(c))
                  ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : '_';
  return prefix + "_";
}

}  // namespace engine
