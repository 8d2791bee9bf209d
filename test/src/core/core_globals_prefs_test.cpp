// The state record's persistence: first run, loading back, the stored answers texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/platform.h"
#include "engine/settings/settings.h"
#include "engine/store/store.h"
#include "src/app/app_entry.h"
#include "src/core/dates.h"
#include "src/core/globals.h"
#include "src/core/globals_dump.h"
#include "src/core/input_codes.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;
namespace input_mode = vellmira::input_mode;
using Value = engine::PreferenceStore::Value;

// The state record as this process started, before any test ran: a namespace-scope object of
// this file is initialised after the record's fields, whose header the file includes first.
const nlohmann::json kStateAtStart = vellmira::globals_to_json();

std::string zeros_text(int n = globals::MAX_ANSWERS) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "0|";
  return s;
}

// The 53 keys in the order they are written, with their first-run values.
std::vector<std::pair<std::string, Value>> first_run_table(int language) {
  std::vector<std::pair<std::string, Value>> t = {{"GL_FIRST_SAVE", 1},     {"language", language},
                                                  {"demo_gdpr_consent", 0}, {"sound_mute", 0},
                                                  {"music_mute", 0},        {"user_selected", 0}};
  const char* ints[] = {"user_gender", "user_birthDay", "user_birthMonth", "user_birthYear"};
  const int int_values[] = {0, 1, 1, 1980};
  for (const char* g : {"user_name", "user_surname"})
    for (int i = 0; i < 5; ++i) t.push_back({g + std::to_string(i), std::string("no name")});
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 5; ++i) t.push_back({ints[k] + std::to_string(i), int_values[k]});
  for (int i = 0; i < 5; ++i)
    t.push_back({"string_user" + std::to_string(i) + "_answers", zeros_text()});
  for (int i = 0; i < 5; ++i) t.push_back({"string_email" + std::to_string(i), std::string()});
  t.push_back({"agreed_policy", 0});
  for (int i = 0; i < 5; ++i) t.push_back({"agreed_subscribe" + std::to_string(i), 0});
  t.push_back({"SV_ACHIEVEMENTS", zeros_text(16)});
  return t;
}

std::map<std::string, int> first_run_values() {
  std::map<std::string, int> m;
  for (auto& [key, value] : first_run_table(0))
    if (auto* i = std::get_if<int>(&value)) m[key] = *i;
  return m;
}

TEST(CorePrefs, FirstRunWritesAll53KeysWithFirstRunValues) {
  vmtest::Harness h;
  h.platform().set_system_language("Greek");
  globals::load_globals();
  auto table = first_run_table(2);
  ASSERT_EQ(table.size(), 53u);
  EXPECT_EQ(h.prefs().save_count(), 1);
  EXPECT_EQ(h.prefs().backup_count(), 0);  // nothing stood in the store
  const auto& saved = h.prefs().saved();
  EXPECT_EQ(saved.size(), 53u);
  for (auto& [key, value] : table) {
    auto it = saved.find(key);
    ASSERT_NE(it, saved.end()) << key;
    EXPECT_EQ(it->second, value) << key;
  }
  // The arrays agree with the all-zero texts; the answers are not parsed on a first run.
  EXPECT_EQ(globals::user3_answers, globals::Answers{});
  EXPECT_EQ(globals::user_name[5], "");  // entry 5 is never written
}

TEST(CorePrefs, FirstRunLanguageFromSystemLanguage) {
  const std::pair<const char*, int> cases[] = {
      {"English", 1}, {"Greek", 2},   {"German", 3},      {"French", 4},
      {"Spanish", 5}, {"Italian", 6}, {"Portuguese", 7},  {"Russian", 8},
      {"Klingon", 1}, {"", 1},        {"el_GR.UTF-8", 2}, {"C", 1}};
  for (auto [system, expected] : cases) {
    vmtest::Harness h;
    h.platform().set_system_language(system);
    globals::load_globals();
    EXPECT_EQ(globals::language, expected) << system;
    EXPECT_EQ(std::get<int>(h.prefs().saved().at("language")), expected) << system;
  }
}

