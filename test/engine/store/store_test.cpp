#include "engine/store/store.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "engine/log/log.h"

namespace fs = std::filesystem;
using engine::FileStore;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spit(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vm_store_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    engine::set_log_to_stderr(false);
    engine::take_log_lines();
  }
  void TearDown() override {
    engine::set_log_to_stderr(true);
    fs::remove_all(dir);
  }
  fs::path file() const { return dir / "preferences.json"; }
  std::vector<fs::path> broken_files() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().starts_with("preferences.json.broken-"))
        out.push_back(e.path());
    return out;
  }
  fs::path dir;
};

TEST_F(StoreTest, OddKeysAndValuesRoundTripThroughTheFile) {
  const std::string nul("nul\0inside", 10);
  const std::string big(200000, 'x');
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"", "empty key"},
      {"empty value", ""},
      {"quote\"back\\slash/", "va\"l\\ue"},
      {"ctrl\x01\n\t\r", "\x1f\x7f line\nbreak"},
      {nul, nul},
      {"ключ ελληνικά 日本", "значение 🖐 palm"},
      {"string_user0_answers",
       [] {
         std::string s;
         for (int i = 0; i < 156; ++i) s += "0|";
         return s;
       }()},
      {big, big},
  };
  const std::vector<std::pair<std::string, int>> ints = {
      {"zero", 0}, {"neg", -1}, {"min", INT_MIN}, {"max", INT_MAX}, {"GL_FIRST_SAVE", 1}};
  {
    FileStore s(dir);
    for (auto& [k, v] : texts) s.set_string(k, v);
    for (auto& [k, v] : ints) s.set_int(k, v);
    ASSERT_TRUE(s.save());
  }
  FileStore again(dir);
  EXPECT_TRUE(again.moved_aside().empty());
  for (auto& [k, v] : texts) {
    EXPECT_TRUE(again.has_key(k)) << k.substr(0, 20);
    EXPECT_EQ(again.get_string(k), v) << k.substr(0, 20);
  }
  for (auto& [k, v] : ints) EXPECT_EQ(again.get_int(k), v) << k;
  EXPECT_EQ(again.values().size(), texts.size() + ints.size());
}

