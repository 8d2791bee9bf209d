#pragma once
// The state record: one app-wide set of static fields that every screen reads and writes
// directly, with its persistence in the preference store and the device set-up.
//
// start_of_run() runs once at program start, before any scene exists, whatever scene the run
// starts in: the loader (first run: first-run values and a save; otherwise every stored key
// is read and checked) and the device set-up. The object carrying a `globals` in scene
// "companies" receives the advertising SDK's callbacks. Fields keep their values across
// scene changes.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/types.h"
#include "engine/object/object.h"
#include "src/core/ads_sdk.h"

namespace vellmira {

// The stored trophy flags when none is unlocked.
inline constexpr const char* kAllZeroAchievements = "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|";

// Every field of the state record, one line each:
//   X(type, name, class default, how the value is kept between runs)
// The class default is the value at program start and after restore_class_defaults. The last
// column is one of
//   not_stored                       each run starts from the class default
//   build_setting("key")             not stored; at the start of a run the build setting
//                                    replaces the class default (when it is set)
//   stored(first-run value[, lo, hi])
//                                    stored under the key `name`; a load accepts an integer
//                                    only within lo..hi
//   per_profile(first-run value[, lo, hi])
//                                    a six-entry array stored as `name0` .. `name4` (entry 5
//                                    is never stored), each entry as stored() says
// The declarations, restore_class_defaults, the build settings, the stored keys (save, load
// with its checks, the first-run values) and the JSON dump are all made from this list, so a
// new field is one line here. The keys are saved and loaded in list order. The last column is
// only read in globals.cpp, where its words are defined.
#define VM_GLOBALS_FIELDS(X)                                                                  \
  /* Build and device flags */                                                                \
  X(int, GL_DEMO, 1, build_setting("demo"))                                                   \
  X(std::string, appKey, "", build_setting("ads_key_android"))                                \
  X(std::string, appKey_ios, "", build_setting("ads_key_ios"))                                \
  X(std::string, CL_DEVICE, "gplay", build_setting("build_target"))                           \
  X(int, GL_DETAILS, 0, not_stored)                                                           \
  X(int, GL_INPUT, 2 /* input_mode::kTouch */, not_stored)                                    \
  X(int, GL_GUISIZE, 0, not_stored)                                                           \
  X(int, use_mykeyboard, 0, not_stored)                                                       \
  X(int, is_android_tv, 0, not_stored)                                                        \
  X(int, device_has_mouse, 1, not_stored)                                                     \
  X(int, GL_HAVE_TROPHIES, 0, not_stored)                                                     \
  X(int, GL_SUBSCRIBE_EMAIL, 1, not_stored)                                                   \
  /* User settings and start-up flags */                                                      \
  X(int, GL_FIRST_SAVE, 0, stored(1))                                                         \
  /* 0 is "not chosen yet": the device set-up takes it from the system language. */           \
  X(int, language, 0, stored(0, 0, 8))                                                        \
  X(int, demo_gdpr_consent, 0, stored(0, 0, 2))                                               \
  X(int, sound_mute, 0, stored(0, 0, 1))                                                      \
  X(int, music_mute, 0, stored(0, 0, 1))                                                      \
  X(int, demo_adshown_every_thisno_tests, 1, not_stored)                                      \
  X(int, just_started, 0, not_stored)                                                         \
  X(int, initapp, 0, not_stored)                                                              \
  /* Profiles (entries 0..4 used, entry 5 never read or written) */                           \
  X(int, user_selected, 0, stored(0, 0, kProfiles - 1))                                       \
  X(Profiles<std::string>, user_name, {}, per_profile("no name"))                             \
  X(Profiles<std::string>, user_surname, {}, per_profile("no name"))                          \
  X(Profiles<int>, user_gender, {}, per_profile(0, 0, 1))                                     \
  /* Each part of a birth date within the calendar's ranges; a day the month does not have */ \
  /* (31 February) is the date rules' own repair when the date is shown or changed. */        \
  X(Profiles<int>, user_birthDay, {}, per_profile(1, 1, 31))                                  \
  X(Profiles<int>, user_birthMonth, {}, per_profile(1, 1, 12))                                \
  X(Profiles<int>, user_birthYear, {},                                                        \
    per_profile(dates::kBlankYear, dates::kFirstYear, dates::last_year()))                    \
  /* The answer arrays are stored as their answers texts. */                                  \
  X(Answers, user0_answers, {}, not_stored)                                                   \
  X(Answers, user1_answers, {}, not_stored)                                                   \
  X(Answers, user2_answers, {}, not_stored)                                                   \
  X(Answers, user3_answers, {}, not_stored)                                                   \
  X(Answers, user4_answers, {}, not_stored)                                                   \
  X(std::string, string_user0_answers, "", stored(all_zero_answers()))                        \
  X(std::string, string_user1_answers, "", stored(all_zero_answers()))                        \
  X(std::string, string_user2_answers, "", stored(all_zero_answers()))                        \
  X(std::string, string_user3_answers, "", stored(all_zero_answers()))                        \
  X(std::string, string_user4_answers, "", stored(all_zero_answers()))                        \
  /* E-mail history and privacy */                                                            \
  X(std::string, string_email0, "", stored(""))                                               \
  X(std::string, string_email1, "", stored(""))                                               \
  X(std::string, string_email2, "", stored(""))                                               \
  X(std::string, string_email3, "", stored(""))                                               \
  X(std::string, string_email4, "", stored(""))                                               \
  /* 1 accepted, 2 accepted with the newsletter tick */                                       \
  X(int, agreed_policy, 0, stored(0, 0, 2))                                                   \
  X(int, agreed_subscribe0, 0, stored(0, 0, 1))                                               \
  X(int, agreed_subscribe1, 0, stored(0, 0, 1))                                               \
  X(int, agreed_subscribe2, 0, stored(0, 0, 1))                                               \
  X(int, agreed_subscribe3, 0, stored(0, 0, 1))                                               \
  X(int, agreed_subscribe4, 0, stored(0, 0, 1))                                               \
  /* Group mode */                                                                            \
  X(int, players, 1, not_stored)                                                              \
  X(Answers, multiplayer1_answers, {}, not_stored)                                            \
  X(Answers, multiplayer2_answers, {}, not_stored)                                            \
  X(Answers, multiplayer3_answers, {}, not_stored)                                            \
  X(Answers, multiplayer4_answers, {}, not_stored)                                            \
  X(Answers, multiplayer5_answers, {}, not_stored)                                            \
  X(int, multiplayer1_gender, 0, not_stored)                                                  \
  X(int, multiplayer2_gender, 0, not_stored)                                                  \
  X(int, multiplayer3_gender, 0, not_stored)                                                  \
  X(int, multiplayer4_gender, 0, not_stored)                                                  \
  X(int, multiplayer5_gender, 0, not_stored)                                                  \
  X(std::string, multiplayer0_name, "", not_stored)                                           \
  X(std::string, multiplayer1_name, "", not_stored)                                           \
  X(std::string, multiplayer2_name, "", not_stored)                                           \
  X(std::string, multiplayer3_name, "", not_stored)                                           \
  X(std::string, multiplayer4_name, "", not_stored)                                           \
  X(float, multiplayer_extra_height, 0, not_stored)                                           \
  /* Current test and navigation */                                                           \
  X(int, test_selected, 0, not_stored)                                                        \
  X(int, inittest, 0, not_stored)                                                             \
  X(int, joystickno, 0, not_stored)                                                           \
  X(int, dialogue_open, 0 /* focus::kNone */, not_stored)                                     \
  X(std::string, keyboard_input_string, "", not_stored)                                       \
  /* Fixed texts */                                                                           \
  X(std::string, CL_TITLE, "Vellmira Conclusion Export.", not_stored)                         \
  X(std::string, CL_TITLEM, "Vellmira Conclusion Export (Multiplayer).", not_stored)          \
  /* composed from the footer build settings by apply_build_settings */                       \
  X(std::string, CL_FOOTER, "", not_stored)                                                   \
  X(std::string, CL_HASHCODE, "", build_setting("form_hash"))                                 \
  /* Trophies */                                                                              \
  X(std::string, SV_ACHIEVEMENTS, kAllZeroAchievements, stored(kAllZeroAchievements))

class globals : public engine::Behaviour, public ads::InterstitialCallbacks {
 public:
  static constexpr int MAX_ANSWERS = 156;
  using Answers = std::array<int, MAX_ANSWERS>;
  // The profile arrays: entries 0..kProfileCount - 1 are the profiles.
  static constexpr int kProfileCount = 5;
  template <class T>
  using Profiles = std::array<T, kProfileCount + 1>;
  static bool is_profile(int index) { return index >= 0 && index < kProfileCount; }
  // `user_selected` when it names a profile, else -1.
  static int selected_profile() { return is_profile(user_selected) ? user_selected : -1; }