TEST(CorePrefs, LaterRunKeepsStoredLanguageAndGivesMissingKeysTheirFirstRunValues) {
  vmtest::Harness h;
  h.prefs().set_int("GL_FIRST_SAVE", 1);
  h.prefs().set_int("language", 2);
  h.platform().set_system_language("Russian");
  globals::load_globals();
  EXPECT_EQ(globals::language, 2);
  EXPECT_EQ(globals::user_birthYear[0], 1980);
  EXPECT_EQ(globals::user_name[0], "no name");
  EXPECT_EQ(globals::SV_ACHIEVEMENTS, zeros_text(16));
  EXPECT_EQ(h.prefs().save_count(), 0);  // a later run does not save at load
}

TEST(CorePrefs, FirstRunKeepsABackupOfAStoreThatHoldsOtherKeys) {
  // GL_FIRST_SAVE missing, 0 or negative: a first run.
  for (int first : {-1, 0, 99}) {
    vmtest::Harness h;
    if (first != 99) h.prefs().set_int("GL_FIRST_SAVE", first);
    h.prefs().set_string("older_key", "kept");
    h.prefs().save();
    globals::load_globals();
    EXPECT_EQ(h.prefs().backup_count(), 1) << first;
    EXPECT_EQ(std::get<std::string>(h.prefs().backed_up().at("older_key")), "kept");
    EXPECT_EQ(globals::GL_FIRST_SAVE, 1);
  }
}

TEST(CorePrefs, FirstRunOnAFileStoreKeepsTheOldFile) {
  vmtest::Harness h;
  auto dir = std::filesystem::temp_directory_path() / ("vm_core_prefs_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "preferences.json") << R"({"something_else": 5})"; }
  auto store = std::make_unique<engine::FileStore>(dir);
  engine::FileStore* file_store = store.get();
  engine::set_prefs(std::move(store));
  globals::load_globals();
  ASSERT_TRUE(std::filesystem::exists(file_store->last_backup()));
  std::ifstream bak(file_store->last_backup());
  std::string old((std::istreambuf_iterator<char>(bak)), {});
  EXPECT_NE(old.find("something_else"), std::string::npos);
  // And the new file reads back as a later run.
  engine::set_prefs(std::make_unique<engine::FileStore>(dir));
  EXPECT_EQ(engine::prefs().get_int("GL_FIRST_SAVE"), 1);
  EXPECT_EQ(engine::prefs().get_string("user_name4"), "no name");
  std::filesystem::remove_all(dir);
}

// A later run's stored state with a legal value, different from the first-run one where it
// can be, in every key.
nlohmann::json kept_state() {
  nlohmann::json j = {
      {"GL_FIRST_SAVE", 1},     {"language", 6},
      {"demo_gdpr_consent", 2}, {"sound_mute", 1},
      {"music_mute", 1},        {"user_selected", 3},
      {"agreed_policy", 2},     {"SV_ACHIEVEMENTS", "1|0|1|0|1|0|1|0|1|0|1|0|1|0|1|0|"}};
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    j["user_name" + n] = "Keepme" + n;
    j["user_surname" + n] = "Sur" + n;
    j["user_gender" + n] = 1;
    j["user_birthDay" + n] = 20 + i;
    j["user_birthMonth" + n] = 2 + i;
    j["user_birthYear" + n] = 1990 + i;
    j["string_user" + n + "_answers"] = "1|2|" + zeros_text(154);
    j["string_email" + n] = "p" + n + "@example.org";
    j["agreed_subscribe" + n] = 1;
  }
  return j;
}

struct BadValue {
  std::string key;
  std::string stored;  // JSON text of the value; empty: the key is missing
  Value first_run;
};

class StoredFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vm_prefs_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& text) { std::ofstream(dir / "preferences.json") << text; }
  void open_store() { engine::set_prefs(std::make_unique<engine::FileStore>(dir)); }
  void costs_only_its_key(const BadValue& c);
  std::filesystem::path dir;
};