TEST_F(StoreTest, MissingKeysAndOtherTypesReadAsDefaults) {
  engine::MemoryStore s;
  s.set_int("n", 7);
  s.set_string("t", "text");
  EXPECT_EQ(s.get_int("absent"), 0);
  EXPECT_EQ(s.get_string("absent"), "");
  EXPECT_FALSE(s.has_key("absent"));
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
  s.set_string("k",
               "a\xff"
               "b\xc3");  // stray byte and a cut-off sequence
  EXPECT_EQ(s.get_string("k"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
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
      "{not json", "", "[1, 2, 3]", "\"just a text\"", "{\"a\": 1, \xff\"b\": 2}",
  };
  for (const std::string& bytes : bad) {
    SCOPED_TRACE(bytes);
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    spit(file(), bytes);

    FileStore s(dir);
    EXPECT_TRUE(s.values().empty());
    ASSERT_EQ(broken_files().size(), 1u);
    EXPECT_EQ(s.moved_aside(), broken_files()[0]);
    EXPECT_EQ(slurp(broken_files()[0]), bytes);  // kept byte for byte
    EXPECT_FALSE(fs::exists(file()));
    auto lines = engine::take_log_lines();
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
  spit(file(), "{broken 2");
  FileStore second(dir);
  ASSERT_EQ(broken_files().size(), 2u);
  EXPECT_NE(first.moved_aside(), second.moved_aside());
  EXPECT_EQ(slurp(first.moved_aside()), "{broken 1");
  EXPECT_EQ(slurp(second.moved_aside()), "{broken 2");
}

TEST_F(StoreTest, SaveCreatesTheFolderAndReportsFailure) {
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

// A value the store cannot hold costs only its key. The file is written back at once without
// it, the file as it was kept aside: the next load is clean and keeps no further copy.
TEST_F(StoreTest, ValueOfAnotherKindCostsOnlyItsKey) {
  struct Case {
    std::string stored;
    std::optional<double> number;  // what unusable_number() tells of it
  };
  constexpr double kLargest = std::numeric_limits<double>::max();
  const std::vector<Case> cases = {
      {"1.5", 1.5},
      {"true", {}},
      {"null", {}},
      {"[1]", {}},
      {"{\"x\": 1}", {}},
      {"99999999999", 99999999999.0},
      {"-1e3", -1000},
      {"2147483648", 2147483648.0},
      {"-2147483649", -2147483649.0},
      {"9223372036854775808", 9223372036854775808.0},
      {"18446744073709551615", 18446744073709551615.0},  // unsigned: beyond, never wrapped to -1
      // Beyond the range of a double: the largest double of the sign.
      {"1e400", kLargest},
      {"-1e400", -kLargest},
      {"1e309", kLargest},
      {"1E+999", kLargest},
      {"1.7976931348623159e308", kLargest},
      {std::string(400, '9'), kLargest},
      {"-" + std::string(400, '9') + ".5e-3", -kLargest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.substr(0, 40));
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const std::string bytes = "{\"language\": " + c.stored +
                              ", \"user_name0\": \"Keepme\", \"GL_FIRST_SAVE\": 1}";
    spit(file(), bytes);
    FileStore s(dir);
    EXPECT_TRUE(s.moved_aside().empty());
    EXPECT_FALSE(s.has_key("language"));
    EXPECT_TRUE(s.unusable("language"));
    EXPECT_FALSE(s.unusable("user_name0"));
    EXPECT_EQ(s.unusable_number("language"), c.number);
    EXPECT_EQ(s.get_string("user_name0"), "Keepme");
    EXPECT_EQ(s.get_int("GL_FIRST_SAVE"), 1);
    auto lines = engine::take_log_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"language\""), std::string::npos);
    ASSERT_EQ(broken_files().size(), 1u);
    EXPECT_EQ(slurp(broken_files()[0]), bytes);

    FileStore again(dir);
    EXPECT_EQ(again.values(), s.values());
    EXPECT_TRUE(again.unusable_keys().empty());
    EXPECT_TRUE(engine::take_log_lines().empty());
    EXPECT_EQ(broken_files().size(), 1u);
  }
}

TEST_F(StoreTest, BackupsAndBrokenFilesNeverOverwriteAndTheNewestTenStay) {
  // Twelve backups within the same second or two: every one gets its own name.
  std::vector<fs::path> made;
  for (int i = 0; i < 12; ++i) {
    FileStore s(dir);
    s.set_int("round", i);
    ASSERT_TRUE(s.save());
    ASSERT_TRUE(s.backup());
    made.push_back(s.last_backup());
  }
  std::vector<fs::path> baks;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("preferences.json.bak-")) baks.push_back(e.path());
  std::sort(baks.begin(), baks.end());
  ASSERT_EQ(baks.size(), static_cast<std::size_t>(FileStore::kKeptFiles));
  EXPECT_EQ(baks.front(), made[2]);  // the two oldest went
  EXPECT_EQ(baks.back(), made[11]);
  fs::create_directories(dir / "restore");
  fs::copy_file(made[11], dir / "restore" / "preferences.json");
  EXPECT_EQ(FileStore(dir / "restore").get_int("round"), 11);

  for (int i = 0; i < 12; ++i) {
    spit(file(), "{broken " + std::to_string(i));
    FileStore s(dir);
  }
  auto broken = broken_files();
  std::sort(broken.begin(), broken.end());
  ASSERT_EQ(broken.size(), static_cast<std::size_t>(FileStore::kKeptFiles));
  EXPECT_EQ(slurp(broken.front()), "{broken 2");
  EXPECT_EQ(slurp(broken.back()), "{broken 11");
}

TEST_F(StoreTest, BackupOfNothingSavedFails) {
  FileStore s(dir);
  EXPECT_FALSE(s.backup());
  EXPECT_TRUE(s.last_backup().empty());
}

