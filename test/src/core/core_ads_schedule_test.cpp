// The interstitial schedule, its frequency from the remote settings, the pre-ad box and the
// interstitial placeholder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/net/reachability.h"
#include "engine/scene/scene.h"
#include "src/core/ads_sdk.h"
#include "engine/services/remote_settings.h"
#include "engine/settings/settings.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "src/core/ads.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/prepare_ads.h"
#include "src/scenes/ads_templates.h"
#include "src/scenes/game_object.h"
#include "src/scenes/kit.h"
#include "test/support/harness.h"

namespace {

using engine::RuntimePlatform;
using vellmira::demo;
using vellmira::globals;
namespace focus = vellmira::focus;
using vellmira::prepare_ads;

// The instances are looked up by the template's name plus "(Clone)", the name the engine gives an
// instantiated copy. The template itself would not answer to these names.
constexpr const char* kBox = "Template_PrepareAds(Clone)";
constexpr const char* kPlaceholder = "Template_Interstitial(Clone)";

// A scene with "Game", a canvas and the schedule object, as "tests" carries them.
struct AdsProbe {
  // Registering only stores the builders, and each load runs its builder anew. "ads_other" has
  // "Game" and a canvas but no schedule object, so loading it shows what remains once the schedule
  // is gone.
  AdsProbe() {
    engine::register_scene("ads_probe", [](engine::Object& root) {
      vellmira::scenes::build_game_object(root);
      engine::Object* canvas = vellmira::scenes::kit::canvas(root);
      vellmira::scenes::build_demo(root, canvas);
    });
    engine::register_scene("ads_other", [](engine::Object& root) {
      vellmira::scenes::build_game_object(root);
      vellmira::scenes::kit::canvas(root);
    });
  }
  // Boots the probe scene in the ad-supported edition on `p`; `loaded`: an interstitial is
  // loaded (the SDK initialised with consent on a store platform).
  void boot(RuntimePlatform p = RuntimePlatform::Android, bool loaded = true, int edition = 1) {
    // Platform and edition have to be set before the scene is booted, because the frequency has
    // been chosen from them by the time this function returns. Remote values and reachability
    // overrides must be in place before the call for the same reason.
    h.platform().set_runtime_platform(p);
    globals::GL_DEMO = edition;
    globals::language = 1;
    ASSERT_TRUE(h.boot({.scene = "ads_probe"}));
    engine::ui::install_event_system();
    if (loaded) {
      // With no load delay the interstitial is ready within the frames run at the end. With the
      // usual delay of about a second the first schedule step would find nothing loaded.
      vellmira::ads::sdk().set_load_delay(0);
      // The stand-in keeps its clock across resets; bring it to this run's real time.
      vellmira::ads::sdk().update(engine::real_time());
      vellmira::ads::sdk().initialise(globals::appKey, true);
    }
    h.frames(2);
  }
  // The object is looked up on each call, so after a reload this is the new scene's schedule. It
  // may be called only while the scene has a "demo" object, since the result is dereferenced at
  // once.
  demo& schedule() { return *h.get<demo>("demo"); }
  // Destroying the box without pressing watch shows no advertisement, so the loaded interstitial
  // is not used up and the next step can offer again. With no box open this just runs a frame.
  void close_box() {
    if (engine::Object* b = h.find(kBox)) engine::destroy(b);
    h.frames(1);
  }
  // Runs `readings` schedule steps, closing any box it opens; returns the steps that offered.
  std::vector<int> offers(int readings) {
    // The numbers are counted from 1 within this call, while the schedule's own counter carries on
    // between calls. Two calls in a row therefore do not both start with a due step.
    std::vector<int> out;
    for (int i = 1; i <= readings; ++i) {
      if (schedule().Show_Interstitial_Ads()) out.push_back(i);
      close_box();
    }
    return out;
  }

