// The ad-supported edition at start-up: consent screen at the first start, the no-internet
// message, and the SDK initialised with the stored consent; the edition without advertising.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/net/reachability.h"
#include "src/core/ads_sdk.h"
#include "engine/settings/settings.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "test/support/harness.h"
#include "test/support/loopback_server.h"

namespace {

using engine::RuntimePlatform;
using vellmira::globals;

constexpr const char* kLocation = "android.permission.ACCESS_COARSE_LOCATION";
constexpr const char* kConsentScreen = "Template_gdpr(Clone)";
constexpr const char* kPopup = "Template_Popup(Clone)";

int saved_int(vmtest::Harness& h, const char* key) {
  const auto& m = h.prefs().saved();
  auto it = m.find(key);
  if (it == m.end() || !std::holds_alternative<int>(it->second)) return -1;
  return std::get<int>(it->second);
}

bool logged(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void boot_edition(vmtest::Harness& h, int edition, RuntimePlatform p = RuntimePlatform::Android) {
  engine::settings::set_override("demo", std::to_string(edition));
  h.platform().set_runtime_platform(p);
  ASSERT_TRUE(h.boot());
  engine::ui::install_event_system();  // pointer events for click()
}

void seed_consent(vmtest::Harness& h, int consent) {
  h.prefs().set_int("GL_FIRST_SAVE", 1);
  h.prefs().set_int("language", 1);
  h.prefs().set_int("demo_gdpr_consent", consent);
}

TEST(AdsStartup, FirstStartAsksConsentStoresAndGoesOn) {
  struct Case {
    const char* answer;
    const char* leave;
    int consent;
    bool personalised;
  } cases[] = {
      {"button_box1", "button_leave1", 1, true},
      {"button_box2", "button_leave2", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    vmtest::Harness h;
    boot_edition(h, 1);
    h.run(0.6);
    // Permission requested and consent screen shown together; the chain waits.
    const auto& asked = h.platform().requested_permissions();
    EXPECT_NE(std::find(asked.begin(), asked.end(), kLocation), asked.end());
    ASSERT_TRUE(h.active(kConsentScreen));
    EXPECT_TRUE(h.shows("Your Privacy"));
    EXPECT_FALSE(vellmira::ads::sdk().initialised());
    h.run(0.3);

    ASSERT_TRUE(h.click(c.answer));
    EXPECT_EQ(globals::demo_gdpr_consent, c.consent);
    EXPECT_EQ(saved_int(h, "demo_gdpr_consent"), c.consent);  // saved before the reply shows
    // A second tap while the question fades does nothing.
    const int saves = h.prefs().save_count();
    h.click(c.answer);
    EXPECT_EQ(h.prefs().save_count(), saves);
    h.run(0.4);
    EXPECT_FALSE(h.active("que_box"));
    h.log_lines();

    ASSERT_TRUE(h.click(c.leave));
    h.run(0.3);
    EXPECT_FALSE(h.exists(kConsentScreen));
    EXPECT_TRUE(logged(h.log_lines(), "ads_initialize:" + std::to_string(c.consent)));
    EXPECT_TRUE(vellmira::ads::sdk().initialised());
    EXPECT_EQ(vellmira::ads::sdk().consent(), c.personalised);
    EXPECT_EQ(vellmira::ads::sdk().app_key(), globals::appKey);
    h.run(6.0);
    EXPECT_EQ(h.scene(), "start");
  }
}

TEST(AdsStartup, StoredConsentInitialisesPerPlatform) {
  struct Case {
    RuntimePlatform platform;
    bool initialised;
    const char* key_setting;
  } cases[] = {
      {RuntimePlatform::Android, true, "ads_key_android"},
      {RuntimePlatform::IPhonePlayer, true, "ads_key_ios"},
      {RuntimePlatform::WindowsEditor, false, ""},
      {RuntimePlatform::LinuxPlayer, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::to_string(c.platform));
    vmtest::Harness h;
    engine::settings::set_override("ads_key_android", std::string(48, 'a'));
    engine::settings::set_override("ads_key_ios", std::string(48, 'b'));
    seed_consent(h, 1);
    boot_edition(h, 1, c.platform);
    h.run(0.6);
    EXPECT_FALSE(h.exists(kConsentScreen));
    EXPECT_TRUE(logged(h.log_lines(), "ads_initialize:1"));
    EXPECT_EQ(vellmira::ads::sdk().initialised(), c.initialised);
    if (c.initialised) {
      EXPECT_EQ(vellmira::ads::sdk().app_key(), engine::settings::get_string(c.key_setting));
      EXPECT_TRUE(vellmira::ads::sdk().consent());
    }
  }
}

TEST(AdsStartup, NoVerifiedInternetShowsMessageUntilAccessOrQuit) {
  vmtest::Harness h;
  engine::settings::set_override("reachability", "none");
  seed_consent(h, 2);
  boot_edition(h, 1);
  h.run(0.6);
  ASSERT_TRUE(h.active(kPopup));
  EXPECT_TRUE(h.shows("We need internet access"));
  EXPECT_EQ(h.play_count("wrong"), 1);
  EXPECT_FALSE(vellmira::ads::sdk().initialised());

  // Yes without internet: the message again, with the wrong sound.
  h.run(0.3);
  ASSERT_TRUE(h.click("button_yes"));
  h.run(0.5);
  EXPECT_TRUE(h.active(kPopup));
  EXPECT_EQ(h.play_count("wrong"), 2);

  // Yes with internet: on to the SDK (not personalised) and the logo.
  engine::net::Reachability::instance()->set_status(engine::net::ReachabilityStatus::Verified);
  h.log_lines();
  ASSERT_TRUE(h.click("button_yes"));
  h.run(0.5);
  EXPECT_FALSE(h.exists(kPopup));
  EXPECT_TRUE(logged(h.log_lines(), "ads_initialize:2"));
  EXPECT_TRUE(vellmira::ads::sdk().initialised());
  EXPECT_FALSE(vellmira::ads::sdk().consent());
  h.run(6.0);
  EXPECT_EQ(h.scene(), "start");
}

TEST(AdsStartup, NoInternetBackSavesAndQuits) {
  vmtest::Harness h;
  engine::settings::set_override("reachability", "unverified");
  seed_consent(h, 1);
  h.prefs().set_int("sound_mute", 1);
  boot_edition(h, 1);
  h.run(0.6);
  ASSERT_TRUE(h.active(kPopup));
  EXPECT_EQ(h.play_count("wrong"), 0);  // sounds off
  globals::music_mute = 1;              // a change that only the save writes
  h.run(0.3);
  ASSERT_TRUE(h.click("button_no"));
  h.run(0.5);
  EXPECT_TRUE(h.platform().quit_requested());
  EXPECT_EQ(saved_int(h, "music_mute"), 1);
  EXPECT_FALSE(vellmira::ads::sdk().initialised());
}

TEST(AdsStartup, MissingCheckerDoesNotBlock) {
  vmtest::Harness h;
  engine::settings::set_override("reachability", "absent");
  seed_consent(h, 1);
  boot_edition(h, 1);
  h.run(0.6);
  EXPECT_FALSE(h.exists(kPopup));
  EXPECT_TRUE(vellmira::ads::sdk().initialised());
}

TEST(AdsStartup, EditionWithoutAdvertisingSkipsEverything) {
  vmtest::Harness h;
  engine::settings::set_override("reachability", "none");
  boot_edition(h, 0);  // first start, consent never asked
  h.run(1.2);
  EXPECT_FALSE(h.exists(kConsentScreen));
  EXPECT_FALSE(h.exists(kPopup));
  EXPECT_TRUE(h.platform().requested_permissions().empty());
  EXPECT_FALSE(vellmira::ads::sdk().initialised());
  h.run(6.0);
  EXPECT_EQ(h.scene(), "start");
}

TEST(AdsStartup, SdkEventsAfterTheStartUpSceneIsGone) {
  vmtest::Harness h;
  seed_consent(h, 1);
  vellmira::ads::sdk().set_load_delay(0);
  vellmira::ads::sdk().update(engine::real_time());
  boot_edition(h, 1);
  h.run(6.0);
  ASSERT_EQ(h.scene(), "start");  // the state record's object went with "companies"
  // Loads, shows, clicks, closes and expiry reach no destroyed receiver.
  auto& sdk = vellmira::ads::sdk();
  h.frames(2);
  ASSERT_TRUE(sdk.show_interstitial());
  sdk.click_interstitial();
  sdk.close_interstitial();
  h.frames(2);
  sdk.expire_interstitial();
  h.frames(2);
  EXPECT_EQ(sdk.shown_count(), 1);
}

TEST(AdsStartup, ShippedSettingsAreTheEditionWithoutAdvertising) {
  vmtest::Harness h;
  globals::apply_build_settings();
  EXPECT_NE(globals::GL_DEMO, 1);
}

// ---- The checker probing a host on 127.0.0.1 ----

using engine::net::Reachability;
using engine::net::ReachabilityStatus;
using namespace std::chrono_literals;

// Steps frames at about the pace of real time (the probe runs in real time) until `cond`
// holds or `wall` has passed.
bool run_paced(vmtest::Harness& h, const std::function<bool()>& cond, std::chrono::milliseconds wall) {
  const auto end = std::chrono::steady_clock::now() + wall;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    h.frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return true;
}

bool settled() { return Reachability::instance()->status() != ReachabilityStatus::Pending; }

void boot_probing(vmtest::Harness& h, const std::string& url) {
  engine::settings::set_override("reachability", "probe");
  engine::settings::set_override("reachability_host", url);
  seed_consent(h, 1);
  boot_edition(h, 1);
}

struct ProbeCase {
  const char* name;
  int status;  // the server's answer; 0: nobody listens
  std::chrono::milliseconds delay;
};

TEST(AdsStartup, ProbingCheckerDecidesOnItsAnswer) {
  const ProbeCase cases[] = {
      {"200", 200, 0ms}, {"500", 500, 0ms}, {"refused", 0, 0ms}, {"after 3 s", 200, 3000ms}};
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    vmtest::Harness h;
    const int port = vmtest::closed_port();
    std::unique_ptr<vmtest::LoopbackServer> server;
    if (c.status != 0)
      server = std::make_unique<vmtest::LoopbackServer>(c.status, "", c.delay, port);
    boot_probing(h, "http://127.0.0.1:" + std::to_string(port) + "/");

    if (c.status == 200 && c.delay == 0ms) {
      // Straight to the check, whether or not the answer is in yet: pending is waited for.
      h.run(0.5 + 1.0 / 60);
      ASSERT_TRUE(run_paced(
          h, [&] { return h.find(kPopup) != nullptr || vellmira::ads::sdk().initialised(); }, 5s));
      EXPECT_FALSE(h.exists(kPopup));
      EXPECT_EQ(h.play_count("wrong"), 0);
      EXPECT_TRUE(vellmira::ads::sdk().initialised());
      EXPECT_GE(server->requests(), 1);
      continue;
    }
    if (c.delay == 0ms) {
      // The probe started with the program: a quick host has answered by the time of the
      // check, 0.5 s after the first frame, which shows the message then.
      ASSERT_TRUE(run_paced(h, settled, 5s));
      h.run(0.5 - h.dump()["time"].get<double>() + 1.0 / 60);
      EXPECT_TRUE(h.played("wrong"));
    } else {
      // A slow host: the check waits while the answer is pending and never shows the
      // message meanwhile; the probe's time-out ends the wait.
      bool answered = false, popup_before_the_answer = false;
      ASSERT_TRUE(run_paced(
          h,
          [&] {
            answered = answered || settled();
            if (!answered && h.find(kPopup) != nullptr) popup_before_the_answer = true;
            return h.find(kPopup) != nullptr || vellmira::ads::sdk().initialised();
          },
          8s));
      EXPECT_FALSE(popup_before_the_answer);
      EXPECT_GT(h.dump()["time"].get<double>(), 0.6);
    }
    h.run(0.1);
    ASSERT_TRUE(h.active(kPopup));
    EXPECT_TRUE(h.shows("We need internet access"));
    EXPECT_EQ(h.play_count("wrong"), 1);
    EXPECT_FALSE(vellmira::ads::sdk().initialised());

    // Yes checks again: a new probe, and the message again while the host still fails.
    const int asked = server ? server->requests() : 0;
    h.run(0.3);
    ASSERT_TRUE(h.click("button_yes"));
    ASSERT_TRUE(run_paced(
        h, [&] { return h.play_count("wrong") == 2; }, 8s));
    EXPECT_TRUE(h.active(kPopup));
    if (server) EXPECT_TRUE(server->requests_above(asked)) << server->requests() << " vs " << asked;
    EXPECT_FALSE(vellmira::ads::sdk().initialised());
  }
}

TEST(AdsStartup, YesAfterTheHostIsBackGoesOn) {
  vmtest::Harness h;
  const int port = vmtest::closed_port();
  boot_probing(h, "http://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_TRUE(run_paced(
      h, [&] { return h.find(kPopup) != nullptr; }, 5s));
  vmtest::LoopbackServer back(200, "", 0ms, port);
  h.run(0.3);
  ASSERT_TRUE(h.click("button_yes"));
  ASSERT_TRUE(run_paced(
      h, [] { return vellmira::ads::sdk().initialised(); }, 5s));
  EXPECT_FALSE(h.exists(kPopup));
  EXPECT_EQ(h.play_count("wrong"), 1);
}

// A TV build has no pointer: the consent screen answers the remote, and back on the question
// does not skip it.
TEST(AdsStartup, TvBuildAnswersTheConsentScreenByKeys) {
  struct Case {
    std::vector<engine::Key> before;  // keys on the question before confirm
    int consent;
  } cases[] = {{{engine::Key::Escape}, 1},
               {{engine::Key::Right}, 2},
               {{engine::Key::Down, engine::Key::Up}, 1},
               {{engine::Key::Left, engine::Key::Down}, 2}};
  for (const Case& c : cases) {
    vmtest::Harness h;
    engine::settings::set_override("build_target", "gplay_tv");
    boot_edition(h, 1);
    ASSERT_EQ(globals::is_android_tv, 1);
    h.run(0.9);
    ASSERT_TRUE(h.active(kConsentScreen));
    for (engine::Key k : c.before) {
      h.key(k);
      h.run(0.35);
    }
    EXPECT_EQ(globals::demo_gdpr_consent, 0);
    h.key(engine::Key::Joy0);
    EXPECT_EQ(globals::demo_gdpr_consent, c.consent);
    EXPECT_EQ(saved_int(h, "demo_gdpr_consent"), c.consent);
    h.run(0.5);
    EXPECT_TRUE(h.active(c.consent == 1 ? "reply_box1" : "reply_box2"));
    h.key(engine::Key::Return);
    h.run(0.3);
    EXPECT_FALSE(h.exists(kConsentScreen));
    h.run(6.0);
    EXPECT_EQ(h.scene(), "start");
  }
}

}  // namespace