// Two processes saving into one folder and killed at random moments: preferences.json is
// always one of the states a writer saved, never torn or empty. Each round starts without the
// file and kills the writers only after one of them has saved, so every round has a file of
// its own to check, however slowly the writers start.
TEST_F(StoreTest, TwoWritersKilledMidSaveNeverLeaveATornFile) {
  std::srand(12345);
  // Saves at once, or handed to the store's writer thread.
  bool soon = false;
  auto writer = [&](int who) {
    FileStore s(dir);
    for (int n = 0;; ++n) {
      s.set_int("writer", who);
      s.set_string("payload", std::string(2000 + 37 * who, static_cast<char>('a' + who)));
      s.set_int("n", n);
      if (soon) s.save_soon();
      else s.save();
    }
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    soon = round >= 200;
    fs::remove(file());
    pid_t kids[2];
    for (int who = 0; who < 2; ++who) {
      kids[who] = fork();
      ASSERT_GE(kids[who], 0);
      if (kids[who] == 0) {
        writer(who);
        _exit(0);
      }
    }
    // The first save, then 0-4 ms of further saves, so the kill lands anywhere in one.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(file()) && std::chrono::steady_clock::now() < give_up) usleep(200);
    usleep(static_cast<useconds_t>(std::rand() % 4000));
    for (pid_t k : kids) kill(k, SIGKILL);
    for (pid_t k : kids) waitpid(k, nullptr, 0);
    ASSERT_TRUE(fs::exists(file())) << "neither writer saved within 30 s";
    FileStore s(dir);
    ASSERT_TRUE(s.moved_aside().empty()) << slurp(s.moved_aside());
    const int who = s.get_int("writer");
    ASSERT_TRUE(who == 0 || who == 1);
    EXPECT_EQ(s.get_string("payload"), std::string(2000 + 37 * who, static_cast<char>('a' + who)));
  }
  // The temporary files of the killed writers went at the next load.
  FileStore last(dir);
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Saves handed to the store's writer thread are written in the order they were handed on: a
// reader of the file never sees an earlier state after a later one, a wait returns once the last
// one is on disk, and the store's end waits for what is still to write.
TEST_F(StoreTest, SavesHandedOnAreWrittenInOrderAndTheEndWaitsForThem) {
  int last_seen = -1;
  auto look = [&] {
    if (!fs::exists(file())) return;
    const int n = FileStore(dir).get_int("n");
    EXPECT_GE(n, last_seen) << "an earlier save overtook a later one";
    last_seen = n;
  };
  {
    FileStore s(dir);
    for (int n = 0; n < 300; ++n) {
      s.set_int("n", n);
      s.set_string("payload",
                   std::string(static_cast<size_t>(1000 + n * 50), static_cast<char>('a' + n % 26)));
      s.save_soon();
      EXPECT_FALSE(s.changed_since_save());
      look();
      if (n % 60 == 59) {
        ASSERT_TRUE(s.wait_saved());
        EXPECT_EQ(FileStore(dir).get_int("n"), n);
      }
    }
    s.set_int("n", 300);
    s.save_soon();
    s.set_int("n", 301);
    ASSERT_TRUE(s.save());  // after the background write, never before it
    EXPECT_EQ(FileStore(dir).get_int("n"), 301);
    s.set_int("n", 302);
    s.save_soon();
  }
  EXPECT_EQ(FileStore(dir).get_int("n"), 302);
  EXPECT_EQ(FileStore(dir).get_string("payload").size(), 1000u + 299u * 50u);
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A background write that fails is reported by the wait, logged, and leaves the values unsaved,
// so the way out saves them again; a store that may not write hands nothing on.
TEST_F(StoreTest, AFailedBackgroundWriteLeavesTheValuesUnsaved) {
  spit(dir / "plainfile", "x");
  FileStore impossible(dir / "plainfile");  // the folder is a file
  impossible.set_int("k", 1);
  impossible.save_soon();
  EXPECT_FALSE(impossible.wait_saved());
  EXPECT_TRUE(impossible.changed_since_save());
  EXPECT_FALSE(engine::take_log_lines().empty());
  EXPECT_TRUE(impossible.wait_saved());  // reported once

  FileStore fine(dir);
  fine.set_int("k", 2);
  fine.save_soon();
  EXPECT_TRUE(fine.wait_saved());
  EXPECT_FALSE(fine.changed_since_save());
  EXPECT_EQ(FileStore(dir).get_int("k"), 2);
}

TEST_F(StoreTest, OneInstancePerFolder) {
  std::string why;
  auto first = engine::FolderLock::take(dir, why);
  ASSERT_TRUE(first) << why;
  // Another process on the same folder is refused while the first holds it.
  pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    std::string w;
    auto refusal = engine::FolderLock::Refusal::kFolder;
    _exit(engine::FolderLock::take(dir, w, &refusal)        ? 1
          : refusal != engine::FolderLock::Refusal::kInUse  ? 2
          : w.find("another instance") != std::string::npos ? 0
                                                            : 3);
  }
  int status = 0;
  waitpid(kid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  first.reset();
  EXPECT_TRUE(engine::FolderLock::take(dir, why)) << why;
}

TEST_F(StoreTest, BackupCopiesTheSavedFile) {
  FileStore s(dir);
  EXPECT_FALSE(s.backup());  // nothing saved yet
  s.set_string("user_name0", "Ada");
  ASSERT_TRUE(s.save());
  ASSERT_TRUE(s.backup());
  s.delete_all();
  s.set_int("GL_FIRST_SAVE", 1);
  ASSERT_TRUE(s.save());
  EXPECT_EQ(FileStore(dir).get_string("user_name0"), "");
  const fs::path bak = s.last_backup();
  ASSERT_TRUE(fs::exists(bak));
  fs::create_directories(dir / "restore");
  fs::copy_file(bak, dir / "restore" / "preferences.json");
  EXPECT_EQ(FileStore(dir / "restore").get_string("user_name0"), "Ada");
}

TEST_F(StoreTest, IntegersAtTheEdgesOfTheRangeLoad) {
  spit(file(), "{\"min\": -2147483648, \"max\": 2147483647, \"zero\": -0}");
  FileStore s(dir);
  EXPECT_EQ(s.get_int("min"), INT_MIN);
  EXPECT_EQ(s.get_int("max"), INT_MAX);
  EXPECT_EQ(s.get_int("zero"), 0);
  EXPECT_TRUE(s.unusable_keys().empty());
}

// A value nested far deeper than any recursion survives, under a known or an unknown key,
// costs only its key and is never walked (its log line gives its kind and size).
TEST_F(StoreTest, DeeplyNestedValueCostsOnlyItsKey) {
  constexpr int kDepth = 100000;
  for (const char* key : {"deep", "language", "user_name0"}) {
    SCOPED_TRACE(key);
    for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
      std::string nested;
      for (int i = 0; i < kDepth; ++i) nested += open == '[' ? "[" : "{\"a\":";
      nested += open == '[' ? "" : "1";
      nested += std::string(kDepth, close);
      spit(file(), std::string("{\"GL_FIRST_SAVE\": 1, \"user_surname0\": \"Keepme\", \"") + key +
                       "\": " + nested + "}");
      for (auto& e : fs::directory_iterator(dir))
        if (e.path() != file()) fs::remove_all(e.path());
      FileStore s(dir);
      EXPECT_EQ(broken_files().size(), 1u);  // the file as it was, beside the one written back
      EXPECT_TRUE(s.unusable(key));
      EXPECT_EQ(s.get_string("user_surname0"), "Keepme");
      EXPECT_EQ(s.get_int("GL_FIRST_SAVE"), 1);
      auto lines = engine::take_log_lines();
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_NE(lines[0].find(open == '[' ? "a list of 1 items" : "an object of 1 members"), std::string::npos)
          << lines[0];
    }
  }
}

// A text that is not valid costs only itself: it reads repaired (U+FFFD where it was wrong,
// as set_string() gives), every other key is kept, and the file as it was is kept aside.
TEST_F(StoreTest, BadTextIsRepairedAndTheRestOfTheFileKept) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string stored;  // the JSON string as it stands in the file, quotes included
    std::string reads;
  };
  const std::vector<Case> cases = {
      {"\"Ana\xff\"", "Ana" + fffd},
      {"\"\xc3\"", fffd},                                          // a cut sequence
      {"\"\xed\xa0\x80\"", fffd + fffd + fffd},                    // a surrogate written as UTF-8
      {"\"\xf4\x90\x80\x80x\"", fffd + fffd + fffd + fffd + "x"},  // beyond U+10FFFF
      {"\"a\\ud800b\"", "a" + fffd + "b"},                         // a lone high surrogate
      {"\"\\udc00\"", fffd},                                       // a lone low surrogate
      {"\"\\ud800\\ud800\\udc00\"", fffd + "\xF0\x90\x80\x80"},    // then a whole pair
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},                  // a whole pair stays (no repair)
      {"\"a\\qb\"", "a" + fffd + "b"},                             // an unknown escape
      {"\"a\\u12\"", "a" + fffd + "12"},                           // a cut escape
      {"\"tab\there\nline\"", "tab\there\nline"},                  // raw control characters
      {"\"\\\"\xff\\\\\"", "\"" + fffd + "\\"},                    // escapes around a bad byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const std::string bytes = "{\"GL_FIRST_SAVE\": 1, \"user_name0\": " + c.stored +
                              ", \"string_email0\": \"a@b.c\", \"user_gender0\": 1}";
    spit(file(), bytes);
    FileStore s(dir);
    EXPECT_TRUE(s.moved_aside().empty());
    EXPECT_TRUE(s.unusable_keys().empty());
    EXPECT_EQ(s.get_string("user_name0"), c.reads);
    EXPECT_EQ(s.get_string("string_email0"), "a@b.c");
    EXPECT_EQ(s.get_int("user_gender0"), 1);
    EXPECT_EQ(s.get_int("GL_FIRST_SAVE"), 1);
    const bool repaired = c.reads != "\xF0\x9F\x98\x80";
    ASSERT_EQ(broken_files().size(), repaired ? 1u : 0u);
    if (repaired) EXPECT_EQ(slurp(broken_files()[0]), bytes);  // kept byte for byte
    // Written back as read: the next load finds nothing to repair and keeps no copy.
    EXPECT_EQ(slurp(file()) == bytes, !repaired);
    engine::take_log_lines();
    EXPECT_EQ(FileStore(dir).values(), s.values());
    EXPECT_TRUE(engine::take_log_lines().empty());
    EXPECT_EQ(broken_files().size(), repaired ? 1u : 0u);
  }
}

