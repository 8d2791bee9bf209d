#include "src/core/globals.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/platform/platform.h"
#include "engine/settings/settings.h"
#include "engine/store/store.h"
#include "src/core/language.h"

namespace vellmira {

namespace {

using engine::prefs;

constexpr int kProfiles = 5;
const char* const kAllZeroAchievements = "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|";

std::string footer_from_settings() {
  using engine::settings::get_string;
  auto link = [](std::string_view target, std::string_view label) {
    std::string s = "<a href='";
    s += target;
    s += "'>";
    s += label;
    s += "</a>";
    return s;
  };
  std::string f = "<br><br>";
  f += get_string("footer_company");
  f += "<br>Info: " + link(get_string("footer_link_info"), get_string("footer_label_info"));
  f += "<br>Facebook: " +
       link(get_string("footer_link_facebook"), get_string("footer_label_facebook"));
  f += "<br>Twitter: " +
       link(get_string("footer_link_twitter"), get_string("footer_label_twitter"));
  f += "<br>Subscribe: " +
       link(get_string("footer_link_subscribe"), get_string("footer_label_subscribe"));
  return f;
}

std::string& email(int i) {
  std::string* e[] = {&globals::string_email0, &globals::string_email1, &globals::string_email2,
                      &globals::string_email3, &globals::string_email4};
  return *e[i];
}
int& subscribe(int i) {
  int* s[] = {&globals::agreed_subscribe0, &globals::agreed_subscribe1,
              &globals::agreed_subscribe2, &globals::agreed_subscribe3,
              &globals::agreed_subscribe4};
  return *s[i];
}

void saveplayer(int n) {
  globals::Answers* a = globals::profile_answers(n);
  std::string* t = globals::profile_answers_text(n);
  if (!a || !t) return;
  bool any = false;
  for (int v : *a)
    if (v > 0) {
      any = true;
      break;
    }
  if (!any) return;
  *t = globals::answers_to_text(*a);
}

}  // namespace

// ---------------------------------------------------------------- helpers

globals::Answers* globals::profile_answers(int index) {
  switch (index) {
    case 0: return &user0_answers;
    case 1: return &user1_answers;
    case 2: return &user2_answers;
    case 3: return &user3_answers;
    case 4: return &user4_answers;
    default: return nullptr;
  }
}

std::string* globals::profile_answers_text(int index) {
  switch (index) {
    case 0: return &string_user0_answers;
    case 1: return &string_user1_answers;
    case 2: return &string_user2_answers;
    case 3: return &string_user3_answers;
    case 4: return &string_user4_answers;
    default: return nullptr;
  }
}

globals::Answers* globals::selected_answers() { return profile_answers(user_selected); }

globals::Answers* globals::multiplayer_answers(int player) {
  switch (player) {
    case 1: return &multiplayer1_answers;
    case 2: return &multiplayer2_answers;
    case 3: return &multiplayer3_answers;
    case 4: return &multiplayer4_answers;
    case 5: return &multiplayer5_answers;
    default: return nullptr;
  }
}

std::string globals::answers_to_text(const Answers& a) {
  std::string s;
  s.reserve(MAX_ANSWERS * 3);
  for (int v : a) {
    s += std::to_string(v);
    s += '|';
  }
  return s;
}

void globals::parse_answers_text(const std::string& text, Answers& into) {
  if (text.empty()) return;
  std::string_view rest(text);
  for (int i = 0; i < MAX_ANSWERS; ++i) {
    size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
      // The last piece has no bar after it; an empty one (after the final bar) is ignored.
      if (!rest.empty()) into[i] = parse_code_int(rest);
      return;
    }
    into[i] = parse_code_int(rest.substr(0, bar));
    rest.remove_prefix(bar + 1);
  }
}

// ---------------------------------------------------------------- build settings / defaults

void globals::apply_build_settings() {
  using namespace engine::settings;
  GL_DEMO = get_int("demo", 1);
  CL_DEVICE = get_string("build_target", "gplay");
  appKey = get_string("ads_key_android");
  appKey_ios = get_string("ads_key_ios");
  CL_HASHCODE = get_string("form_hash");
  CL_FOOTER = footer_from_settings();
}

