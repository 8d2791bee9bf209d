// A scripted run of a first use by keys on a TV build, from an empty data folder: start-up,
// main menu, palm lines, test 1 (heart line, six cards) answered by keys, its reading card,
// exit, and back on the main menu with one test of fifteen done. Each step is dumped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/platform.h"
#include "engine/runner/script.h"
#include "engine/settings/settings.h"
#include "engine/store/store.h"
#include "src/core/globals.h"
#include "test/support/harness.h"

namespace {

namespace fs = std::filesystem;
using G = vellmira::globals;

// The first card comes in with answer 1 highlighted, the following ones with next
// highlighted; the moves follow the cards' navigation graphs.
constexpr const char* kScript = R"(# first run, keys only
wait 7
dump
key return
wait 3
dump
key return
wait 2.5
dump
# card 1: 4 answers, 1 -> 2 -> next
key return
wait 0.4
key right
wait 0.4
key right
wait 0.4
key return
wait 3
# cards 2 to 6 come in with next highlighted: left reaches an answer (6 of 6, 4 of 5,
# 2 of 3), confirm it, right goes back to next
key left
wait 0.4
key return
wait 0.4
key right
wait 0.4
key return
wait 3
key left
wait 0.4
key return
wait 0.4
key right
wait 0.4
key return
wait 3
key left
wait 0.4
key return
wait 0.4
key right
wait 0.4
key return
wait 3
key left
wait 0.4
key return
wait 0.4
key right
wait 0.4
key return
wait 3
key left
wait 0.4
key return
wait 0.4
key right
wait 0.4
key return
wait 3
dump
# the reading card highlights its exit button
key return
wait 3
dump
)";

fs::path empty_folder() {
  std::string tmpl = (fs::temp_directory_path() / "vm_start_script_XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

std::vector<nlohmann::json> dumps_of(const std::string& out) {
  std::vector<nlohmann::json> d;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line.front() == '{')
      d.push_back(nlohmann::json::parse(line, nullptr, false));
  return d;
}

bool shows(const nlohmann::json& dump, const std::string& fragment) {
  if (!dump.contains("texts")) return false;
  for (const auto& t : dump["texts"])
    if (t.value("text", "").find(fragment) != std::string::npos) return true;
  return false;
}

TEST(StartScript, FirstTestByKeysFromAnEmptyDataFolder) {
  vmtest::Harness h;
  const fs::path folder = empty_folder();
  ASSERT_FALSE(folder.empty());
  engine::set_prefs(std::make_unique<engine::FileStore>(folder));
  h.platform().set_runtime_platform(engine::RuntimePlatform::Android);
  engine::settings::set_override("build_target", "gplay_tv");
  engine::settings::reload();
  ASSERT_TRUE(h.boot());

  std::istringstream script(kScript);
  std::ostringstream out;
  ASSERT_EQ(engine::run_script(script, out), 0) << out.str();
  const auto d = dumps_of(out.str());
  ASSERT_EQ(d.size(), 5u) << out.str();
  for (const auto& one : d) ASSERT_FALSE(one.is_discarded());

  auto state = [&](int i, const char* field) { return d[i]["state"].value(field, -1); };
  // Start-up to the main menu: no test done yet, palm lines highlighted.
  EXPECT_EQ(d[0].value("scene", ""), "start");
  EXPECT_TRUE(shows(d[0], "Results (0%)")) << d[0].dump();
  EXPECT_EQ(state(0, "joystickno"), 2);
  // Palm lines: the test list on the page of the palm lines.
  EXPECT_EQ(d[1].value("scene", ""), "tests");
  EXPECT_TRUE(shows(d[1], "Heart Line")) << d[1].dump();
  EXPECT_EQ(state(1, "inittest"), 0);
  // Test 1 opened on its first card.
  EXPECT_TRUE(shows(d[2], "Heart Line: 1 of 6")) << d[2].dump();
  EXPECT_EQ(state(2, "test_selected"), 1);
  // Six cards answered: the reading card of the heart line, its exit highlighted.
  EXPECT_TRUE(shows(d[3], "Summary: Heart Line")) << d[3].dump();
  EXPECT_EQ(state(3, "joystickno"), 3);
  // Exit: back on the main menu with the short intro, one of fifteen tests done.
  EXPECT_EQ(d[4].value("scene", ""), "start");
  EXPECT_TRUE(shows(d[4], "Results (6%)")) << d[4].dump();
  EXPECT_EQ(state(4, "joystickno"), 2);
  EXPECT_EQ(state(4, "players"), 1);
  EXPECT_EQ(state(4, "test_selected"), 0);
  // The finished test was saved into the data folder (the store writes on its own thread).
  ASSERT_TRUE(engine::prefs().wait_saved());
  std::ifstream saved(folder / engine::FileStore::kFileName);
  ASSERT_TRUE(saved.good());
  const auto prefs = nlohmann::json::parse(
      std::string(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()), nullptr, false);
  ASSERT_FALSE(prefs.is_discarded());
  const std::string answers = prefs.value("string_user0_answers", "");
  EXPECT_EQ(answers.size() >= 2 ? answers.substr(0, 2) : answers, "1|") << answers;

  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace

namespace {

// A stored name holding text-code characters: the scripted run's dump shows it on the main
// menu's hanging card exactly as stored.
TEST(StartScript, StoredNameShowsOnTheHangingCardAsStored) {
  vmtest::Harness h;
  const fs::path folder = empty_folder();
  ASSERT_FALSE(folder.empty());
  const std::string name = "Jo|hn \u203Bx\u203B";
  {
    nlohmann::json prefs = {{"GL_FIRST_SAVE", 1}, {"user_selected", 0}, {"user_name0", name}};
    std::ofstream(folder / engine::FileStore::kFileName) << prefs.dump();
  }
  engine::set_prefs(std::make_unique<engine::FileStore>(folder));
  ASSERT_TRUE(h.boot());
  std::istringstream script("wait 7\ndump\n");
  std::ostringstream out;
  ASSERT_EQ(engine::run_script(script, out), 0) << out.str();
  const auto d = dumps_of(out.str());
  ASSERT_EQ(d.size(), 1u) << out.str();
  ASSERT_FALSE(d[0].is_discarded());
  EXPECT_EQ(d[0].value("scene", ""), "start");
  std::string card;
  for (const auto& t : d[0]["texts"])
    if (t.value("name", "") == "CartaName") card = t.value("text", "");
  EXPECT_EQ(card, name) << d[0].dump();

  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