// A number beyond the range of a double, in each way it can be written.
const std::vector<std::string> kBeyondDouble = {
    "1e400", "-1e400", "1e309", "1E+999", "1.7976931348623159e308", "-" + std::string(400, '7')};

// A later run's file with one bad value: only that key takes its first-run value, every other
// key is read as stored, and the next save stores the repair.
void StoredFile::costs_only_its_key(const BadValue& c) {
  SCOPED_TRACE(c.key + " = " + (c.stored.empty() ? "(missing)" : c.stored.substr(0, 40)));
  vmtest::Harness h;
  h.platform().set_system_language("German");
  nlohmann::json state = kept_state();
  state.erase(c.key);
  std::string text = state.dump();
  if (!c.stored.empty()) text.insert(1, "\"" + c.key + "\": " + c.stored + ", ");
  write(text);
  open_store();
  h.log_lines();
  vellmira::start_of_run();

  globals::store_globals();
  const auto& now = engine::prefs().values();
  const nlohmann::json kept = kept_state();
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& value = it.value();
    if (key == c.key) continue;
    ASSERT_TRUE(now.count(key)) << key;
    const Value& v = now.at(key);
    if (value.is_number()) EXPECT_EQ(std::get<int>(v), value.get<int>()) << key;
    else EXPECT_EQ(std::get<std::string>(v), value.get<std::string>()) << key;
  }
  EXPECT_EQ(now.at(c.key), c.first_run);
  int repairs = 0;
  for (const auto& line : h.log_lines())
    if (line.starts_with("prefs: ")) {
      ++repairs;
      EXPECT_NE(line.find(c.key), std::string::npos) << line;
    }
  EXPECT_EQ(repairs, 1);
  // The answers were parsed: not a first run.
  EXPECT_EQ((c.key == "string_user1_answers" ? globals::user2_answers : globals::user1_answers)[1], 2);

  // The repair is what the next save stores.
  globals::save_globals();
  engine::FileStore again(dir);
  EXPECT_EQ(again.values().at(c.key), c.first_run);
  if (c.key != "user_name4") EXPECT_EQ(again.get_string("user_name4"), "Keepme4");
  else EXPECT_EQ(again.get_string("user_name3"), "Keepme3");
}

TEST_F(StoredFile, EachBadValueCostsOnlyItsKey) {
  const std::string zeros = zeros_text();
  const BadValue cases[] = {
      {"user_selected", "7", 0},
      {"user_selected", "-1", 0},
      {"language", "9", 3},
      {"language", "-1", 3},
      {"language", "2147483647", 3},
      {"language", "2.5", 3},
      {"language", "\"3\"", 3},
      {"language", "null", 3},
      {"music_mute", "true", 0},
      {"sound_mute", "2", 0},
      {"demo_gdpr_consent", "3", 0},
      {"user_gender1", "2", 0},
      {"user_birthDay2", "0", 1},
      {"user_birthDay2", "32", 1},
      {"user_birthMonth3", "13", 1},
      {"user_birthYear4", "1919", 1980},
      {"user_birthYear4", "2032", 1980},
      {"agreed_subscribe0", "5", 0},
      {"agreed_policy", "[1]", 0},
      {"agreed_policy", "3", 0},
      {"user_gender2", "-1", 0},
      {"user_birthMonth0", "0", 1},
      {"user_name0", "123", std::string("no name")},
      {"user_surname1", "", std::string("no name")},
      {"string_user2_answers", "{}", zeros},
      {"string_email3", "4", std::string()},
      {"SV_ACHIEVEMENTS", "99999999999", zeros_text(16)},
      {"GL_FIRST_SAVE", "\"1\"", 1},
      {"GL_FIRST_SAVE", "1e400", 1},  // a large number is no first run
      {"GL_FIRST_SAVE", "5000000000", 1},
  };
  for (const BadValue& c : cases) costs_only_its_key(c);
}