  // ---- Fields ----
  // Every field, declared from VM_GLOBALS_FIELDS above (the list says what each holds).
#define VM_DECLARE(type, name, class_default, kept) inline static type name = class_default;
  VM_GLOBALS_FIELDS(VM_DECLARE)
#undef VM_DECLARE

  // ---- Stored preferences ----
  static void save_globals();
  static void reset_globals();
  static void FindAutoSettings();
  static void loadallplayers();
  static void saveplayer0();
  static void saveplayer1();
  static void saveplayer2();
  static void saveplayer3();
  static void saveplayer4();
  static void saveanswers();
  // The loader: first run (GL_FIRST_SAVE missing or <= 0) writes the first-run values and
  // saves; otherwise every stored key is read and the answers texts are parsed. A key that is
  // missing, of the wrong type or out of its range (an answer slot: out of its question's
  // range) takes its first-run value alone (a slot: 0), with a log line; the next save
  // stores the repair.
  static void load_globals();
  // Every stored field into the store, without saving it.
  static void store_globals();
  // The final save on the way out of the app: the state record, unless the last save point
  // already wrote exactly this.
  static void save_at_exit();
  // Once per run, before the first scene: build settings, the loader, the device set-up.
  static void start_of_run();

  // ---- Device set-up ----
  static void device_setup();  // also run by start(); exposed for tests
  static float ReturnScreenInches();
  static std::string GetPlatformFamily() { return "Windows.Xbox"; }

