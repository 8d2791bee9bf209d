#pragma once
// What the app believes about the device it runs on. Defaults describe this machine (a Linux
// desktop); the backend reports the real screen; command-line options override any of it so
// every device branch of the app can run here. Main thread only.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RuntimePlatform {
  Android,
  IPhonePlayer,
  tvOS,
  PS4,
  WindowsPlayer,
  OSXPlayer,
  LinuxPlayer,
  WSAPlayerX86,
  WSAPlayerX64,
  WSAPlayerARM,
  WindowsEditor,
  OSXEditor,
  Other,
};

// Option names, case-insensitive: "android", "iphone", "tvos", "ps4", "windows", "macos",
// "linux", "wsa_x86", "wsa_x64", "wsa_arm", "editor_windows", "editor_macos", "other".
std::optional<RuntimePlatform> parse_runtime_platform(std::string_view name);
std::string_view to_string(RuntimePlatform p);  // the option name above

// English name of a language from a locale text ("el_GR.UTF-8" -> "Greek", "de" -> "German")
// or from a language name in any case ("greek" -> "Greek"). "C", "POSIX" and empty give
// "Unknown"; an unknown code gives "Unknown"; an unknown name is kept as written.
std::string language_name(std::string_view locale_or_name);
// From LC_ALL, else LC_MESSAGES, else LANG (the first that is set and not empty).
std::string system_language_from_environment();

class Platform {
 public:
  Platform();  // this machine's defaults

  RuntimePlatform runtime_platform() const { return platform_; }
  void set_runtime_platform(RuntimePlatform p) { platform_ = p; }

  int screen_width() const { return width_; }    // pixels
  int screen_height() const { return height_; }  // pixels
  float dpi() const { return dpi_; }             // 0 when unknown
  // Reported by the backend; ignored once the command line fixed the value.
  void set_screen(int width, int height);
  void set_dpi(float dpi);
  // Command-line values; later backend reports do not change them.
  void override_screen(int width, int height);
  void override_dpi(float dpi);

  // English name of the system language ("English", "Greek", ... or "Unknown").
  const std::string& system_language() const { return language_; }
  void set_system_language(std::string_view locale_or_name) {
    language_ = language_name(locale_or_name);
  }

  // Frames per second the app asks for; -1 = the engine's default.
  int target_frame_rate() const { return target_frame_rate_; }
  void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }

  bool has_permission(std::string_view name) const;
  // Records the request and returns at once; nothing is granted by asking.
  void request_permission(std::string_view name);
  void grant_permission(std::string_view name);  // seeds the granted set (tests, options)
  const std::vector<std::string>& requested_permissions() const { return requested_; }

  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }

 private:
  RuntimePlatform platform_ = RuntimePlatform::LinuxPlayer;
  int width_ = 1920;
  int height_ = 1080;
  float dpi_ = 96.0f;
  bool screen_fixed_ = false;
  bool dpi_fixed_ = false;
  std::string language_ = "English";
  int target_frame_rate_ = -1;
  std::set<std::string, std::less<>> granted_;
  std::vector<std::string> requested_;
  bool quit_requested_ = false;
};

Platform& platform();
void reset_platform();  // back to this machine's defaults (tests)

}  // namespace engine