// A bad key is repaired like a bad value; the same key twice keeps the last value.
TEST_F(StoreTest, BadKeyIsRepairedLikeAText) {
  spit(file(), "{\"k\xff\": 1, \"k\\udfff\": 2, \"ok\": 3}");
  FileStore s(dir);
  EXPECT_EQ(s.get_int("k\xEF\xBF\xBD"), 2);
  EXPECT_EQ(s.get_int("ok"), 3);
  EXPECT_EQ(broken_files().size(), 1u);
}

TEST_F(StoreTest, FolderThatCannotBeWrittenIsNotAnotherInstance) {
  spit(dir / "plainfile", "x");
  fs::create_directories(dir / "readonly");
  fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    fs::path folder;
    std::string says;
  };
  std::vector<Case> cases = {
      {dir / "plainfile", "cannot use " + (dir / "plainfile").string() + ": it is a file"},
      {dir / "plainfile" / "below", "cannot create " + (dir / "plainfile" / "below").string()},
  };
  if (::geteuid() != 0) {  // permissions do not bind the superuser
    cases.push_back({dir / "readonly", "cannot write to " + (dir / "readonly").string()});
    cases.push_back({dir / "readonly" / "sub", "cannot create " + (dir / "readonly" / "sub").string()});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string why;
    auto refusal = engine::FolderLock::Refusal::kInUse;
    EXPECT_FALSE(engine::FolderLock::take(c.folder, why, &refusal));
    EXPECT_EQ(refusal, engine::FolderLock::Refusal::kFolder);
    EXPECT_TRUE(why.starts_with(c.says)) << why;
  }
  fs::permissions(dir / "readonly", fs::perms::owner_all);
}

