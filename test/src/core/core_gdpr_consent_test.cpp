// The consent screen opened from the settings panel: stored and saved at once, reaching an
// already initialised SDK at once, the way back to the panel, and the sizes per size class.
#include <gtest/gtest.h>

#include <variant>

#include "engine/scene/scene.h"
#include "src/core/ads_sdk.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "src/core/gdpr_consent.h"
#include "src/core/globals.h"
#include "src/core/popup.h"
#include "src/scenes/game_object.h"
#include "src/scenes/kit.h"
#include "test/support/harness.h"

namespace {

using engine::RuntimePlatform;
using vellmira::gdpr_consent;
using vellmira::globals;

// An instantiated screen is looked up by its template's name with "(Clone)" appended.
constexpr const char* kScreen = "Template_gdpr(Clone)";

// Stands in for the settings panel on "Settings".
struct FakeSettings : engine::Behaviour {
  // Counts the calls, so a test can tell one return to the panel from none or from a repeated one.
  int returned = 0;
  void Return_ClickGdbr() { ++returned; }
};

// The handler is bound and the scene registered before that scene is loaded. Passing a scene name
// other than "start" gives the same objects and binding under another scene, so only the name
// differs.
struct ConsentProbe {
  // Boots the app, then replaces scene `scene` by a probe with "Game", "Canvas" and
  // "Settings" and enters it.
  explicit ConsentProbe(const char* scene = "start") {
    h.platform().set_runtime_platform(RuntimePlatform::Android);
    EXPECT_TRUE(h.boot({.scene = "companies"}));
    engine::ui::install_event_system();
    engine::register_scene(scene, [](engine::Object& root) {
      vellmira::scenes::build_game_object(root);
      vellmira::scenes::kit::canvas(root);
      root.add_child("Settings")->add<FakeSettings>();
    });
    vellmira::popup_actions::bind<FakeSettings>(gdpr_consent::kReturnToSettings,
                                                &FakeSettings::Return_ClickGdbr);
    engine::load_scene(scene);
    h.frames(2);
    globals::GL_DEMO = 1;
    globals::language = 1;
  }
  // Puts a new instance under "Canvas" without closing earlier ones. The result is null when the
  // template cannot be instantiated or lacks the component, so callers assert it first.
  gdpr_consent* open() {
    engine::Object* o = engine::instantiate(gdpr_consent::kTemplate, h.find("Canvas"));
    return o ? o->get<gdpr_consent>() : nullptr;
  }
  // Reads the saved values rather than the live ones, so an answer that was set but not saved is
  // noticed. A result of -1 means the key was never saved, which differs from a stored 0.
  int saved_consent() {
    auto it = h.prefs().saved().find("demo_gdpr_consent");
    return it == h.prefs().saved().end() ? -1 : std::get<int>(it->second);
  }
  FakeSettings& settings() { return *h.get<FakeSettings>("Settings"); }

