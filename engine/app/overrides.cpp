// The engine's own command-line options: device overrides and settings layers.
#include "engine/app/app.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/platform/paths.h"
#include "engine/platform/platform.h"
#include "engine/settings/settings.h"

namespace engine {

namespace {
// Takes the text only when the whole of it is one number: "720" passes, while "720px", " 720", an
// empty text and a value too large for long long fail. A minus sign is accepted, so callers check
// the range themselves.
bool parse_int(std::string_view t, long long& out) {
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return ec == std::errc{} && end == t.data() + t.size() && !t.empty();
}

// Applies one option; returns an error message or empty.
std::string apply_option(std::string_view opt, std::string_view value) {
  Platform& p = platform();
  if (opt == "--platform") {
    auto rp = parse_runtime_platform(value);
    if (!rp) return "--platform: unknown platform \"" + std::string(value) + "\"";
    p.set_runtime_platform(*rp);
  } else if (opt == "--screen") {
    auto x = value.find_first_of("xX");
    long long w = 0, h = 0;
    // "1280x720" splits at index 4 into 1280 and 720; "1x2x3" fails because "2x3" is not a whole
    // number. The upper bound also keeps the casts to int below lossless.
    if (x == std::string_view::npos || !parse_int(value.substr(0, x), w) ||
        !parse_int(value.substr(x + 1), h) || w <= 0 || h <= 0 || w > 100000 || h > 100000)
      return "--screen: expected WIDTHxHEIGHT in pixels, got \"" + std::string(value) + "\"";
    p.override_screen(static_cast<int>(w), static_cast<int>(h));
  } else if (opt == "--dpi") {
    // strtof needs a terminated string, which a string_view does not promise. It also accepts
    // "inf" and "nan", hence the isfinite test.
    std::string v(value);
    char* end = nullptr;
    float dpi = std::strtof(v.c_str(), &end);
    if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(dpi) || dpi < 0 || dpi > 100000)
      return "--dpi: expected a number of dots per inch, got \"" + v + "\"";
    p.override_dpi(dpi);
  } else if (opt == "--language") {
    if (value.empty()) return "--language: empty value";
    p.set_system_language(value);
  } else if (opt == "--build-target") {
    if (value.empty()) return "--build-target: empty value";
    settings::set_override("build_target", value);
  } else if (opt == "--grant-permission") {
    p.grant_permission(value);
  } else if (opt == "--data-dir") {
    if (value.empty()) return "--data-dir: empty value";
    set_data_dir(std::string(value));
  } else if (opt == "--settings") {
    if (value.empty()) return "--settings: empty value";
    settings::set_settings_file(std::string(value));
  }
  return {};
}

// Has to match the branches of apply_option(): a name listed here without a branch there would be
// taken out of the arguments and do nothing.
constexpr std::array<std::string_view, 8> kOptions{
    "--platform",     "--screen",           "--dpi",      "--language",
    "--build-target", "--grant-permission", "--data-dir", "--settings"};

}  // namespace

// An error does not stop the pass: later options still apply, and the faulty one is removed too.
// args stays untouched until the end because a and opt are views into its strings.
std::vector<std::string> apply_platform_overrides(std::vector<std::string>& args) {
  std::vector<std::string> errors;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i == 0) {
      kept.push_back(args[0]);
      continue;
    }
    std::string_view a = args[i];
    std::string_view opt = a.substr(0, a.find('='));
    bool mine = false;
    for (auto o : kOptions) mine = mine || o == opt;
    if (!mine) {
      kept.push_back(args[i]);
      continue;
    }
    std::string value;
    // A shorter opt means there was an '=', so "--dpi=" gives an empty value rather than taking
    // the next argument.
    if (opt.size() < a.size()) {
      value = std::string(a.substr(opt.size() + 1));
    } else if (i + 1 < args.size()) {
      // The next argument is the value whatever it looks like; stepping i keeps it from being read
      // as an option.
      value = args[++i];
    } else {
      errors.push_back(std::string(opt) + ": missing value");
      continue;
    }
    if (std::string e = apply_option(opt, value); !e.empty()) errors.push_back(std::move(e));
  }
  args = std::move(kept);
  return errors;
}

}  // namespace engine