// A memory store made from a file's bytes reads them as the file store reads the file, and
// hands back the bytes the file store writes.
// Only the members of the top object count, and of a key given twice the last stands, whatever
// either was; a list or an object is told by its size, an object's by its keys.
TEST_F(StoreTest, TheLastOfAKeyStandsAndOnlyTheTopObjectsMembersCount) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  struct Case {
    std::string bytes;
    engine::PreferenceStore::Map values;
    std::string left_out;          // the key left out; empty: none
    std::optional<double> number;  // the number it held
    std::string line;              // in its log line
  };
  const std::vector<Case> cases = {
      {R"({"a": 1.5, "a": 2})", {{"a", 2}}, "", {}, ""},
      {R"({"a": 1e400, "a": "t", "b": 1})", {{"a", std::string("t")}, {"b", 1}}, "", {}, ""},
      {R"({"a": "t", "a": 1e400, "b": 1})", {{"b", 1}}, "a", kLargest, "beyond the range"},
      {R"({"a": 2, "a": [1, [2, 3], {"x": 1}], "b": 1})", {{"b", 1}}, "a", {}, "a list of 3 items"},
      {R"({"a": {"x": 1, "x": 2, "y": {"z": 1}}, "b": 1})", {{"b", 1}}, "a", {}, "an object of 2 members"},
      {R"({"a": {"b": 1, "c": "t"}, "b": 2})", {{"b", 2}}, "a", {}, "an object of 2 members"},
      {R"({"a": [{"b": 1}], "a": true})", {}, "a", {}, "boolean true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const engine::MemoryStore s(c.bytes);
    EXPECT_EQ(s.refusal(), "");
    EXPECT_EQ(s.values(), c.values);
    const auto lines = engine::take_log_lines();
    if (c.left_out.empty()) {
      EXPECT_TRUE(s.unusable_keys().empty());
      EXPECT_TRUE(lines.empty());
      continue;
    }
    EXPECT_EQ(s.unusable_keys(), (std::set<std::string, std::less<>>{c.left_out}));
    EXPECT_EQ(s.unusable_number(c.left_out), c.number);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
  }
  // A whole file that is not an object, or not JSON after a number too large, is read as nothing.
  for (const std::string bytes : {R"([{"a": 1}])", R"("text")", R"({"a": 1e400, "b": })", R"({"a": 1} x)"}) {
    SCOPED_TRACE(bytes);
    const engine::MemoryStore s(bytes);
    EXPECT_NE(s.refusal(), "");
    EXPECT_TRUE(s.values().empty());
    EXPECT_TRUE(s.unusable_keys().empty());
    EXPECT_FALSE(s.unusable_number("a"));
  }
}

