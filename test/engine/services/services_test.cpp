#include "engine/services/services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log/log.h"
#include "engine/services/ads.h"
#include "engine/services/remote_settings.h"
#include "engine/settings/settings.h"

namespace fs = std::filesystem;
using engine::services::pump_main_thread;

namespace {

struct Recorder : engine::ads::InterstitialCallbacks {
  std::vector<std::string> calls;
  void onInterstitialLoaded(bool isPrecache) override { calls.push_back(isPrecache ? "loaded(precache)" : "loaded"); }
  void onInterstitialFailedToLoad() override { calls.push_back("failed"); }
  void onInterstitialShown() override { calls.push_back("shown"); }
  void onInterstitialClosed() override { calls.push_back("closed"); }
  void onInterstitialClicked() override { calls.push_back("clicked"); }
  void onInterstitialExpired() override { calls.push_back("expired"); }
  std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using Calls = std::vector<std::string>;

class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk.reset();
    pump_main_thread(t = 100.0f);
  }
  void TearDown() override { sdk.reset(); }
  void advance(float seconds) { pump_main_thread(t += seconds); }
  engine::ads::Sdk& sdk = engine::ads::sdk();
  float t = 0;
};

TEST_F(AdsTest, InterstitialLifeWithCallbacksOnThePump) {
  Recorder rec;
  auto token = std::make_shared<int>(0);
  sdk.set_interstitial_callbacks(&rec, token);
  EXPECT_FALSE(sdk.show_interstitial());  // not initialised

  sdk.initialise("0123abcd", true);
  EXPECT_TRUE(sdk.initialised());
  EXPECT_TRUE(sdk.consent());
  EXPECT_EQ(sdk.app_key(), "0123abcd");
  advance(0.5f);
  EXPECT_FALSE(sdk.is_interstitial_loaded());
  advance(0.6f);
  EXPECT_TRUE(sdk.is_interstitial_loaded());
  EXPECT_EQ(rec.take(), Calls{"loaded"});

  ASSERT_TRUE(sdk.show_interstitial());
  EXPECT_TRUE(sdk.showing());
  EXPECT_FALSE(sdk.is_interstitial_loaded());
  EXPECT_FALSE(sdk.show_interstitial());  // already showing
  EXPECT_TRUE(rec.calls.empty());         // never inside the call
  sdk.click_interstitial();
  advance(0.016f);
  EXPECT_EQ(rec.take(), (Calls{"shown", "clicked"}));

  sdk.close_interstitial();
  sdk.close_interstitial();  // a second close does nothing
  EXPECT_FALSE(sdk.showing());
  advance(0.016f);
  EXPECT_EQ(rec.take(), Calls{"closed"});
  advance(1.0f);  // the next one loads
  EXPECT_EQ(rec.take(), Calls{"loaded"});

  sdk.expire_interstitial();
  EXPECT_FALSE(sdk.is_interstitial_loaded());
  advance(0.016f);
  EXPECT_EQ(rec.take(), Calls{"expired"});
  advance(1.0f);
  EXPECT_TRUE(sdk.is_interstitial_loaded());
  EXPECT_EQ(sdk.shown_count(), 1);
}

TEST_F(AdsTest, NoFillReportsFailuresAndRetries) {
  Recorder rec;
  sdk.set_interstitial_callbacks(&rec, {});
  sdk.set_fill(false);
  sdk.initialise("k", false);
  advance(1.0f);
  advance(1.0f);
  EXPECT_EQ(rec.take(), (Calls{"failed", "failed"}));
  EXPECT_FALSE(sdk.show_interstitial());
  sdk.set_fill(true);
  advance(1.0f);
  EXPECT_EQ(rec.take(), Calls{"loaded"});
}

TEST_F(AdsTest, CallbacksOfAGoneReceiverAreDropped) {
  auto rec = std::make_unique<Recorder>();
  auto token = std::make_shared<int>(0);
  sdk.set_interstitial_callbacks(rec.get(), token);
  sdk.initialise("k", true);
  advance(1.0f);
  ASSERT_EQ(rec->take(), Calls{"loaded"});
  ASSERT_TRUE(sdk.show_interstitial());
  // The receiver goes (its scene is unloaded) before the pump delivers "shown". Under the
  // sanitizer build a call into it would be a use after free.
  token.reset();
  rec.reset();
  advance(0.016f);
  sdk.close_interstitial();
  advance(1.0f);

  Recorder next;  // a new receiver gets what happens from now on
  auto token2 = std::make_shared<int>(0);
  sdk.set_interstitial_callbacks(&next, token2);
  ASSERT_TRUE(sdk.show_interstitial());
  advance(0.016f);
  EXPECT_EQ(next.take(), Calls{"shown"});
}

class RemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vm_remote_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    remote.reset();
    engine::set_log_to_stderr(false);
  }
  void TearDown() override {
    remote.reset();
    engine::settings::clear_overrides();
    engine::set_log_to_stderr(true);
    fs::remove_all(dir);
  }
  void write(const std::string& json) { std::ofstream(dir / "remote.json", std::ios::trunc) << json; }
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
  remote.add_update_handler([&] { ++updates; seen = remote.get_int("android_adshown_every_thisno_tests"); }, {});
  pump_main_thread(1.0f);
  EXPECT_EQ(updates, 0);  // no fetch, no event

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

TEST_F(RemoteTest, MissingOrBrokenFileGivesDefaults) {
  remote.set_file(dir / "absent.json");
  EXPECT_EQ(remote.get_int("android_adshown_every_thisno_tests"), 0);
  write("{broken");
  remote.set_file(dir / "remote.json");
  EXPECT_EQ(remote.get_int("android_adshown_every_thisno_tests", 7), 7);
  EXPECT_FALSE(engine::take_log_lines().empty());
}

TEST_F(RemoteTest, ShippedFileHoldsBothFrequencyKeys) {
  remote.set_file(fs::path(VM_SOURCE_DIR) / "data" / "remote_settings.json");
  EXPECT_TRUE(remote.has("android_adshown_every_thisno_tests"));
  EXPECT_TRUE(remote.has("ios_adshown_every_thisno_tests"));
  EXPECT_GT(remote.get_int("android_adshown_every_thisno_tests"), 0);
}

}  // namespace