  // ---- Small helpers ----
  static engine::Color hexColor(float r, float g, float b, float a) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
  // The selected profile's answer array, or nullptr when user_selected is outside 0..4.
  static Answers* selected_answers();
  // Profile 0..4's answer array / stored answers text; nullptr outside 0..4.
  static Answers* profile_answers(int index);
  static std::string* profile_answers_text(int index);
  // Group player 1..5's answer array; nullptr outside 1..5.
  static Answers* multiplayer_answers(int player);
  // The stored answers text of an answer array: each value followed by "|".
  static std::string answers_to_text(const Answers& a);
  // Parses a stored answers text into an array: piece i into slot i (white space and a
  // sign accepted, a piece that is not a number gives 0); missing pieces leave slots as
  // they are; an empty text changes nothing.
  static void parse_answers_text(const std::string& text, Answers& into);

  // Build settings (edition, build target, keys, form hash, footer) into the fields.
  static void apply_build_settings();
  // Every field back to its class default (build settings applied again).
  static void restore_class_defaults();

  // ---- Behaviour ----
  void start() override;

  // Interstitial callbacks of the advertising SDK: all do nothing.
  void onInterstitialLoaded(bool isPrecache) override {}
  void onInterstitialFailedToLoad() override {}
  void onInterstitialShown() override {}
  void onInterstitialClosed() override {}
  void onInterstitialClicked() override {}
  void onInterstitialExpired() override {}

 private:
  std::shared_ptr<int> ads_owner_ = std::make_shared<int>(0);
};

}  // namespace vellmira