// A file read with repairs is written back at once as it was read: the start's own changes
// (a language taken from the system) reach it only at a save point, and the next start finds
// nothing to repair and keeps no further copy of it.
TEST_F(StoredFile, ARepairedFileIsWrittenBackAsRead) {
  vmtest::Harness h;
  h.platform().set_system_language("Greek");
  nlohmann::json state = kept_state();
  state.erase("language");
  state.erase("user_name1");
  state.erase("music_mute");
  write("{\"user_name1\": \"Ana\xff\", \"music_mute\": 1e400, " + state.dump().substr(1));
  open_store();
  vellmira::start_of_run();
  EXPECT_EQ(globals::language, 2);
  auto copies = [&] {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
      n += e.path().filename().string().starts_with("preferences.json.broken-");
    return n;
  };
  EXPECT_EQ(copies(), 1);
  std::ifstream in(dir / "preferences.json");
  const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(file.is_object());
  EXPECT_FALSE(file.contains("language"));
  EXPECT_FALSE(file.contains("music_mute"));
  EXPECT_EQ(file["user_name1"], "Ana\xEF\xBF\xBD");
  EXPECT_EQ(file["user_name2"], "Keepme2");
  h.log_lines();
  engine::FileStore again(dir);
  EXPECT_TRUE(again.unusable_keys().empty());
  EXPECT_TRUE(h.log_lines().empty());
  EXPECT_EQ(copies(), 1);
}

// A number too large for a double costs only its key too, whichever key holds it.
TEST_F(StoredFile, ANumberBeyondADoubleCostsOnlyItsKey) {
  int checked = 0;
  for (const auto& [key, first_run] : first_run_table(3)) {
    if (key == "GL_FIRST_SAVE") continue;  // a negative one starts a first run (below)
    costs_only_its_key({key, kBeyondDouble[checked++ % kBeyondDouble.size()], first_run});
  }
  EXPECT_EQ(checked, 52);
}

// GL_FIRST_SAVE of 0 or less starts a first run, however far below 0 the stored number is;
// above 0 it is a later run.
TEST_F(StoredFile, FirstSaveBelowZeroBeyondAnyIntegerIsAFirstRun) {
  const std::pair<const char*, bool> cases[] = {
      {"-1e400", true}, {"-1e3", true}, {"-5000000000", true}, {"-0.5", true},
      {"1e400", false}, {"0.5", false}, {"5000000000", false},
  };
  for (const auto& [stored, first] : cases) {
    SCOPED_TRACE(stored);
    vmtest::Harness h;
    nlohmann::json state = kept_state();
    state.erase("GL_FIRST_SAVE");
    write("{\"GL_FIRST_SAVE\": " + std::string(stored) + ", " + state.dump().substr(1));
    open_store();
    vellmira::start_of_run();
    EXPECT_EQ(globals::GL_FIRST_SAVE, 1);
    EXPECT_EQ(globals::user_name[2], first ? "no name" : "Keepme2");
    EXPECT_EQ(globals::user1_answers[1], first ? 0 : 2);
  }
}

// A save point hands its write to the store's thread; the way out waits for it, so the file
// holds the last state even when nothing changed after that save point.
TEST(CorePrefs, TheWayOutWaitsForASaveHandedOn) {
  vmtest::Harness h;
  auto dir = std::filesystem::temp_directory_path() / ("vm_core_quit_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  engine::set_prefs(std::make_unique<engine::FileStore>(dir));
  globals::load_globals();
  for (int round = 0; round < 20; ++round) {
    globals::string_email4 = "quit" + std::to_string(round) + "@y.example";
    globals::save_globals();
    globals::save_at_exit();
    std::ifstream in(dir / engine::FileStore::kFileName);
    const auto j = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}),
                                         nullptr, false);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j.value("string_email4", ""), "quit" + std::to_string(round) + "@y.example");
  }
  engine::set_prefs(nullptr);
  std::filesystem::remove_all(dir);
}