void globals::restore_class_defaults() {
  GL_DETAILS = 0;
  GL_INPUT = 2;
  GL_GUISIZE = 0;
  use_mykeyboard = 0;
  is_android_tv = 0;
  device_has_mouse = 1;
  GL_HAVE_TROPHIES = 0;
  GL_SUBSCRIBE_EMAIL = 1;

  GL_FIRST_SAVE = 0;
  language = 0;
  sound_mute = 0;
  music_mute = 0;
  demo_gdpr_consent = 0;
  demo_adshown_every_thisno_tests = 1;
  just_started = 0;
  initapp = 0;

  user_selected = 0;
  user_name.fill("");
  user_surname.fill("");
  user_gender.fill(0);
  user_birthDay.fill(0);
  user_birthMonth.fill(0);
  user_birthYear.fill(0);
  for (int i = 0; i < kProfiles; ++i) {
    profile_answers(i)->fill(0);
    profile_answers_text(i)->clear();
    email(i).clear();
    subscribe(i) = 0;
  }
  agreed_policy = 0;

  players = 1;
  for (int p = 1; p <= 5; ++p) multiplayer_answers(p)->fill(0);
  multiplayer1_gender = multiplayer2_gender = multiplayer3_gender = multiplayer4_gender =
      multiplayer5_gender = 0;
  multiplayer0_name.clear();
  multiplayer1_name.clear();
  multiplayer2_name.clear();
  multiplayer3_name.clear();
  multiplayer4_name.clear();
  multiplayer_extra_height = 0;

  test_selected = 0;
  inittest = 0;
  joystickno = 0;
  dialogue_open = 0;
  keyboard_input_string.clear();

  CL_TITLE = "Vellmira Conclusion Export.";
  CL_TITLEM = "Vellmira Conclusion Export (Multiplayer).";
  SV_ACHIEVEMENTS = kAllZeroAchievements;

  GL_DEMO = 1;
  CL_DEVICE = "gplay";
  apply_build_settings();
}

// ---------------------------------------------------------------- stored preferences

void globals::save_globals() {
  auto& p = prefs();
  p.set_int("GL_FIRST_SAVE", GL_FIRST_SAVE);
  p.set_int("language", language);
  p.set_int("demo_gdpr_consent", demo_gdpr_consent);
  p.set_int("sound_mute", sound_mute);
  p.set_int("music_mute", music_mute);
  p.set_int("user_selected", user_selected);
  const std::string idx[kProfiles] = {"0", "1", "2", "3", "4"};
  for (int i = 0; i < kProfiles; ++i) p.set_string("user_name" + idx[i], user_name[i]);
  for (int i = 0; i < kProfiles; ++i) p.set_string("user_surname" + idx[i], user_surname[i]);
  for (int i = 0; i < kProfiles; ++i) p.set_int("user_gender" + idx[i], user_gender[i]);
  for (int i = 0; i < kProfiles; ++i) p.set_int("user_birthDay" + idx[i], user_birthDay[i]);
  for (int i = 0; i < kProfiles; ++i) p.set_int("user_birthMonth" + idx[i], user_birthMonth[i]);
  for (int i = 0; i < kProfiles; ++i) p.set_int("user_birthYear" + idx[i], user_birthYear[i]);
  for (int i = 0; i < kProfiles; ++i)
    p.set_string("string_user" + idx[i] + "_answers", *profile_answers_text(i));
  for (int i = 0; i < kProfiles; ++i) p.set_string("string_email" + idx[i], email(i));
  p.set_int("agreed_policy", agreed_policy);
  for (int i = 0; i < kProfiles; ++i) p.set_int("agreed_subscribe" + idx[i], subscribe(i));
  p.set_string("SV_ACHIEVEMENTS", SV_ACHIEVEMENTS);
  p.save();
}

void globals::reset_globals() {
  GL_FIRST_SAVE = 1;
  demo_gdpr_consent = 0;
  language = 0;
  sound_mute = 0;
  music_mute = 0;
  user_selected = 0;
  for (int i = 0; i < kProfiles; ++i) user_name[i] = "no name";
  for (int i = 0; i < kProfiles; ++i) user_surname[i] = "no name";
  for (int i = 0; i < kProfiles; ++i) user_gender[i] = 0;
  for (int i = 0; i < kProfiles; ++i) user_birthDay[i] = 1;
  for (int i = 0; i < kProfiles; ++i) user_birthMonth[i] = 1;
  for (int i = 0; i < kProfiles; ++i) user_birthYear[i] = 1980;
  const std::string zeros = answers_to_text(Answers{});
  for (int i = 0; i < kProfiles; ++i) *profile_answers_text(i) = zeros;
  for (int i = 0; i < kProfiles; ++i) email(i).clear();
  agreed_policy = 0;
  for (int i = 0; i < kProfiles; ++i) subscribe(i) = 0;
  SV_ACHIEVEMENTS = kAllZeroAchievements;
  FindAutoSettings();
}

void globals::FindAutoSettings() {
  if (language != 0) return;
  const std::string& name = engine::platform().system_language();
  static const char* const kNames[] = {"English", "Greek",   "German",     "French",
                                       "Spanish", "Italian", "Portuguese", "Russian"};
  language = 1;
  for (int i = 0; i < 8; ++i)
    if (name == kNames[i]) language = i + 1;
}

void globals::loadallplayers() {
  for (int i = 0; i < kProfiles; ++i) parse_answers_text(*profile_answers_text(i), *profile_answers(i));
}