TEST_F(StoreTest, MemoryStoreReadsAndWritesFileBytesAsTheFileStoreDoes) {
  const std::vector<std::string> files = {
      "{\"GL_FIRST_SAVE\": 1, \"user_name0\": \"Ana\", \"language\": 3}",
      "{\"user_name0\": \"Ana\xff\", \"k\\ud800\": \"tab\there\"}",  // repaired texts
      "{\"language\": 1.5, \"music_mute\": 1e400, \"sound_mute\": [1], \"x\": \"kept\"}",
      "{\"GL_FIRST_SAVE\": -1e400}",
      "{}",
      "{\"a\": 1,",  // not JSON
      "[1, 2]",      // not an object
      "",
  };
  for (const std::string& bytes : files) {
    SCOPED_TRACE(bytes);
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    spit(file(), bytes);
    FileStore on_disk(dir);
    const engine::MemoryStore in_memory(bytes);
    EXPECT_EQ(in_memory.values(), on_disk.values());
    EXPECT_EQ(in_memory.unusable_keys(), on_disk.unusable_keys());
    for (const std::string& key : on_disk.unusable_keys())
      EXPECT_EQ(in_memory.unusable_number(key), on_disk.unusable_number(key)) << key;
    EXPECT_EQ(in_memory.refusal().empty(), on_disk.moved_aside().empty());
    ASSERT_TRUE(on_disk.save());
    EXPECT_EQ(in_memory.file_bytes(), slurp(file()));
  }
  EXPECT_NE(engine::MemoryStore("{\"a\": 1,").refusal().find("not valid JSON"), std::string::npos);
}

TEST_F(StoreTest, MemoryStoreCountsSavesAndTheGlobalStoreIsReplaceable) {
  auto mem = std::make_unique<engine::MemoryStore>();
  engine::MemoryStore* raw = mem.get();
  engine::set_prefs(std::move(mem));
  engine::prefs().set_int("sound_mute", 1);
  EXPECT_TRUE(raw->saved().empty());
  EXPECT_TRUE(engine::prefs().save());
  EXPECT_EQ(raw->save_count(), 1);
  EXPECT_EQ(std::get<int>(raw->saved().at("sound_mute")), 1);
  engine::set_prefs(nullptr);  // back to an empty memory store, never a dangling one
  EXPECT_FALSE(engine::prefs().has_key("sound_mute"));
}

}  // namespace