// Both ends of every integer key's range load as stored; one beyond either end is repaired.
TEST(CorePrefs, RangeEndsAreKeptAndOneBeyondIsRepaired) {
  struct Range {
    const char* key;
    int lo, hi;
  };
  const Range ranges[] = {
      {"language", 0, 8},
      {"demo_gdpr_consent", 0, 2},
      {"sound_mute", 0, 1},
      {"music_mute", 0, 1},
      {"user_selected", 0, 4},
      {"user_gender3", 0, 1},
      {"user_birthDay1", 1, 31},
      {"user_birthMonth2", 1, 12},
      {"user_birthYear4", vellmira::dates::kFirstYear, vellmira::dates::last_year()},
      {"agreed_policy", 0, 2},
      {"agreed_subscribe4", 0, 1},
  };
  for (const Range& r : ranges)
    for (int v : {r.lo - 1, r.lo, r.hi, r.hi + 1}) {
      SCOPED_TRACE(std::string(r.key) + " = " + std::to_string(v));
      vmtest::Harness h;
      globals::load_globals();  // a first run stores every key
      h.prefs().set_int(r.key, v);
      h.log_lines();
      globals::load_globals();
      globals::store_globals();
      const bool inside = v >= r.lo && v <= r.hi;
      const int first_run = first_run_values().at(r.key);
      EXPECT_EQ(std::get<int>(engine::prefs().values().at(r.key)), inside ? v : first_run);
      EXPECT_EQ(h.log_lines().size(), inside ? 0u : 1u);
    }
}

TEST_F(StoredFile, AnswerOutsideItsSlotsRangeGoesBackToUnansweredAlone) {
  vmtest::Harness h;
  nlohmann::json state = kept_state();
  // Slot 0 is a single choice of four answers; slot 155 belongs to no question.
  std::string bad = "9|2|";
  for (int i = 2; i < 155; ++i) bad += "0|";
  bad += "-7|";
  state["string_user1_answers"] = bad;
  write(state.dump());
  open_store();
  h.log_lines();
  vellmira::start_of_run();
  EXPECT_EQ(globals::user1_answers[0], 0);
  EXPECT_EQ(globals::user1_answers[1], 2);
  EXPECT_EQ(globals::user1_answers[155], -7);
  EXPECT_EQ(globals::string_user1_answers, globals::answers_to_text(globals::user1_answers));
  EXPECT_EQ(globals::user0_answers[0], 1);
  EXPECT_EQ(h.log_lines().size(), 1u);
}

TEST_F(StoredFile, NotJsonIsStillKeptAsideAndAFirstRunFollows) {
  vmtest::Harness h;
  write("{\"user_name0\": \"Keepme\", ");
  open_store();
  vellmira::start_of_run();
  EXPECT_EQ(globals::user_name[0], "no name");
  int broken = 0;
  for (auto& e : std::filesystem::directory_iterator(dir))
    broken += e.path().filename().string().starts_with("preferences.json.broken-");
  EXPECT_EQ(broken, 1);
}

TEST(CorePrefs, EveryKeyRoundTrips) {
  vmtest::Harness h;
  // Distinct values for every stored field.
  globals::GL_FIRST_SAVE = 1;
  globals::language = 6;
  globals::demo_gdpr_consent = 2;
  globals::sound_mute = 1;
  globals::music_mute = 1;
  globals::user_selected = 3;
  for (int i = 0; i < 5; ++i) {
    globals::user_name[i] = "Näme|" + std::to_string(i);
    globals::user_surname[i] = "Sur \"" + std::to_string(i);
    globals::user_gender[i] = i % 2;
    globals::user_birthDay[i] = 10 + i;
    globals::user_birthMonth[i] = 1 + i;
    globals::user_birthYear[i] = 1990 + i;
    globals::Answers a{};
    a[0] = 1 + i % 4;
    a[155] = -i;
    *globals::profile_answers(i) = a;
    *globals::profile_answers_text(i) = globals::answers_to_text(a);
  }
  globals::string_email0 = "a@b.example";
  globals::string_email4 = "z@y.example";
  globals::agreed_policy = 1;
  globals::agreed_subscribe2 = 1;
  globals::SV_ACHIEVEMENTS = "1|0|1|0|1|0|1|0|1|0|1|0|1|0|1|0|";
  globals::save_globals();
  auto written = h.prefs().saved();
  ASSERT_EQ(written.size(), 53u);

  auto store = std::make_unique<engine::MemoryStore>();
  for (auto& [k, v] : written) {
    if (auto* i = std::get_if<int>(&v)) store->set_int(k, *i);
    else store->set_string(k, std::get<std::string>(v));
  }
  globals::restore_class_defaults();
  engine::set_prefs(std::move(store));
  globals::load_globals();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ((*globals::profile_answers(i))[0], 1 + i % 4);
    EXPECT_EQ((*globals::profile_answers(i))[155], -i);
  }
  globals::save_globals();
  auto* again = dynamic_cast<engine::MemoryStore*>(&engine::prefs());
  EXPECT_EQ(again->saved(), written);
}

