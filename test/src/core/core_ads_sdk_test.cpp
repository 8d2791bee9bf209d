// The advertising SDK stand-in: its interstitial's life, no fill, and callbacks that reach
// only a live receiver, each delivered on the engine's service pump.
#include "src/core/ads_sdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/services/services.h"

using engine::services::pump_main_thread;

namespace {

struct Recorder : vellmira::ads::InterstitialCallbacks {
  std::vector<std::string> calls;
  void onInterstitialLoaded(bool isPrecache) override {
    calls.push_back(isPrecache ? "loaded(precache)" : "loaded");
  }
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
    vellmira::ads::install_sdk_pump();
    sdk.reset();
    pump_main_thread(t = 100.0f);
  }
  void TearDown() override { sdk.reset(); }
  void advance(float seconds) { pump_main_thread(t += seconds); }
  vellmira::ads::Sdk& sdk = vellmira::ads::sdk();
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

}  // namespace
