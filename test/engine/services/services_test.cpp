/*
 * Checks the remote settings service: integers read from a JSON file, and update handlers that run
 * when the main thread is pumped. A test writes the file, points the service at it through an
 * override or set_file(), and reads values with get_int(). For events the order is
 * add_update_handler(), fetch(), then pump_main_thread(), since fetch() itself calls no handler.
 * The service is one shared object, so the fixture resets it before and after each test.
 */
#include "engine/services/services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log/log.h"
#include "engine/services/remote_settings.h"
#include "engine/settings/settings.h"

namespace fs = std::filesystem;
using engine::services::pump_main_thread;

namespace {

class RemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's in place, so it needs this writable string, which
    // afterwards holds the real path.
    std::string tmpl = (fs::temp_directory_path() / "vm_remote_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    remote.reset();
    engine::set_log_to_stderr(false);
  }
  void TearDown() override {
    // Handlers here capture a test's locals by reference, so none may be called once the test body
    // has returned.
    remote.reset();
    engine::settings::clear_overrides();
    engine::set_log_to_stderr(true);
    fs::remove_all(dir);
  }
  void write(const std::string& json) {
    std::ofstream(dir / "remote.json", std::ios::trunc) << json;
  }
  engine::remote::Settings& remote = engine::remote::service();
  fs::path dir;
};

TEST_F(RemoteTest, ValuesComeFromTheFileAndFetchFiresTheUpdateAtTheNextPump) {
  write(R"({"android_adshown_every_thisno_tests": 3, "text": "4", "frac": 2.5})");
  engine::settings::set_override("remote_settings_file", (dir / "remote.json").string());
  EXPECT_EQ(remote.get_int("android_adshown_every_thisno_tests"), 3);
  EXPECT_EQ(remote.get_int("ios_adshown_every_thisno_tests"), 0);  // missing reads as 0
  EXPECT_EQ(remote.get_int("text", -1), -1);                       // only integers count
  EXPECT_EQ(remote.get_int("frac", -1), -1);

  int updates = 0;
  int seen = -1;
  remote.add_update_handler(
      [&] {
        ++updates;
        seen = remote.get_int("android_adshown_every_thisno_tests");
      },
      {});
  pump_main_thread(1.0f);
  EXPECT_EQ(updates, 0);  // no fetch, no event

  // The value changes from 3 to 5 on disk. The handler must already read 5, so the new file has to
  // be in use before the event goes out.
  write(R"({"android_adshown_every_thisno_tests": 5})");
  remote.fetch();
  EXPECT_EQ(updates, 0);
  pump_main_thread(1.1f);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(seen, 5);
  pump_main_thread(1.2f);
  EXPECT_EQ(updates, 1);  // one event per fetch
}

TEST_F(RemoteTest, HandlersOfGoneOwnersAndRemovedHandlersAreNotCalled) {
  write(R"({"k": 1})");
  remote.set_file(dir / "remote.json");
  int a = 0, b = 0, c = 0;
  // This is the only reference to the owner. Registering a handler must not keep the owner alive,
  // or the reset below would not silence it.
  auto owner = std::make_shared<int>(0);
  remote.add_update_handler([&] { ++a; }, owner);
  const int id = remote.add_update_handler([&] { ++b; }, {});
  remote.add_update_handler([&] { ++c; }, {});
  owner.reset();
  remote.remove_handler(id);
  remote.fetch();
  pump_main_thread(1.0f);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 1);
}

// The default 7 shows that a value was refused and not cut down to 32 bits: 2147483648 would turn
// into -2147483648, 18446744073709551615 into -1, and the lowest 64-bit number into 0.
TEST_F(RemoteTest, IntegersOutsideTheIntRangeAreIgnored) {
  write(R"({"max": 2147483647, "min": -2147483648, "big": 2147483648, "unsigned": 18446744073709551615,
            "low": -9223372036854775808})");
  remote.set_file(dir / "remote.json");
  EXPECT_EQ(remote.get_int("max", 7), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum has no plain
  // int literal.
  EXPECT_EQ(remote.get_int("min", 7), -2147483647 - 1);
  for (const char* key : {"big", "unsigned", "low"}) EXPECT_EQ(remote.get_int(key, 7), 7) << key;
}

TEST_F(RemoteTest, MissingOrBrokenFileGivesDefaults) {
  remote.set_file(dir / "absent.json");
  EXPECT_EQ(remote.get_int("android_adshown_every_thisno_tests"), 0);
  write("{broken");
  remote.set_file(dir / "remote.json");
  EXPECT_EQ(remote.get_int("android_adshown_every_thisno_tests", 7), 7);
  EXPECT_FALSE(engine::take_log_lines().empty());
}

// Reads the data file in the source tree, so renaming or dropping one of the two keys there fails
// here.
TEST_F(RemoteTest, ShippedFileHoldsBothFrequencyKeys) {
  remote.set_file(fs::path(VM_SOURCE_DIR) / "data" / "remote_settings.json");
  EXPECT_TRUE(remote.has("android_adshown_every_thisno_tests"));
  EXPECT_TRUE(remote.has("ios_adshown_every_thisno_tests"));
  EXPECT_GT(remote.get_int("android_adshown_every_thisno_tests"), 0);
}

}  // namespace