struct AnswersCase {
  const char* name;
  std::string text;
  std::vector<std::pair<int, int>> expect;  // slot, value
};

TEST(CorePrefs, AnswersTextParsing) {
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += std::to_string(i) + "|";
  std::string short_text;
  for (int i = 0; i < 155; ++i) short_text += "4|";
  const AnswersCase cases[] = {
      {"empty text leaves slots", "", {{0, 7}, {155, 7}}},
      {"155 pieces leave the last slot", short_text, {{0, 4}, {154, 4}, {155, 7}}},
      {"letter piece reads 0", "1|x|3|", {{0, 1}, {1, 0}, {2, 3}, {3, 7}}},
      {"white space and signs", " 5 |-2|+7|\t9\t|", {{0, 5}, {1, -2}, {2, 7}, {3, 9}}},
      {"no final bar", "1|2|3", {{0, 1}, {1, 2}, {2, 3}, {3, 7}}},
      {"pieces beyond 156 ignored", long_text, {{0, 0}, {155, 155}}},
      {"out of range and decimals read 0",
       "99999999999|1.5|-|+|2147483647|-2147483648|",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 2147483647}, {5, -2147483647 - 1}}},
      {"empty pieces read 0", "||3|", {{0, 0}, {1, 0}, {2, 3}}},
      {"no bar at all", "12", {{0, 12}, {1, 7}}},
  };
  for (const auto& c : cases) {
    globals::Answers a;
    a.fill(7);
    globals::parse_answers_text(c.text, a);
    for (auto [slot, value] : c.expect) EXPECT_EQ(a[slot], value) << c.name << " slot " << slot;
  }
}

TEST(CorePrefs, LoaderParsesEveryProfileDespiteABadOne) {
  vmtest::Harness h;
  auto& p = h.prefs();
  p.set_int("GL_FIRST_SAVE", 1);
  std::string t155;
  for (int i = 0; i < 155; ++i) t155 += "1|";
  p.set_string("string_user0_answers", t155);
  p.set_string("string_user1_answers", "0|q|2|");
  p.set_string("string_user3_answers", "4|");
  globals::load_globals();
  EXPECT_EQ(globals::user0_answers[154], 1);
  EXPECT_EQ(globals::user0_answers[155], 0);
  EXPECT_EQ(globals::user1_answers[1], 0);
  EXPECT_EQ(globals::user1_answers[2], 2);
  EXPECT_EQ(globals::user2_answers, globals::Answers{});
  EXPECT_EQ(globals::user3_answers[0], 4);
}

