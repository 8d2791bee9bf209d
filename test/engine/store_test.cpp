/*
 * Checks the preference store mainly through real files: a test saves or plants a preferences.json
 * in its own temporary folder, then compares what a newly built FileStore reads from it. Loading
 * happens in the constructor, so a second store on the same folder stands for the next program
 * start. The log is shared by the whole process, and tests drain it to see what the store
 * reported. Two tests use a MemoryStore instead, one of them installed as the global store.
 */
#include "engine/store/store.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log/log.h"

namespace fs = std::filesystem;
using engine::FileStore;

namespace {

// A file that cannot be opened gives an empty string, just like an empty file, so existence needs
// its own check.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The length comes from the view, so NUL bytes are written too. The parent folder must already
// exist, and a failed write is not reported.
void spit(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and tmpl holds the
    // real folder name only after the call.
    std::string tmpl = (fs::temp_directory_path() / "vm_store_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    engine::set_log_to_stderr(false);
    // Drops lines left by earlier tests, so later log checks see only this test's own.
    engine::take_log_lines();
  }
  void TearDown() override {
    engine::set_log_to_stderr(true);
    fs::remove_all(dir);
  }
  fs::path file() const { return dir / "preferences.json"; }
  // Directory order is unspecified, so element 0 is meaningful only once the count is known to be
  // 1.
  std::vector<fs::path> broken_files() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().starts_with("preferences.json.broken-")) out.push_back(e.path());
    return out;
  }
  fs::path dir;
};

TEST_F(StoreTest, OddKeysAndValuesRoundTripThroughTheFile) {
  // The explicit length (3 + 1 + 6 = 10) keeps the part after the NUL; without it the string would
  // end at "nul".
  const std::string nul("nul\0inside", 10);
  const std::string big(200000, 'x');
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"", "empty key"},
      {"empty value", ""},
      {"quote\"back\\slash/", "va\"l\\ue"},
      {"ctrl\x01\n\t\r", "\x1f\x7f line\nbreak"},
      {nul, nul},
      {"ключ ελληνικά 日本", "значение 🖐 palm"},
      {"string_user0_answers", [] { std::string s; for (int i = 0; i < 156; ++i) s += "0|"; return s; }()},
      {big, big},
  };
  const std::vector<std::pair<std::string, int>> ints = {
      {"zero", 0}, {"neg", -1}, {"min", INT_MIN}, {"max", INT_MAX}, {"GL_FIRST_SAVE", 1}};
  {
    // This store is gone before the next one loads, so the values compared below can come only
    // from the file.
    FileStore s(dir);
    for (auto& [k, v] : texts) s.set_string(k, v);
    for (auto& [k, v] : ints) s.set_int(k, v);
    ASSERT_TRUE(s.save());
  }
  FileStore again(dir);
  EXPECT_TRUE(again.moved_aside().empty());
  for (auto& [k, v] : texts) {
    // A missing key also reads as "", so get_string() alone could not prove that "empty value" was
    // stored.
    EXPECT_TRUE(again.has_key(k)) << k.substr(0, 20);
    EXPECT_EQ(again.get_string(k), v) << k.substr(0, 20);
  }
  for (auto& [k, v] : ints) EXPECT_EQ(again.get_int(k), v) << k;
  // 8 texts and 5 numbers must give 13 entries, which shows that no key was merged, cut short or
  // added.
  EXPECT_EQ(again.values().size(), texts.size() + ints.size());
}

TEST_F(StoreTest, MissingKeysAndOtherTypesReadAsDefaults) {
  engine::MemoryStore s;
  s.set_int("n", 7);
  s.set_string("t", "text");
  EXPECT_EQ(s.get_int("absent"), 0);
  EXPECT_EQ(s.get_string("absent"), "");
  EXPECT_FALSE(s.has_key("absent"));
  // A value of the other type is not converted; it reads as the default, like a missing key.
  EXPECT_EQ(s.get_int("t"), 0);
  EXPECT_EQ(s.get_string("n"), "");
  s.set_string("n", "now text");  // a key changes type when set again
  EXPECT_EQ(s.get_string("n"), "now text");
  EXPECT_EQ(s.get_int("n"), 0);
  s.delete_key("n");
  EXPECT_FALSE(s.has_key("n"));
  s.delete_all();
  EXPECT_TRUE(s.values().empty());
}