  vmtest::Harness h;
};

// Follows a refusal through the whole chain: global, saved value, SDK consent, reply box, and
// finally the return to the panel.
TEST(AdsConsent, FromSettingsReachesTheSdkAtOnceAndReturnsToThePanel) {
  ConsentProbe t;
  globals::demo_gdpr_consent = 1;
  auto& sdk = vellmira::ads::sdk();
  // Without a delay the interstitial can be loaded within the two frames below, which the later
  // check that it stays loaded depends on.
  sdk.set_load_delay(0);
  sdk.update(engine::real_time());
  sdk.initialise(globals::appKey, true);  // initialised at start-up, personalised
  t.h.frames(2);
  ASSERT_TRUE(sdk.is_interstitial_loaded());

  ASSERT_TRUE(t.open());
  // Lets the slide-in finish, because the screen ignores presses until then.
  t.h.run(0.3);
  ASSERT_TRUE(t.h.click("button_box2"));
  EXPECT_EQ(globals::demo_gdpr_consent, 2);
  EXPECT_EQ(t.saved_consent(), 2);
  EXPECT_FALSE(sdk.consent());
  // The first initialisation was the explicit call above; the answer adds the second, now without
  // consent.
  EXPECT_EQ(sdk.initialise_count(), 2);
  EXPECT_TRUE(sdk.is_interstitial_loaded());  // the loaded one stays
  t.h.run(0.4);
  EXPECT_TRUE(t.h.active("reply_box2"));
  EXPECT_FALSE(t.h.active("reply_box1"));
  // Answering alone must not go back to the panel; that happens on leaving the reply box.
  EXPECT_EQ(t.settings().returned, 0);

  ASSERT_TRUE(t.h.click("button_leave2"));
  t.h.run(0.3);
  EXPECT_FALSE(t.h.exists(kScreen));
  EXPECT_EQ(t.settings().returned, 1);
  // Leaving only closes the screen, so the count stays where the answer put it.
  EXPECT_EQ(sdk.initialise_count(), 2);
}

// An answer given before any initialise() call is stored, but must not start the SDK by itself.
TEST(AdsConsent, BeforeTheSdkStartsNothingIsInitialised) {
  ConsentProbe t;
  ASSERT_TRUE(t.open());
  t.h.run(0.3);
  ASSERT_TRUE(t.h.click("button_box1"));
  EXPECT_EQ(t.saved_consent(), 1);
  EXPECT_FALSE(vellmira::ads::sdk().initialised());
}

// "Settings" and its bound handler exist here too, so a count of 0 shows that the scene decides,
// not a missing receiver.
TEST(AdsConsent, OtherSceneOnlyCloses) {
  ConsentProbe t("tests");
  ASSERT_TRUE(t.open());
  t.h.run(0.3);
  ASSERT_TRUE(t.h.click("button_box1"));
  t.h.run(0.4);
  ASSERT_TRUE(t.h.click("button_leave1"));
  t.h.run(0.3);
  EXPECT_FALSE(t.h.exists(kScreen));
  EXPECT_EQ(t.settings().returned, 0);
}

// Calls the handlers directly instead of clicking, so the busy check inside them is what gets
// tested.
TEST(AdsConsent, PressesWhileBusyAreIgnored) {
  ConsentProbe t;
  gdpr_consent* g = t.open();
  ASSERT_TRUE(g);
  g->Touch_Click_Agree();  // still sliding in
  EXPECT_EQ(globals::demo_gdpr_consent, 0);
  t.h.run(0.3);
  g->Touch_Click_Agree();
  g->Touch_Click_NotAgree();  // during the fade
  g->Touch_Click_Leave();
  // Still 1 and not 2: the refusal during the fade was dropped.
  EXPECT_EQ(globals::demo_gdpr_consent, 1);
  t.h.run(0.4);
  // The screen is still there, so the leave press was dropped as well, while the hidden question
  // shows that the first answer's fade ran through.
  EXPECT_TRUE(t.h.active(kScreen));
  EXPECT_FALSE(t.h.active("que_box"));
}

TEST(AdsConsent, SizesBySizeClass) {
  struct Case {
    int guisize;
    engine::Vec2 que, reply1, reply2;
    float font, but2_spacing, scale, button_font, button_h;
  };
  ConsentProbe t;
  globals::GL_GUISIZE = 0;
  // Opened at size class 0 to take the template's own values as the reference for the two classes
  // below.
  gdpr_consent* base = t.open();
  ASSERT_TRUE(base);
  const float template_spacing = base->que_but2->line_spacing();
  const engine::Vec2 template_que = base->que_box->rect().size_delta;
  const Case cases[] = {
      {1, {1180, 920}, {940, 450}, {940, 460}, 42, template_spacing, 0.6f, 62, 200},
      {2, {1380, 1015}, {1000, 540}, {1000, 540}, 50, -22, 0.7f, 56, 200},
  };
  // If the template already had this width, the class 1 check would pass without any resizing.
  EXPECT_NE(template_que.x, 1180);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guisize);
    // Must be set before open(), since the new instance takes its sizes from it.
    globals::GL_GUISIZE = c.guisize;
    gdpr_consent* g = t.open();
    ASSERT_TRUE(g);
    auto size = [](const engine::Handle<engine::Object>& o) { return o->rect().size_delta; };
    EXPECT_EQ(size(g->que_box).x, c.que.x);
    EXPECT_EQ(size(g->que_box).y, c.que.y);
    EXPECT_EQ(size(g->reply_box1).y, c.reply1.y);
    EXPECT_EQ(size(g->reply_box2).x, c.reply2.x);
    EXPECT_EQ(size(g->reply_box2).y, c.reply2.y);
    for (auto* l : {&g->que_title, &g->que_text, &g->reply_title1, &g->reply_text1,
                    &g->reply_title2, &g->reply_text2})
      EXPECT_EQ((*l)->font_size(), c.font);
    // The answers' labels are drawn at the buttons' scale, on buttons tall enough for two lines.
    for (auto* l : {&g->que_but1, &g->que_but2}) EXPECT_EQ((*l)->font_size(), c.button_font);
    // Scale applies on top of these sizes: in class 1 a height of 200 at 0.6 is drawn as 120 and
    // the 62 font as about 37; in class 2 they become 140 and about 39.
    for (auto* b : {&g->button_box1, &g->button_box2}) EXPECT_EQ(size(*b).y, c.button_h);
    // Class 1 keeps the template's spacing; class 2 replaces it with -22.
    EXPECT_EQ(g->que_but2->line_spacing(), c.but2_spacing);
    EXPECT_EQ(g->button_box1->rect().scale.x, c.scale);
    EXPECT_EQ(g->button_box2->rect().scale.y, c.scale);
    // Only x and y are scaled; z has to stay 1.
    EXPECT_EQ(g->button_box2->rect().scale.z, 1);
  }
}

}  // namespace
