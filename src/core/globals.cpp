#include "src/core/globals.h"
#include "src/core/input_codes.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "engine/settings/settings.h"
#include "engine/store/store.h"
#include "src/core/card_table.h"
#include "src/core/dates.h"
#include "src/core/language.h"
#include "src/core/screen_classes.h"

namespace vellmira {

namespace {

using engine::prefs;

constexpr int kProfiles = globals::kProfileCount;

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
  f += "<br>Facebook: " + link(get_string("footer_link_facebook"), get_string("footer_label_facebook"));
  f += "<br>Twitter: " + link(get_string("footer_link_twitter"), get_string("footer_label_twitter"));
  f += "<br>Subscribe: " + link(get_string("footer_link_subscribe"), get_string("footer_label_subscribe"));
  return f;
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

// One stored key: the field it stores, its first-run value and, for an integer, the values
// that a load accepts. save_globals, the loader and the first-run values all read the keys,
// which stored_keys() makes from the field list.
struct StoredKey {
  std::string key;
  std::variant<int*, std::string*> field;
  engine::PreferenceStore::Value first_run;
  int lo = INT_MIN, hi = INT_MAX;
};

// The words of the last column of VM_GLOBALS_FIELDS: how a field is kept between runs.
struct NotStored {};
constexpr NotStored not_stored;
struct BuildSetting {
  const char* key;
};
constexpr BuildSetting build_setting(const char* key) { return {key}; }
struct StoredInt {
  int first_run;
  int lo = INT_MIN, hi = INT_MAX;
};
struct StoredText {
  std::string first_run;
};
StoredInt stored(int first_run, int lo = INT_MIN, int hi = INT_MAX) { return {first_run, lo, hi}; }
StoredText stored(std::string first_run) { return {std::move(first_run)}; }
template <class Each>
struct PerProfile {
  Each each;
};
PerProfile<StoredInt> per_profile(int first_run, int lo, int hi) {
  return {stored(first_run, lo, hi)};
}
PerProfile<StoredText> per_profile(std::string first_run) { return {stored(std::move(first_run))}; }

std::string all_zero_answers() { return globals::answers_to_text(globals::Answers{}); }

// The stored keys of one field of the list. A field kept in a way its type cannot be stored
// in (an answer array marked stored) has no overload here and does not compile.
template <class T>
void add_keys(std::vector<StoredKey>&, const char*, T&, NotStored) {}
template <class T>
void add_keys(std::vector<StoredKey>&, const char*, T&, BuildSetting) {}
void add_keys(std::vector<StoredKey>& k, std::string key, int& field, const StoredInt& s) {
  k.push_back({std::move(key), &field, s.first_run, s.lo, s.hi});
}
void add_keys(std::vector<StoredKey>& k, std::string key, std::string& field, const StoredText& s) {
  k.push_back({std::move(key), &field, s.first_run});
}
template <class T, class Each>
void add_keys(std::vector<StoredKey>& k, const char* name, globals::Profiles<T>& field,
              const PerProfile<Each>& p) {
  for (int i = 0; i < kProfiles; ++i) add_keys(k, name + std::to_string(i), field[i], p.each);
}

const std::vector<StoredKey>& stored_keys() {
  static const std::vector<StoredKey> keys = [] {
    std::vector<StoredKey> k;
#define VM_KEYS(type, name, class_default, kept) add_keys(k, #name, globals::name, kept);
    VM_GLOBALS_FIELDS(VM_KEYS)
#undef VM_KEYS
    return k;
  }();
  return keys;
}

// A build setting into its field (a setting that is not set leaves the class default).
template <class T, class Kept>
void read_build_setting(T&, const T&, const Kept&) {}
void read_build_setting(int& field, const int& class_default, BuildSetting b) {
  field = engine::settings::get_int(b.key, class_default);
}
void read_build_setting(std::string& field, const std::string& class_default, BuildSetting b) {
  field = engine::settings::get_string(b.key, class_default);
}

void set_first_run(const StoredKey& k) {
  if (auto* i = std::get_if<int*>(&k.field)) **i = std::get<int>(k.first_run);
  else **std::get_if<std::string*>(&k.field) = std::get<std::string>(k.first_run);
}

std::string shown(const engine::PreferenceStore::Value& v) {
  if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
  return "\"" + std::get<std::string>(v).substr(0, 40) + "\"";
}

// Reads one key into its field; a missing, wrongly typed or out-of-range value gives the
// key's first-run value instead, with one log line.
void load_key(const engine::PreferenceStore& p, const StoredKey& k) {
  const auto& values = p.values();
  auto it = values.find(k.key);
  std::string why;
  if (it == values.end()) {
    why = p.unusable(k.key) ? "holds a value of another kind" : "is missing";
  } else if (auto* field = std::get_if<int*>(&k.field)) {
    const int* v = std::get_if<int>(&it->second);
    if (!v) why = "holds the text " + shown(it->second) + " where a number belongs";
    else if (*v < k.lo || *v > k.hi)
      why = "holds " + std::to_string(*v) + ", outside " + std::to_string(k.lo) + ".." +
            std::to_string(k.hi);
    else **field = *v;
  } else {
    const std::string* v = std::get_if<std::string>(&it->second);
    if (!v) why = "holds the number " + shown(it->second) + " where a text belongs";
    else **std::get_if<std::string*>(&k.field) = *v;
  }
  if (why.empty()) return;
  set_first_run(k);
  engine::log("prefs: " + k.key + " " + why + "; using its first-run value " + shown(k.first_run));
}

// The values each answer slot can hold: a single-choice slot 0..its answer count, a
// multiple-choice head 0..2 and its flags 0..1. Slots of no question keep what they hold.
struct SlotRange {
  int lo = INT_MIN, hi = INT_MAX;
};
const std::array<SlotRange, globals::MAX_ANSWERS>& slot_ranges() {
  static const auto ranges = [] {
    std::array<SlotRange, globals::MAX_ANSWERS> r{};
    const auto& cards_ = cards::card_table();
    for (const auto& q : cards::question_table()) {
      const cards::Card& c = cards_[q.card];
      if (q.slot < 0 || q.slot >= globals::MAX_ANSWERS) continue;
      if (!c.multiple) {
        r[q.slot] = {0, c.answers};
        continue;
      }
      r[q.slot] = {0, 2};
      const int options = c.answers - (c.none ? 1 : 0);
      for (int f = 1; f <= options && q.slot + f < globals::MAX_ANSWERS; ++f)
        r[q.slot + f] = {0, 1};
    }
    return r;
  }();
  return ranges;
}

// Puts every slot of a profile's answers that its slot cannot hold back to 0 (not answered)
// and rebuilds the stored answers text so the next save stores the repair.
void repair_answers(int profile) {
  globals::Answers& a = *globals::profile_answers(profile);
  const auto& ranges = slot_ranges();
  std::string slots;
  for (int i = 0; i < globals::MAX_ANSWERS; ++i) {
    if (a[i] >= ranges[i].lo && a[i] <= ranges[i].hi) continue;
    if (!slots.empty()) slots += ", ";
    slots += std::to_string(i) + " (" + std::to_string(a[i]) + ")";
    a[i] = 0;
  }
  if (slots.empty()) return;
  *globals::profile_answers_text(profile) = globals::answers_to_text(a);
  engine::log("prefs: string_user" + std::to_string(profile) + "_answers: slots " + slots +
              " hold values their questions do not have; set to 0");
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
  // A piece that is an int as a save writes it (digits, perhaps a minus) reads as that int, as
  // parse_code_int() reads it, at once; any other piece goes through parse_code_int().
  auto value = [](std::string_view piece) {
    int v = 0;
    const char* end = piece.data() + piece.size();
    const auto [last, ec] = std::from_chars(piece.data(), end, v);
    return ec == std::errc() && last == end ? v : parse_code_int(piece);
  };
  std::string_view rest(text);
  for (int i = 0; i < MAX_ANSWERS; ++i) {
    size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
      // The last piece has no bar after it; an empty one (after the final bar) is ignored.
      if (!rest.empty()) into[i] = value(rest);
      return;
    }
    into[i] = value(rest.substr(0, bar));
    rest.remove_prefix(bar + 1);
  }
}

// ---------------------------------------------------------------- build settings / defaults

void globals::apply_build_settings() {
#define VM_BUILD(type, name, class_default, kept) \
  read_build_setting(name, type{class_default}, kept);
  VM_GLOBALS_FIELDS(VM_BUILD)
#undef VM_BUILD
  CL_FOOTER = footer_from_settings();
}

void globals::restore_class_defaults() {
#define VM_RESET(type, name, class_default, kept) name = class_default;
  VM_GLOBALS_FIELDS(VM_RESET)
#undef VM_RESET
  apply_build_settings();
}

// ---------------------------------------------------------------- stored preferences

void globals::store_globals() {
  auto& p = prefs();
  for (const StoredKey& k : stored_keys()) {
    if (auto* i = std::get_if<int*>(&k.field)) p.set_int(k.key, **i);
    else p.set_string(k.key, **std::get_if<std::string*>(&k.field));
  }
}

void globals::save_globals() {
  store_globals();
  prefs().save_soon();  // written beside the frames; the way out waits for it
}

void globals::save_at_exit() {
  store_globals();
  // The saves handed on end first; a save point just before the way out already wrote this
  // state (unless its write failed): nothing to add.
  prefs().wait_saved();
  if (prefs().changed_since_save()) prefs().save();
}

void globals::reset_globals() {
  for (const StoredKey& k : stored_keys()) set_first_run(k);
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
  for (int i = 0; i < kProfiles; ++i)
    parse_answers_text(*profile_answers_text(i), *profile_answers(i));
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
  const auto& values = p.values();
  auto first = values.find("GL_FIRST_SAVE");
  const int* first_save = first == values.end() ? nullptr : std::get_if<int>(&first->second);
  const bool stored_first_save = first != values.end() || p.unusable("GL_FIRST_SAVE");
  // A number the store cannot hold counts by its sign: -1e400 is 0 or less too.
  const std::optional<double> odd_first_save = p.unusable_number("GL_FIRST_SAVE");
  if (!stored_first_save || (first_save && *first_save <= 0) || (odd_first_save && *odd_first_save <= 0)) {
    // First run. A store that already holds keys (an older or foreign file) is kept aside
    // before the first-run values overwrite it.
    if (!values.empty() || !p.unusable_keys().empty()) p.backup();
    reset_globals();
    save_globals();
    return;
  }
  // A later run: every key on its own, so one bad value costs only that key.
  for (const StoredKey& k : stored_keys()) load_key(p, k);
  if (GL_FIRST_SAVE <= 0) GL_FIRST_SAVE = 1;
  loadallplayers();
  for (int i = 0; i < kProfiles; ++i) repair_answers(i);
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
    GL_DETAILS = detail_level::kLow;
    GL_INPUT = input_mode::kJoystick;
    GL_GUISIZE = size_class::kLargeScreen;
  };
  auto& pf = engine::platform();
  switch (pf.runtime_platform()) {
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::OSXEditor:
      use_mykeyboard = 0;
      if (tv) tv_settings();
      break;
    case RuntimePlatform::PS4: break;
    case RuntimePlatform::IPhonePlayer:
    case RuntimePlatform::tvOS: GL_HAVE_TROPHIES = 0; break;
    case RuntimePlatform::Android:
      GL_HAVE_TROPHIES = 0;
      pf.set_target_frame_rate(60);
      if (tv) {
        tv_settings();
      } else {
        is_android_tv = 0;
        GL_INPUT = input_mode::kTouch;
        GL_DETAILS = pf.screen_width() > 1920 ? detail_level::kMedium : detail_level::kLow;
        float d = ReturnScreenInches();
        // A diagonal that is infinite (0 dpi) or not a number counts as a large screen.
        if (std::isnan(d)) GL_GUISIZE = size_class::kLargeScreen;
        else if (d < 5.0f) GL_GUISIZE = size_class::kSmallScreen;
        else if (d < 8.0f) GL_GUISIZE = size_class::kMediumScreen;
        else GL_GUISIZE = size_class::kLargeScreen;
      }
      break;
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::LinuxPlayer:
      GL_HAVE_TROPHIES = 0;
      device_has_mouse = 1;
      GL_DETAILS = detail_level::kHigh;
      GL_INPUT = input_mode::kMouse;
      GL_GUISIZE = size_class::kLargeScreen;
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- behaviour

void globals::start_of_run() {
  apply_build_settings();
  load_globals();
  device_setup();
}

void globals::start() {
  // The state record receives the advertising SDK's interstitial callbacks.
  ads::sdk().set_interstitial_callbacks(this, ads_owner_);
}

}  // namespace vellmira