TEST(CorePrefs, SaveAnswersRebuildsOnlyTheSelectedProfile) {
  vmtest::Harness h;
  globals::load_globals();  // first run
  const std::string zeros = zeros_text();
  globals::user_selected = 1;
  globals::user1_answers[1] = 3;
  globals::user2_answers[0] = 9;  // not selected: not rebuilt
  globals::saveanswers();
  EXPECT_EQ(globals::string_user1_answers, "0|3|" + zeros_text(154));
  EXPECT_EQ(globals::string_user2_answers, zeros);
  EXPECT_EQ(std::get<std::string>(h.prefs().saved().at("string_user1_answers")),
            globals::string_user1_answers);

  // An all-zero profile keeps the text it had; everything else is still saved.
  globals::user_selected = 0;
  globals::string_user0_answers = "5|";
  globals::sound_mute = 1;
  globals::saveanswers();
  EXPECT_EQ(globals::string_user0_answers, "5|");
  EXPECT_EQ(std::get<int>(h.prefs().saved().at("sound_mute")), 1);

  // A profile index outside 0..4 rebuilds nothing and still saves.
  for (int sel : {7, -1, 5}) {
    globals::user_selected = sel;
    int before = h.prefs().save_count();
    globals::saveanswers();
    EXPECT_EQ(h.prefs().save_count(), before + 1);
    EXPECT_EQ(globals::selected_answers(), nullptr);
    EXPECT_EQ(std::get<int>(h.prefs().saved().at("user_selected")), sel);
  }
  EXPECT_EQ(globals::string_user2_answers, zeros);
}

// Whatever a run changed, a reset gives the state a fresh process starts with (the build
// settings read again, as at the start of a run).
TEST_F(StoredFile, ResetGivesTheStateOfAFreshProcess) {
  vmtest::Harness h;
  // Every stored field loaded with a value of its own, a TV device set-up on Android...
  write(kept_state().dump());
  open_store();
  engine::settings::set_override("build_target", "gplay_tv");
  h.platform().set_runtime_platform(engine::RuntimePlatform::Android);
  vellmira::start_of_run();
  // ... and the fields that screens change during a run.
  globals::players = 3;
  globals::multiplayer2_answers[7] = 1;
  globals::multiplayer5_gender = 1;
  globals::multiplayer0_name = "Ana";
  globals::multiplayer_extra_height = 12.5f;
  globals::test_selected = 9;
  globals::inittest = 2;
  globals::joystickno = 4;
  globals::dialogue_open = vellmira::focus::kDatePicker;
  globals::keyboard_input_string = "typed";
  globals::just_started = globals::initapp = 1;
  globals::demo_adshown_every_thisno_tests = 3;
  globals::user_name[5] = "entry 5";
  globals::CL_TITLE.clear();
  ASSERT_EQ(globals::CL_DEVICE, "gplay_tv");
  ASSERT_EQ(globals::GL_INPUT, input_mode::kJoystick);

  engine::settings::clear_overrides();
  vellmira::reset_app_state();
  const nlohmann::json after = vellmira::globals_to_json();
  nlohmann::json expected = kStateAtStart;
  for (const char* key : {"GL_DEMO", "appKey", "appKey_ios", "CL_DEVICE", "CL_HASHCODE", "CL_FOOTER"})
    expected[key] = after[key];
  EXPECT_EQ(after["CL_DEVICE"], "gplay");
  EXPECT_EQ(nlohmann::json::diff(expected, after), nlohmann::json::array());
}

TEST(CorePrefs, ResetAppStateRestoresClassDefaults) {
  vmtest::Harness h;
  globals::players = 4;
  globals::GL_INPUT = input_mode::kJoystick;
  globals::user_name[2] = "x";
  globals::multiplayer3_answers[10] = 2;
  globals::multiplayer_extra_height = 40;
  globals::device_has_mouse = 0;
  globals::SV_ACHIEVEMENTS = "";
  vellmira::reset_app_state();
  EXPECT_EQ(globals::players, 1);
  EXPECT_EQ(globals::GL_INPUT, input_mode::kTouch);
  EXPECT_EQ(globals::user_name[2], "");
  EXPECT_EQ(globals::multiplayer3_answers[10], 0);
  EXPECT_EQ(globals::multiplayer_extra_height, 0);
  EXPECT_EQ(globals::device_has_mouse, 1);
  EXPECT_EQ(globals::SV_ACHIEVEMENTS, zeros_text(16));
}

}  // namespace