void globals::saveplayer0() { saveplayer(0); }
void globals::saveplayer1() { saveplayer(1); }
void globals::saveplayer2() { saveplayer(2); }
void globals::saveplayer3() { saveplayer(3); }
void globals::saveplayer4() { saveplayer(4); }

void globals::saveanswers() {
  switch (user_selected) {
    case 0: saveplayer0(); break;
    case 1: saveplayer1(); break;
    case 2: saveplayer2(); break;
    case 3: saveplayer3(); break;
    case 4: saveplayer4(); break;
    default: break;
  }
  save_globals();
}

void globals::load_globals() {
  auto& p = prefs();
  GL_FIRST_SAVE = p.get_int("GL_FIRST_SAVE");
  if (GL_FIRST_SAVE <= 0) {
    // First run. A store that already holds keys (an older or foreign file) is kept aside
    // before the first-run values overwrite it.
    if (!p.values().empty()) p.backup();
    GL_FIRST_SAVE = 1;
    reset_globals();
    save_globals();
    return;
  }
  language = p.get_int("language");
  demo_gdpr_consent = p.get_int("demo_gdpr_consent");
  sound_mute = p.get_int("sound_mute");
  music_mute = p.get_int("music_mute");
  user_selected = p.get_int("user_selected");
  const std::string idx[kProfiles] = {"0", "1", "2", "3", "4"};
  for (int i = 0; i < kProfiles; ++i) user_name[i] = p.get_string("user_name" + idx[i]);
  for (int i = 0; i < kProfiles; ++i) user_surname[i] = p.get_string("user_surname" + idx[i]);
  for (int i = 0; i < kProfiles; ++i) user_gender[i] = p.get_int("user_gender" + idx[i]);
  for (int i = 0; i < kProfiles; ++i) user_birthDay[i] = p.get_int("user_birthDay" + idx[i]);
  for (int i = 0; i < kProfiles; ++i) user_birthMonth[i] = p.get_int("user_birthMonth" + idx[i]);
  for (int i = 0; i < kProfiles; ++i) user_birthYear[i] = p.get_int("user_birthYear" + idx[i]);
  for (int i = 0; i < kProfiles; ++i)
    *profile_answers_text(i) = p.get_string("string_user" + idx[i] + "_answers");
  for (int i = 0; i < kProfiles; ++i) email(i) = p.get_string("string_email" + idx[i]);
  agreed_policy = p.get_int("agreed_policy");
  for (int i = 0; i < kProfiles; ++i) subscribe(i) = p.get_int("agreed_subscribe" + idx[i]);
  SV_ACHIEVEMENTS = p.get_string("SV_ACHIEVEMENTS");
  loadallplayers();
}

// ---------------------------------------------------------------- device set-up

float globals::ReturnScreenInches() {
  const auto& pf = engine::platform();
  float w = static_cast<float>(pf.screen_width());
  float h = static_cast<float>(pf.screen_height());
  return std::sqrt(w * w + h * h) / pf.dpi();
}

void globals::device_setup() {
  using engine::RuntimePlatform;
  FindAutoSettings();
  const bool tv = CL_DEVICE == "gplay_tv" || CL_DEVICE == "amazon_tv";
  auto tv_settings = [] {
    use_mykeyboard = 1;
    is_android_tv = 1;
    GL_DETAILS = 0;
    GL_INPUT = 0;
    GL_GUISIZE = 0;
  };
  auto& pf = engine::platform();
  switch (pf.runtime_platform()) {
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::OSXEditor:
      use_mykeyboard = 0;
      if (tv) tv_settings();
      break;
    case RuntimePlatform::PS4:
      break;
    case RuntimePlatform::IPhonePlayer:
    case RuntimePlatform::tvOS:
      GL_HAVE_TROPHIES = 0;
      break;
    case RuntimePlatform::Android:
      GL_HAVE_TROPHIES = 0;
      pf.set_target_frame_rate(60);
      if (tv) {
        tv_settings();
      } else {
        is_android_tv = 0;
        GL_INPUT = 2;
        GL_DETAILS = pf.screen_width() > 1920 ? 1 : 0;
        float d = ReturnScreenInches();
        // A diagonal that is infinite (0 dpi) or not a number gives the large class.
        if (std::isnan(d)) GL_GUISIZE = 0;
        else if (d < 5.0f) GL_GUISIZE = 2;
        else if (d < 8.0f) GL_GUISIZE = 1;
        else GL_GUISIZE = 0;
      }
      break;
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::LinuxPlayer:
      GL_HAVE_TROPHIES = 0;
      device_has_mouse = 1;
      GL_DETAILS = 3;
      GL_INPUT = 1;
      GL_GUISIZE = 0;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- behaviour

void globals::awake() {
  apply_build_settings();
  load_globals();
}

void globals::start() {
  device_setup();
  // The state record receives the advertising SDK's interstitial callbacks.
  engine::ads::sdk().set_interstitial_callbacks(this, ads_owner_);
}

}  // namespace vellmira
