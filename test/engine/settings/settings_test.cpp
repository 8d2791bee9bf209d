/*
 * Checks how settings are looked up and what the shipped settings file holds. A value can come
 * from five layers, each winning over the one before: the data root's file, the user folder's
 * file, an extra file, an environment variable and an override. File contents are kept until
 * reload() or a change of folder, while the environment is read at each lookup. Folders, app name,
 * overrides and log are process-wide, so the fixture sets them up on a temporary folder and puts
 * them back.
 */
#include "engine/settings/settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/platform/app_name.h"
#include "engine/platform/paths.h"

namespace fs = std::filesystem;
namespace settings = engine::settings;

namespace {

// Creates missing parent folders and replaces the file. The stream closes within the statement, so
// the bytes are on disk when the function returns.
void spit(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vm_settings_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    engine::set_data_root(dir / "root");
    engine::set_data_dir(dir / "user");
    engine::set_app_name("palm-reader", "Palm Reader");  // its variables: PALM_READER_<KEY>
    engine::set_log_to_stderr(false);
    // Drains lines logged earlier, so that lines[0] in the broken layer test comes from that test.
    engine::take_log_lines();
  }
  // The reload comes after the paths are put back, so that values from the temporary folder are
  // not kept for later tests.
  void TearDown() override {
    unsetenv("PALM_READER_D");
    unsetenv("PALM_READER_BUILD_TARGET");
    settings::clear_overrides();
    settings::set_settings_file({});
    engine::set_data_root({});
    engine::set_data_dir({});
    settings::reload();
    engine::set_log_to_stderr(true);
    fs::remove_all(dir);
  }
  fs::path dir;
};

// Each key from a to e is defined in one layer more than the key before it, and its value names
// the layer that should win: "a" exists only in the root file, "e" in all layers but the
// environment.
TEST_F(SettingsTest, LayersOverrideInOrder) {
  spit(dir / "root" / "data" / "settings.json",
       R"({"a":"root","b":"root","c":"root","d":"root","e":"root","n":5})");
  spit(dir / "user" / "settings.json", R"({"b":"user","c":"user","d":"user","e":"user"})");
  spit(dir / "extra.json", R"({"c":"file","d":"file","e":"file"})");
  settings::set_settings_file(dir / "extra.json");
  setenv("PALM_READER_D", "env", 1);
  settings::set_override("e", "cli");

  EXPECT_EQ(settings::get_string("a"), "root");
  EXPECT_EQ(settings::get_string("b"), "user");
  EXPECT_EQ(settings::get_string("c"), "file");
  EXPECT_EQ(settings::get_string("d"), "env");
  EXPECT_EQ(settings::get_string("e"), "cli");
  EXPECT_EQ(settings::get_string("n"), "5");
  EXPECT_EQ(settings::get_string("missing", "dflt"), "dflt");
  EXPECT_FALSE(settings::has("missing"));

  // A changed file is seen after reload(); a changed environment at once.
  spit(dir / "root" / "data" / "settings.json", R"({"a":"root2"})");
  EXPECT_EQ(settings::get_string("a"), "root");
  settings::reload();
  EXPECT_EQ(settings::get_string("a"), "root2");
  unsetenv("PALM_READER_D");
  // With the variable gone, "d" falls back to the extra file at once, with no reload().
  EXPECT_EQ(settings::get_string("d"), "file");
}

// A text counts as an integer if it is a whole number apart from blanks around it, so " 3 " gives
// 3 and "4x" the default. Fractions, objects and values too large for an int give the default too.
TEST_F(SettingsTest, IntegersFromNumbersAndTexts) {
  spit(dir / "root" / "data" / "settings.json",
       R"({"num":7,"neg":-2,"txt":"12","pad":" 3 ","word":"x","frac":1.5,"half":"4x","big":"99999999999","obj":{},"wrap":18446744073709551615})");
  const std::vector<std::pair<std::string, int>> cases = {
      {"num", 7},   {"neg", -2},  {"txt", 12}, {"pad", 3},  {"word", -1},
      {"frac", -1}, {"half", -1}, {"big", -1}, {"obj", -1}, {"none", -1}};
  for (auto& [k, v] : cases) EXPECT_EQ(settings::get_int(k, -1), v) << k;
  EXPECT_EQ(settings::get_string("wrap"), "18446744073709551615");  // as written, never wrapped
  // The default is 7 here because this number, cut down to an int, would be -1 and could not be
  // told from the -1 used above.
  EXPECT_EQ(settings::get_int("wrap", 7), 7);
  // The key is put in upper case behind the app's prefix, so "build_target" is read from
  // PALM_READER_BUILD_TARGET.
  setenv("PALM_READER_BUILD_TARGET", "amazon_tv", 1);
  EXPECT_EQ(settings::get_string("build_target"), "amazon_tv");
}