  vmtest::Harness h;
};

// The first step is due at once, and then every Nth after it: with N 3, step 1 offers, 2 and 3 do
// not, 4 offers, and so on to 7. Zero, a negative number and a missing key all act like 1. Without
// a loaded interstitial nothing is offered, whatever N is.
TEST(AdsSchedule, OffersEveryNthReadingWhenLoaded) {
  struct Case {
    const char* name;
    int remote;  // -1: key missing
    bool loaded;
    std::vector<int> expected;
  } cases[] = {
      {"N 3", 3, true, {1, 4, 7}},
      {"N 1", 1, true, {1, 2, 3, 4, 5, 6, 7}},
      {"N 0", 0, true, {1, 2, 3, 4, 5, 6, 7}},
      {"negative N", -5, true, {1, 2, 3, 4, 5, 6, 7}},
      {"missing key reads 0", -1, true, {1, 2, 3, 4, 5, 6, 7}},
      {"N 3, nothing loaded", 3, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AdsProbe t;
    engine::remote::service().set_file("/nonexistent/remote_settings.json");  // no values
    if (c.remote != -1)
      engine::remote::service().set_value(vellmira::kFrequencyKeyAndroid, c.remote);
    t.boot(RuntimePlatform::Android, c.loaded);
    // The global keeps the remote number as it came, -5 included. Turning 0 and negative numbers
    // into "every reading" is therefore left to the schedule step and is not done when the value
    // is read.
    EXPECT_EQ(globals::demo_adshown_every_thisno_tests, c.remote == -1 ? 0 : c.remote);
    EXPECT_EQ(t.offers(7), c.expected);
  }
}

TEST(AdsSchedule, CounterRestartsWithTheScene) {
  AdsProbe t;
  engine::remote::service().set_value(vellmira::kFrequencyKeyAndroid, 3);
  t.boot();
  // Of the three steps in a round two are used here, so the old counter stands in the middle of a
  // round when the scene is loaded again.
  EXPECT_EQ(t.offers(2), std::vector<int>{1});
  engine::load_scene("ads_probe");
  t.h.frames(2);
  // A counter that survived the reload would take these as steps 3 to 6 and offer at the second of
  // them, giving {2}. Starting afresh gives 1 and 4.
  EXPECT_EQ(t.offers(4), (std::vector<int>{1, 4}));
  // Show_Ad_Now makes the next step due.
  t.offers(1);
  // Step 4 offered and one more has passed since, so with N 3 the next step would not be due by
  // counting. Only this call can make it offer.
  t.schedule().Show_Ad_Now();
  EXPECT_EQ(t.offers(1), std::vector<int>{1});
}

TEST(AdsSchedule, PlatformBranches) {
  struct Case {
    RuntimePlatform platform;
    int expected_n;  // 1: the class default kept
    bool opens_without_load;
  } cases[] = {
      {RuntimePlatform::Android, 4, false},     {RuntimePlatform::WindowsEditor, 4, true},
      {RuntimePlatform::OSXEditor, 4, true},    {RuntimePlatform::IPhonePlayer, 6, false},
      {RuntimePlatform::LinuxPlayer, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::to_string(c.platform));
    AdsProbe t;
    // The two keys hold different numbers, so reading the wrong one shows up. The editors share
    // the Android key, and a platform with no key of its own keeps 1.
    engine::remote::service().set_value(vellmira::kFrequencyKeyAndroid, 4);
    engine::remote::service().set_value(vellmira::kFrequencyKeyIos, 6);
    t.boot(c.platform, /*loaded=*/false);
    EXPECT_EQ(globals::demo_adshown_every_thisno_tests, c.expected_n);
    // The first step after a boot is due whatever N is, so the result depends on the platform
    // alone: the editors open the box with nothing loaded, the others do not.
    EXPECT_EQ(t.schedule().Show_Interstitial_Ads(), c.opens_without_load);
    EXPECT_EQ(t.h.exists(kBox), c.opens_without_load);
  }
}

TEST(AdsSchedule, EditionWithoutAdvertisingNeverOffersNorReadsRemote) {
  AdsProbe t;
  engine::remote::service().set_value(vellmira::kFrequencyKeyAndroid, 5);
  // An interstitial is loaded here, so neither an empty SDK nor the count can explain the missing
  // offers. The edition alone decides.
  t.boot(RuntimePlatform::Android, true, /*edition=*/0);
  EXPECT_EQ(globals::demo_adshown_every_thisno_tests, 1);
  EXPECT_EQ(t.offers(3), std::vector<int>{});
  // A fetch after the start must leave the frequency alone too, so 5 may not arrive late through
  // an update handler.
  engine::remote::service().fetch();
  t.h.frames(1);
  EXPECT_EQ(globals::demo_adshown_every_thisno_tests, 1);
}

TEST(AdsSchedule, RemoteUpdateReadAgainWhileTheScheduleLivesOnly) {
  AdsProbe t;
  const auto file = std::filesystem::temp_directory_path() / "ads_remote_update.json";
  auto write = [&](int n) {
    std::ofstream(file) << "{\"android_adshown_every_thisno_tests\": " << n << "}";
  };
  write(2);
  // The file is named before the boot so that the schedule starts with 2. Later changes to the
  // file count only after a fetch, and the frame after it gives the update time to arrive.
  engine::remote::service().set_file(file);
  t.boot();
  EXPECT_EQ(globals::demo_adshown_every_thisno_tests, 2);
  write(5);
  engine::remote::service().fetch();
  t.h.frames(1);
  EXPECT_EQ(globals::demo_adshown_every_thisno_tests, 5);

  // The schedule goes with its scene and takes its handler with it.
  engine::load_scene("ads_other");
  t.h.frames(2);
  // 9 is neither the old value 5 nor the 7 written next, so a handler that outlived its schedule
  // would be noticed by overwriting it.
  globals::demo_adshown_every_thisno_tests = 9;
  write(7);
  engine::remote::service().fetch();
  t.h.frames(1);
  EXPECT_EQ(globals::demo_adshown_every_thisno_tests, 9);
  std::filesystem::remove(file);
}

// ---------------------------------------------------------------- pre-ad box

TEST(AdsSchedule, BoxSizesBySizeClassAndLanguage) {
  AdsProbe t;
  // The last two rows share size class 2 and differ in language: font 50 and scale 0.8 stay, while
  // the box falls back to 650 by 673. Font and scale thus follow the size class, and an unknown
  // language affects the box size only.
  struct Case {
    int guisize, language;
    engine::Vec2 ready, notready;
    float font, scale;  // 0: the template's
  } cases[] = {
      {1, 4, {790, 785}, {790, 740}, 42, 0.7f},  // French, medium
      {0, 3, {650, 700}, {650, 700}, 0, 0},      // German, large
      {2, 8, {925, 890}, {925, 830}, 50, 0.8f},  // Russian, small
      {2, 9, {650, 673}, {650, 673}, 50, 0.8f},  // language outside 1..8: template sizes
  };
  t.boot();
  float template_fonts[4] = {}, template_scale = 0;
  {
    // Size class 0 leaves the template's fonts and button scale as they are, so they are measured
    // on such a box and serve as the expected values wherever a row holds 0.
    globals::GL_GUISIZE = 0;
    engine::Object* box = engine::instantiate(prepare_ads::kTemplate, t.h.find("Canvas"));
    ASSERT_TRUE(box);
    auto* p = box->get<prepare_ads>();
    int i = 0;
    // The labels come in the same order here as in the loop over the cases, because the saved
    // sizes are matched by position only.
    for (auto* l : {&p->ready_title, &p->ready_text, &p->notready_title, &p->notready_text})
      template_fonts[i++] = (*l)->font_size();
    template_scale = box->get<prepare_ads>()->button_watch->rect().scale.x;
    engine::destroy(box);
    t.h.frames(1);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.guisize << "/" << c.language);
    // Both globals must be set before the box is created. The checks follow with no frame in
    // between, so the sizes have to be applied while it is being instantiated.
    globals::GL_GUISIZE = c.guisize;
    globals::language = c.language;
    engine::Object* box = engine::instantiate(prepare_ads::kTemplate, t.h.find("Canvas"));
    ASSERT_TRUE(box);
    auto* p = box->get<prepare_ads>();
    EXPECT_EQ(p->ready_box->rect().size_delta.x, c.ready.x);
    EXPECT_EQ(p->ready_box->rect().size_delta.y, c.ready.y);
    EXPECT_EQ(p->notready_box->rect().size_delta.x, c.notready.x);
    EXPECT_EQ(p->notready_box->rect().size_delta.y, c.notready.y);
    int i = 0;
    for (auto* l : {&p->ready_title, &p->ready_text, &p->notready_title, &p->notready_text}) {
      const float template_font = template_fonts[i++];
      EXPECT_EQ((*l)->font_size(), c.font ? c.font : template_font);
    }
    const float scale = c.scale ? c.scale : template_scale;
    EXPECT_EQ(p->button_watch->rect().scale.x, scale);
    EXPECT_EQ(p->button_reload->rect().scale.y, scale);
    EXPECT_EQ(p->button_reload->rect().scale.z, 1);
    engine::destroy(box);
    t.h.frames(1);
  }
}

TEST(AdsSchedule, WatchShowsThePlaceholderAndGivesFocusBack) {
  AdsProbe t;
  t.boot();
  globals::dialogue_open = focus::kNone;  // over the reading card
  ASSERT_TRUE(t.schedule().Show_Interstitial_Ads());
  EXPECT_EQ(globals::dialogue_open, focus::kOverlay);
  t.h.run(0.05);
  t.h.click("button_watch");  // sliding in: ignored
  t.h.run(0.3);
  EXPECT_TRUE(t.h.active("ready_box"));
  EXPECT_FALSE(t.h.active("notready_box"));
  EXPECT_TRUE(t.h.shows("watch an ad"));
  // The click at 0.05 s fell into the slide. Had it counted, an advertisement would have been
  // shown by now.
  EXPECT_EQ(vellmira::ads::sdk().shown_count(), 0);

  ASSERT_TRUE(t.h.click("button_watch"));
  t.h.run(0.2);
  EXPECT_FALSE(t.h.exists(kBox));
  EXPECT_EQ(vellmira::ads::sdk().shown_count(), 1);
  EXPECT_TRUE(vellmira::ads::sdk().showing());
  ASSERT_TRUE(t.h.active(kPlaceholder));
  EXPECT_EQ(globals::dialogue_open, focus::kOverlay);  // the placeholder holds the keys

  ASSERT_TRUE(t.h.click("interstitial_close"));
  // The SDK reports the close on a later service pump, not inside the click, so frames must pass
  // before the placeholder is gone and the focus is back.
  t.h.frames(2);
  EXPECT_FALSE(vellmira::ads::sdk().showing());
  EXPECT_FALSE(t.h.exists(kPlaceholder));
  EXPECT_EQ(globals::dialogue_open, focus::kNone);
}

TEST(AdsSchedule, BackKeyClosesThePlaceholderAndSceneChangeKeepsIt) {
  AdsProbe t;
  t.boot();
  // A focus other than none is set so that the last check can tell a cleared focus from a restored
  // one. Restoring would bring back 7.
  globals::dialogue_open = 7;
  vellmira::ads_show();
  t.h.frames(1);
  ASSERT_TRUE(t.h.active(kPlaceholder));
  engine::load_scene("ads_other");
  t.h.frames(2);
  EXPECT_TRUE(t.h.active(kPlaceholder));  // still over the new scene
  t.h.key(engine::Key::Escape);
  t.h.frames(1);
  EXPECT_FALSE(vellmira::ads::sdk().showing());
  EXPECT_FALSE(t.h.exists(kPlaceholder));
  EXPECT_EQ(globals::dialogue_open, focus::kNone);  // the old scene's focus does not carry over
}

TEST(AdsSchedule, NoInternetShowsNotReadyUntilReloadFindsAccess) {
  AdsProbe t;
  engine::settings::set_override("reachability", "none");
  t.boot();
  ASSERT_TRUE(t.schedule().Show_Interstitial_Ads());
  t.h.run(0.1);
  EXPECT_TRUE(t.h.active("notready_box"));
  // The wrong sound belongs to the end of the slide: none at 0.1 s, one by 0.4 s. The count then
  // tells how often the not-ready box has arrived.
  EXPECT_EQ(t.h.play_count("wrong"), 0);
  t.h.click("button_reload");  // still sliding in: ignored
  t.h.run(0.3);
  EXPECT_EQ(t.h.play_count("wrong"), 1);
  EXPECT_TRUE(t.h.active("notready_box"));

  // Reload without access: the not-ready box again; focus stays 5000.
  ASSERT_TRUE(t.h.click("button_reload"));
  t.h.run(0.5);
  EXPECT_TRUE(t.h.active("notready_box"));
  EXPECT_EQ(t.h.play_count("wrong"), 2);
  EXPECT_EQ(globals::dialogue_open, focus::kOverlay);

  // The status changes while the box is open, and nothing happens until reload asks for it again.
  engine::net::Reachability::instance()->set_status(engine::net::ReachabilityStatus::Verified);
  ASSERT_TRUE(t.h.click("button_reload"));
  t.h.run(0.5);
  EXPECT_FALSE(t.h.active("notready_box"));
  EXPECT_TRUE(t.h.active("ready_box"));
  EXPECT_EQ(t.h.play_count("wrong"), 2);
  // The box ignores the back key.
  t.h.key(engine::Key::Escape);
  t.h.run(0.2);
  EXPECT_TRUE(t.h.active(kBox));
}

TEST(AdsSchedule, NoCheckerShowsReadyBox) {
  AdsProbe t;
  // With no checker at all, access is taken as given. A checker that reports no access leads to
  // the not-ready box instead.
  engine::settings::set_override("reachability", "absent");
  t.boot();
  ASSERT_TRUE(t.schedule().Show_Interstitial_Ads());
  t.h.run(0.3);
  EXPECT_TRUE(t.h.active("ready_box"));
}

TEST(AdsSchedule, BoxGoneWithItsSceneGivesFocusBack) {
  AdsProbe t;
  t.boot();
  globals::dialogue_open = focus::kNone;
  ASSERT_TRUE(t.schedule().Show_Interstitial_Ads());
  // No button is pressed, so the box has to hand the focus back as it is destroyed. Otherwise the
  // next scene would start with its input held by an overlay that no longer exists.
  engine::load_scene("ads_other");
  t.h.frames(2);
  EXPECT_EQ(globals::dialogue_open, focus::kNone);
}

// A TV build has no pointer: confirm presses the shown box's button; back stays ignored.
TEST(AdsSchedule, TvBuildPressesTheBoxButtonByKeys) {
  AdsProbe t;
  engine::settings::set_override("reachability", "none");
  t.boot();
  // The flag is set after the boot but before the box opens, which is early enough for the box to
  // take keys.
  globals::is_android_tv = 1;
  globals::dialogue_open = focus::kNone;
  ASSERT_TRUE(t.schedule().Show_Interstitial_Ads());
  t.h.key(engine::Key::Return);  // still sliding in: ignored
  t.h.run(0.4);
  EXPECT_TRUE(t.h.active("notready_box"));
  EXPECT_EQ(t.h.play_count("wrong"), 1);
  // Each key gets 0.4 s, enough for a reload to bring the box back with its sound. A count still
  // at 1 shows that none of them pressed the button.
  for (engine::Key k : {engine::Key::Escape, engine::Key::Left, engine::Key::Up}) {
    t.h.key(k);
    t.h.run(0.4);
  }
  EXPECT_TRUE(t.h.active("notready_box"));
  EXPECT_EQ(t.h.play_count("wrong"), 1);
  t.h.key(engine::Key::Joy0);  // reload, still without access
  t.h.run(0.5);
  EXPECT_EQ(t.h.play_count("wrong"), 2);
  EXPECT_EQ(globals::dialogue_open, focus::kOverlay);

  engine::net::Reachability::instance()->set_status(engine::net::ReachabilityStatus::Verified);
  t.h.key(engine::Key::Return);
  t.h.run(0.5);
  ASSERT_TRUE(t.h.active("ready_box"));
  // The same key that reloaded now watches, because confirm acts on whichever box is shown.
  t.h.key(engine::Key::Return);  // watch
  t.h.run(0.3);
  EXPECT_FALSE(t.h.exists(kBox));
  EXPECT_EQ(vellmira::ads::sdk().shown_count(), 1);
  EXPECT_TRUE(t.h.active(kPlaceholder));
}

}  // namespace