TEST_F(StoreTest, InvalidUtf8IsReplacedAlikeInMemoryAndOnDisk) {
  FileStore s(dir);
  // The literal is split because b is a hex digit: "\xffb" would be read as a single escape.
  s.set_string("k", "a\xff" "b\xc3");  // stray byte and a cut-off sequence
  EXPECT_EQ(s.get_string("k"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  ASSERT_TRUE(s.save());
  EXPECT_EQ(FileStore(dir).get_string("k"), s.get_string("k"));
}

TEST_F(StoreTest, CrashBeforeRenameLeavesTheOldFileInForce) {
  {
    FileStore s(dir);
    s.set_int("language", 2);
    ASSERT_TRUE(s.save());
  }
  const std::string before = slurp(file());
  // A save that died after writing the temporary file but before the rename.
  spit(dir / "preferences.json.tmp", "{\"language\": 5, \"torn");

  // Must read 2 from preferences.json, not 5 from the unfinished temporary file.
  FileStore s(dir);
  EXPECT_EQ(s.get_int("language"), 2);
  EXPECT_EQ(slurp(file()), before);
  EXPECT_TRUE(broken_files().empty());

  s.set_int("language", 3);
  ASSERT_TRUE(s.save());
  EXPECT_FALSE(fs::exists(dir / "preferences.json.tmp"));
  EXPECT_EQ(FileStore(dir).get_int("language"), 3);
}

TEST_F(StoreTest, UnusableFileIsMovedAsideAndTheStoreStartsEmpty) {
  const std::vector<std::string> bad = {
      "{not json",
      "",
      "[1, 2, 3]",
      "\"just a text\"",
      "{\"a\": 1.5}",
      "{\"a\": true}",
      "{\"a\": null}",
      "{\"a\": [1]}",
      "{\"a\": 99999999999}",
      std::string("{\"a\": \"\xff\"}"),
  };
  for (const std::string& bytes : bad) {
    SCOPED_TRACE(bytes);
    // All cases share one folder, so leftovers from the previous case would break the count of one
    // broken file.
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    spit(file(), bytes);

    FileStore s(dir);
    EXPECT_TRUE(s.values().empty());
    ASSERT_EQ(broken_files().size(), 1u);
    EXPECT_EQ(s.moved_aside(), broken_files()[0]);
    EXPECT_EQ(slurp(broken_files()[0]), bytes);  // kept byte for byte
    EXPECT_FALSE(fs::exists(file()));
    auto lines = engine::take_log_lines();
    // Must stop the test here if it fails, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("moved to"), std::string::npos);

    s.set_int("GL_FIRST_SAVE", 1);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(slurp(broken_files()[0]), bytes);  // the new save did not touch it
  }
}

TEST_F(StoreTest, SecondBrokenFileGetsItsOwnName) {
  spit(file(), "{broken 1");
  FileStore first(dir);
  // The first load moved its file away, so this plants a new one. The two loads follow closely,
  // and the names must differ even so.
  spit(file(), "{broken 2");
  FileStore second(dir);
  ASSERT_EQ(broken_files().size(), 2u);
  EXPECT_NE(first.moved_aside(), second.moved_aside());
  EXPECT_EQ(slurp(first.moved_aside()), "{broken 1");
  EXPECT_EQ(slurp(second.moved_aside()), "{broken 2");
}

TEST_F(StoreTest, SaveCreatesTheFolderAndReportsFailure) {
  // The folder need not exist when the store is built; save() creates both missing levels.
  FileStore nested(dir / "a" / "b");
  nested.set_string("k", "v");
  ASSERT_TRUE(nested.save());
  EXPECT_EQ(FileStore(dir / "a" / "b").get_string("k"), "v");

  spit(dir / "plainfile", "x");
  FileStore impossible(dir / "plainfile");  // the folder is a file
  impossible.set_int("k", 1);
  EXPECT_FALSE(impossible.save());
  EXPECT_FALSE(engine::take_log_lines().empty());
}

TEST_F(StoreTest, BackupCopiesTheSavedFile) {
  FileStore s(dir);
  EXPECT_FALSE(s.backup());  // nothing saved yet
  s.set_string("user_name0", "Ada");
  ASSERT_TRUE(s.save());
  ASSERT_TRUE(s.backup());
  // Clearing and saving after the backup means "Ada" can later come only from the copy.
  s.delete_all();
  s.set_int("GL_FIRST_SAVE", 1);
  ASSERT_TRUE(s.save());
  EXPECT_EQ(FileStore(dir).get_string("user_name0"), "");
  const fs::path bak = dir / "preferences.json.bak";
  ASSERT_TRUE(fs::exists(bak));
  // A store loads only the name preferences.json, so the copy is renamed in a folder of its own to
  // be read back.
  fs::create_directories(dir / "restore");
  fs::copy_file(bak, dir / "restore" / "preferences.json");
  EXPECT_EQ(FileStore(dir / "restore").get_string("user_name0"), "Ada");
}

TEST_F(StoreTest, MemoryStoreCountsSavesAndTheGlobalStoreIsReplaceable) {
  auto mem = std::make_unique<engine::MemoryStore>();
  // Taken before the move, because mem is null afterwards. The global store then owns the object,
  // so raw must not be used after the set_prefs(nullptr) below.
  engine::MemoryStore* raw = mem.get();
  engine::set_prefs(std::move(mem));
  engine::prefs().set_int("sound_mute", 1);
  // Setting a value changes only the live values; saved() shows it once save() has run.
  EXPECT_TRUE(raw->saved().empty());
  EXPECT_TRUE(engine::prefs().save());
  EXPECT_EQ(raw->save_count(), 1);
  EXPECT_EQ(std::get<int>(raw->saved().at("sound_mute")), 1);
  engine::set_prefs(nullptr);  // back to an empty memory store, never a dangling one
  EXPECT_FALSE(engine::prefs().has_key("sound_mute"));
}

}  // namespace