TEST_F(SettingsTest, BrokenLayerIsSkippedWithALogLine) {
  spit(dir / "root" / "data" / "settings.json", R"({"a":"root","b":"root"})");
  spit(dir / "user" / "settings.json", R"({"b":"user", oops)");
  EXPECT_EQ(settings::get_string("a"), "root");
  // The user file does start with a readable "b", but a file that fails to parse is dropped whole,
  // so the root's value shows through.
  EXPECT_EQ(settings::get_string("b"), "root");
  auto lines = engine::take_log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("settings.json"), std::string::npos);
}

TEST_F(SettingsTest, ChangingTheDataDirReadsTheNewFolder) {
  spit(dir / "user" / "settings.json", R"({"k":"one"})");
  spit(dir / "user2" / "settings.json", R"({"k":"two"})");
  EXPECT_EQ(settings::get_string("k"), "one");
  // There is no reload() here: changing the folder must by itself drop what was read from the old
  // one.
  engine::set_data_dir(dir / "user2");
  EXPECT_EQ(settings::get_string("k"), "two");
}

// The shipped file: every key the app reads is there, in the form the services expect,
// and none of it is a real host or secret.
TEST(ShippedSettings, HoldsEveryKeyWithPlaceholderValues) {
  std::ifstream in(fs::path(VM_SOURCE_DIR) / "data" / "settings.json");
  ASSERT_TRUE(in);
  // Lookups below use at(), which throws on a missing key, so an absent key fails the test and
  // does not pass as an empty value.
  const auto doc = nlohmann::json::parse(in);
  auto all = [](const std::string& s, int (*pred)(int)) {
    // The character functions are defined only for unsigned char values and EOF, so a plain char,
    // which may be negative, must not reach them.
    for (unsigned char c : s)
      if (!pred(c)) return false;
    return true;
  };
  EXPECT_EQ(doc.at("demo").get<int>(), 0);
  EXPECT_EQ(doc.at("build_target"), "gplay");
  for (const char* k : {"ads_key_android", "ads_key_ios"}) {
    EXPECT_EQ(doc.at(k).get<std::string>().size(), 48u) << k;
    EXPECT_TRUE(all(doc.at(k), isxdigit)) << k;
  }
  EXPECT_EQ(doc.at("form_hash").get<std::string>().size(), 19u);
  EXPECT_TRUE(all(doc.at("form_hash"), isprint));
  EXPECT_EQ(doc.at("newsletter_key").get<std::string>().size(), 20u);
  EXPECT_TRUE(all(doc.at("newsletter_key"), isalnum));
  EXPECT_EQ(doc.at("newsletter_list").get<std::string>().size(), 22u);
  EXPECT_TRUE(all(doc.at("newsletter_list"), isalnum));
  EXPECT_EQ(doc.at("email_path"), "/cloud/vellmira/vellmira_email.php");
  EXPECT_EQ(doc.at("newsletter_path"), "/email/subscribe");
  EXPECT_EQ(doc.at("footer_label_subscribe"), "/email");
  EXPECT_EQ(doc.at("reachability"), "verified");
  for (const char* k : {"footer_company", "footer_link_info", "footer_label_info",
                        "footer_link_facebook", "footer_label_facebook", "footer_link_twitter",
                        "footer_label_twitter", "footer_link_subscribe", "remote_settings_file"})
    EXPECT_FALSE(doc.at(k).get<std::string>().empty()) << k;
  for (const char* k : {"email_host", "newsletter_host", "reachability_host", "footer_link_info",
                        "footer_link_facebook", "footer_link_twitter", "footer_link_subscribe"}) {
    const std::string v = doc.at(k);
    EXPECT_TRUE(v.starts_with("https://")) << k;
    // Names under .invalid are reserved and do not resolve, so a build using this file as it
    // stands reaches no real server through these keys.
    EXPECT_NE(v.find(".invalid"), std::string::npos) << k;
  }
  // Strings and whole numbers are the forms that get_string() and get_int() can return; a nested
  // object or a fraction would read as the default integer.
  for (auto& [k, v] : doc.items()) EXPECT_TRUE(v.is_string() || v.is_number_integer()) << k;
}

}  // namespace
