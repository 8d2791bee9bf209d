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
#include "engine/services/ads.h"

namespace vellmira {

class globals : public engine::Behaviour, public engine::ads::InterstitialCallbacks {
 public:
  static constexpr int MAX_ANSWERS = 156;
  using Answers = std::array<int, MAX_ANSWERS>;

  // ---- Build and device flags ----
  inline static int GL_DEMO = 1;                 // build setting "demo"
  inline static std::string appKey;              // build setting "ads_key_android"
  inline static std::string appKey_ios;          // build setting "ads_key_ios"
  inline static std::string CL_DEVICE = "gplay"; // build setting "build_target"
  inline static int GL_DETAILS = 0;
  inline static int GL_INPUT = 2;
  inline static int GL_GUISIZE = 0;
  inline static int use_mykeyboard = 0;
  inline static int is_android_tv = 0;
  inline static int device_has_mouse = 1;
  inline static int GL_HAVE_TROPHIES = 0;
  inline static int GL_SUBSCRIBE_EMAIL = 1;

  // ---- User settings and start-up flags ----
  inline static int GL_FIRST_SAVE = 0;
  inline static int language = 0;
  inline static int sound_mute = 0;
  inline static int music_mute = 0;
  inline static int demo_gdpr_consent = 0;
  inline static int demo_adshown_every_thisno_tests = 1;
  inline static int just_started = 0;
  inline static int initapp = 0;

  // ---- Profiles (entries 0..4 used, entry 5 never read or written) ----
  inline static int user_selected = 0;
  inline static std::array<std::string, 6> user_name{};
  inline static std::array<std::string, 6> user_surname{};
  inline static std::array<int, 6> user_gender{};
  inline static std::array<int, 6> user_birthDay{};
  inline static std::array<int, 6> user_birthMonth{};
  inline static std::array<int, 6> user_birthYear{};
  inline static Answers user0_answers{};
  inline static Answers user1_answers{};
  inline static Answers user2_answers{};
  inline static Answers user3_answers{};
  inline static Answers user4_answers{};
  inline static std::string string_user0_answers;
  inline static std::string string_user1_answers;
  inline static std::string string_user2_answers;
  inline static std::string string_user3_answers;
  inline static std::string string_user4_answers;

  // ---- E-mail history and privacy ----
  inline static std::string string_email0;
  inline static std::string string_email1;
  inline static std::string string_email2;
  inline static std::string string_email3;
  inline static std::string string_email4;
  inline static int agreed_policy = 0;
  inline static int agreed_subscribe0 = 0;
  inline static int agreed_subscribe1 = 0;
  inline static int agreed_subscribe2 = 0;
  inline static int agreed_subscribe3 = 0;
  inline static int agreed_subscribe4 = 0;

  // ---- Group mode (never stored) ----
  inline static int players = 1;
  inline static Answers multiplayer1_answers{};
  inline static Answers multiplayer2_answers{};
  inline static Answers multiplayer3_answers{};
  inline static Answers multiplayer4_answers{};
  inline static Answers multiplayer5_answers{};
  inline static int multiplayer1_gender = 0;
  inline static int multiplayer2_gender = 0;
  inline static int multiplayer3_gender = 0;
  inline static int multiplayer4_gender = 0;
  inline static int multiplayer5_gender = 0;
  inline static std::string multiplayer0_name;
  inline static std::string multiplayer1_name;
  inline static std::string multiplayer2_name;
  inline static std::string multiplayer3_name;
  inline static std::string multiplayer4_name;
  inline static float multiplayer_extra_height = 0;

  // ---- Current test and navigation ----
  inline static int test_selected = 0;
  inline static int inittest = 0;
  inline static int joystickno = 0;
  inline static int dialogue_open = 0;
  inline static std::string keyboard_input_string;

  // ---- Fixed texts ----
  inline static std::string CL_TITLE = "Vellmira Conclusion Export.";
  inline static std::string CL_TITLEM = "Vellmira Conclusion Export (Multiplayer).";
  inline static std::string CL_FOOTER;    // composed from the footer build settings
  inline static std::string CL_HASHCODE;  // build setting "form_hash"

  // ---- Trophies ----
  inline static std::string SV_ACHIEVEMENTS =
      "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|";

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
  void WaitAndDo(float time, std::function<void()> method) {
    engine::Behaviour::WaitAndDo(time, std::move(method));
  }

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
