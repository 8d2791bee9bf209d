/*
 * Turns platform and language texts into the engine's values and keeps the device state the app
 * asks about. Names are matched in lower case against two constant tables that are searched from
 * the front. The single Platform object starts from defaults plus the language found in the
 * environment; backend reports then change its screen and dpi until an override fixes them.
 */
#include "engine/platform/platform.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/platform/paths.h"

namespace engine {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct PlatformName {
  RuntimePlatform platform;
  std::string_view name;
};
// Read in both directions, by parse_runtime_platform() and to_string(), so each name must be lower
// case to be found.
constexpr std::array<PlatformName, 13> kPlatformNames{{
    {RuntimePlatform::Android, "android"},
    {RuntimePlatform::IPhonePlayer, "iphone"},
    {RuntimePlatform::tvOS, "tvos"},
    {RuntimePlatform::PS4, "ps4"},
    {RuntimePlatform::WindowsPlayer, "windows"},
    {RuntimePlatform::OSXPlayer, "macos"},
    {RuntimePlatform::LinuxPlayer, "linux"},
    {RuntimePlatform::WSAPlayerX86, "wsa_x86"},
    {RuntimePlatform::WSAPlayerX64, "wsa_x64"},
    {RuntimePlatform::WSAPlayerARM, "wsa_arm"},
    {RuntimePlatform::WindowsEditor, "editor_windows"},
    {RuntimePlatform::OSXEditor, "editor_macos"},
    {RuntimePlatform::Other, "other"},
}};

struct LanguageCode {
  std::string_view code;
  std::string_view name;
};
// ISO 639-1 codes (and a few 639-2 ones that locales use) to English language names.
constexpr std::array<LanguageCode, 46> kLanguages{{
    {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},     {"be", "Belarusian"},
    {"bg", "Bulgarian"},     {"ca", "Catalan"},       {"zh", "Chinese"},    {"cs", "Czech"},
    {"da", "Danish"},        {"nl", "Dutch"},         {"en", "English"},    {"et", "Estonian"},
    {"fo", "Faroese"},       {"fi", "Finnish"},       {"fr", "French"},     {"de", "German"},
    {"el", "Greek"},         {"he", "Hebrew"},        {"iw", "Hebrew"},     {"hu", "Hungarian"},
    {"is", "Icelandic"},     {"id", "Indonesian"},    {"in", "Indonesian"}, {"it", "Italian"},
    {"ja", "Japanese"},      {"ko", "Korean"},        {"lv", "Latvian"},    {"lt", "Lithuanian"},
    {"nb", "Norwegian"},     {"nn", "Norwegian"},     {"no", "Norwegian"},  {"pl", "Polish"},
    {"pt", "Portuguese"},    {"ro", "Romanian"},      {"ru", "Russian"},    {"sr", "SerboCroatian"},
    {"hr", "SerboCroatian"}, {"sh", "SerboCroatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"},
    {"es", "Spanish"},       {"sv", "Swedish"},       {"th", "Thai"},       {"tr", "Turkish"},
    {"uk", "Ukrainian"},     {"vi", "Vietnamese"},
}};

}  // namespace

std::optional<RuntimePlatform> parse_runtime_platform(std::string_view name) {
  const std::string n = lower(name);
  for (const auto& p : kPlatformNames)
    if (p.name == n) return p.platform;
  return std::nullopt;
}

std::string_view to_string(RuntimePlatform p) {
  for (const auto& e : kPlatformNames)
    if (e.platform == p) return e.name;
  return "other";
}

std::string language_name(std::string_view text) {
  // A locale: language code, then optional _territory, .codeset, @modifier.
  std::string_view code = text.substr(0, text.find_first_of("_.@-"));
  const std::string lc = lower(code);
  if (lc.empty() || lc == "c" || lc == "posix") return "Unknown";
  // Just two- and three-letter codes can be in the table: "pt_BR" is cut to "pt" and gives
  // "Portuguese".
  if (lc.size() <= 3) {
    for (const auto& l : kLanguages)
      if (l.code == lc) return std::string(l.name);
  }
  // Names are compared with the whole text, not the part cut off at a separator.
  const std::string whole = lower(text);
  for (const auto& l : kLanguages)
    if (lower(l.name) == whole) return std::string(l.name);
  // A short code that matched nothing, such as "xx" from "xx_YY", ends here; a longer text such as
  // "Klingon" is returned unchanged.
  if (whole == "unknown" || lc.size() <= 3) return "Unknown";
  return std::string(text);
}

std::string system_language_from_environment() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // The first variable with a value decides, even if it yields "Unknown": LC_ALL=C hides
    // LANG=de_DE.
    if (v != nullptr && *v != '\0') return language_name(v);
  }
  return "Unknown";
}

Platform::Platform() : language_(system_language_from_environment()) {}

void Platform::set_screen(int width, int height) {
  // A zero or negative size is dropped and the last good one stays.
  if (screen_fixed_ || width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
}

void Platform::set_dpi(float dpi) {
  if (dpi_fixed_) return;
  // A bad dpi, in contrast, replaces the old value with 0, which means unknown.
  dpi_ = (std::isfinite(dpi) && dpi > 0) ? dpi : 0.0f;
}

void Platform::override_screen(int width, int height) {
  width_ = width;
  height_ = height;
  screen_fixed_ = true;
}

void Platform::override_dpi(float dpi) {
  dpi_ = dpi;
  dpi_fixed_ = true;
}

bool Platform::has_permission(std::string_view name) const {
  return granted_.find(name) != granted_.end();
}

// Repeated requests are all kept, in the order they were made; the granted set holds each name
// once.
void Platform::request_permission(std::string_view name) { requested_.emplace_back(name); }

void Platform::grant_permission(std::string_view name) { granted_.emplace(name); }

namespace {
Platform& platform_instance() {
  static Platform p;
  return p;
}
}  // namespace

Platform& platform() { return platform_instance(); }
// Assigns in place, so references from platform() stay valid; the language is read from the
// environment again and the overrides no longer hold.
void reset_platform() { platform_instance() = Platform(); }

}  // namespace engine
