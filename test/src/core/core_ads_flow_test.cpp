// The interstitial schedule in the whole flow of scene "tests": a finished single-player
// reading opens the pre-ad box over the reading card, watch shows the placeholder
// advertisement, and closing it gives the reading card its input back.
#include "engine/scene/scene.h"
#include "src/core/ads_sdk.h"
#include "engine/services/remote_settings.h"
#include "engine/time/time.h"
#include "src/core/ads.h"
#include "src/core/input_codes.h"
#include "src/readings/outcome.h"
#include "src/scenes/ads_templates.h"
#include "src/scenes/game_object.h"
#include "src/scenes/tests_scene.h"
#include "test/support/tests_scenario.h"

using namespace tests_scenario;
using vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
namespace nav = vellmira::nav;

namespace {

constexpr const char* kBox = "Template_PrepareAds(Clone)";
constexpr const char* kPlaceholder = "Template_Interstitial(Clone)";

// Scene "tests" as built, with the schedule object added when the builder has none.
void build_tests_with_schedule(engine::Object& root) {
  vellmira::scenes::build_tests_scene(root);
  if (root.find_in_subtree("demo")) return;
  engine::Object* canvas = root.find_in_subtree("Canvas");
  vellmira::demo* d = vellmira::scenes::build_demo(root, canvas);
  if (engine::Object* card = root.find_in_subtree("outcome"))
    if (auto* o = card->get<vellmira::outcome>()) o->Cdemo = d;
}

// Boots the ad-supported edition on Android with an interstitial loaded and frequency n, in
// scene "tests" on the fingers page.
void boot_ads_tests(Scene& s, int n) {
  s.h.platform().set_runtime_platform(engine::RuntimePlatform::Android);
  engine::remote::service().set_value(vellmira::kFrequencyKeyAndroid, n);
  engine::register_scene("ads_blank",
                         [](engine::Object& root) { vellmira::scenes::build_game_object(root); });
  s.boot(input_mode::kJoystick, 1, /*boot_now=*/false);
  ASSERT_TRUE(s.h.boot({.scene = "ads_blank"}));
  engine::register_scene("tests", build_tests_with_schedule);
  globals::GL_DEMO = 1;
  globals::demo_gdpr_consent = 1;
  auto& sdk = vellmira::ads::sdk();
  sdk.set_load_delay(0);
  sdk.update(engine::real_time());
  vellmira::ads_initialize();
  engine::load_scene("tests");
  s.h.run(2.3);
  ASSERT_TRUE(sdk.is_interstitial_loaded());
}

// Takes the test of button k on the fingers page (5: test 11, Apollo) to its reading card.
void take_test(Scene& s, Way w, int k) {
  const int test = 6 + k;
  s.start_test(w, k);
  ASSERT_EQ(globals::test_selected, test);
  const int n = cards::questions_of(test);
  for (int q = 1; q <= n; ++q) {
    const cards::Card& c = cards::card_table()[cards::card_of(test, q)];
    s.answer(w, c.multiple ? (c.none == 1 ? 2 : 1) : 1);
    s.next(w);
  }
  s.h.run(1.5);
}

TEST(AdsFlow, FinishedReadingOffersTheAdAndWatchReturnsToTheCard) {
  Scene s;
  boot_ads_tests(s, 1);
  take_test(s, Way::keys, 5);
  ASSERT_TRUE(s.h.active("outcome"));
  ASSERT_TRUE(s.h.active(kBox));
  EXPECT_EQ(globals::dialogue_open, focus::kOverlay);

  // The card underneath takes no keys while the box is up.
  const int highlight = globals::joystickno;
  s.press(nav::kLeft);
  EXPECT_EQ(globals::joystickno, highlight);

  ASSERT_TRUE(s.h.click("button_watch"));
  s.h.run(0.3);
  EXPECT_FALSE(s.h.exists(kBox));
  ASSERT_TRUE(s.h.active(kPlaceholder));
  EXPECT_TRUE(vellmira::ads::sdk().showing());

  ASSERT_TRUE(s.h.click("interstitial_close"));
  s.h.frames(2);
  EXPECT_FALSE(s.h.exists(kPlaceholder));
  EXPECT_EQ(globals::dialogue_open, focus::kNone);
  ASSERT_TRUE(s.h.active("outcome"));
  // Back on the card, which reads its keys again.
  globals::GL_INPUT = input_mode::kJoystick;
  s.press(nav::kLeft);
  EXPECT_NE(globals::joystickno, highlight);
}

TEST(AdsFlow, EveryNthReadingOnly) {
  Scene s;
  boot_ads_tests(s, 2);
  take_test(s, Way::keys, 5);
  EXPECT_TRUE(s.h.active(kBox));  // the first reading after entering "tests"
  engine::destroy(s.h.find(kBox));
  globals::dialogue_open = focus::kNone;
  s.h.frames(1);
  // More tests, and the next test of the page: the second reading offers nothing.
  ASSERT_TRUE(s.h.touch("outcome_again"));
  s.h.run(2.5);
  take_test(s, Way::touch, 6);
  ASSERT_TRUE(s.h.active("outcome"));
  EXPECT_TRUE(vellmira::ads::sdk().is_interstitial_loaded());
  EXPECT_FALSE(s.h.exists(kBox));
}

}  // namespace
