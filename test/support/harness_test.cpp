// The harness itself: reset between runs, booting a test scene or the app, input and records.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/object/world.h"
#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "test/support/harness.h"

namespace {

// Counts its updates and plays the sound on Return. The counter is static because the scene's
// builder creates the component and the test holds no pointer to it; no reset of the harness
// touches it, so a test must zero it itself.
struct Counter : engine::Behaviour {
  static inline int updates = 0;
  engine::AudioSource* beep = nullptr;
  void start() override { beep = object()->get<engine::AudioSource>(); }
  void update() override {
    ++updates;
    if (engine::input().key_down(engine::Key::Return) && beep) beep->play();
  }
};

// Call this after building the Harness, whose constructor resets the engine's statics, and before
// boot(), which looks the scene up by name.
void register_probe_scene() {
  engine::register_scene("probe", [](engine::Object& root) {
    auto* o = root.add_child("Probe");
    o->add<engine::AudioSource>()->clip = {"click"};
    o->add<Counter>();
    // The tags are there to show that text() and the dump return the shown text without them.
    o->add_child("Label")->add<engine::Text>("Hello <b>there</b>");
    o->add_child("Hidden")->set_active(false);
  });
}

TEST(CoreHarness, BootsATestSceneRunsFramesAndRecordsSounds) {
  vmtest::Harness h;
  register_probe_scene();
  ASSERT_TRUE(h.boot({.scene = "probe", .app = false}));
  EXPECT_EQ(h.scene(), "probe");
  // Zeroed after boot(), so that only the updates of the following second count: 1.0 s at 1/60 s a
  // frame is 60.
  Counter::updates = 0;
  h.run(1.0);
  EXPECT_EQ(Counter::updates, 60);
  EXPECT_EQ(engine::frame_count(), 60);
  // The helper steps the frame in which key_down() holds, so the sound is already recorded when
  // the call returns.
  h.key("return");
  EXPECT_TRUE(h.played("click"));
  EXPECT_EQ(h.sounds().back().source, "Probe");
  // The label sits on the child, so this also covers the search below the named object.
  EXPECT_EQ(h.text("Probe"), "Hello there");
  EXPECT_TRUE(h.shows("there"));
  EXPECT_EQ(h.find("Hidden"), nullptr);
  EXPECT_NE(h.find_any("Hidden"), nullptr);
  // Hidden and missing are told apart: asking whether a misspelt name is active fails.
  EXPECT_TRUE(h.active("Label"));
  EXPECT_FALSE(h.active("Hidden"));
  // The macro catches the failure that active() adds and passes only if there is exactly one,
  // non-fatal and containing this text.
  EXPECT_NONFATAL_FAILURE(h.active("Hiden"), "no object named \"Hiden\"");
  EXPECT_TRUE(h.exists("Hidden"));
  EXPECT_FALSE(h.exists("Hiden"));
  EXPECT_FALSE(h.click("Nothing"));
  auto d = h.dump();
  EXPECT_EQ(d["scene"], "probe");
  ASSERT_EQ(d["texts"].size(), 1u);
  EXPECT_EQ(d["texts"][0]["text"], "Hello there");
}

TEST(CoreHarness, NextHarnessStartsClean) {
  {
    // The inner block ends the first Harness before the second is built, as only one may live at a
    // time.
    vmtest::Harness h;
    register_probe_scene();
    h.boot({.scene = "probe", .app = false});
    h.prefs().set_int("k", 3);
    h.platform().set_runtime_platform(engine::RuntimePlatform::Android);
    h.run(0.5);
    h.key(engine::Key::Return);
  }
  vmtest::Harness h;
  EXPECT_EQ(engine::frame_count(), 0);
  EXPECT_EQ(engine::time_now(), 0.f);
  EXPECT_TRUE(h.sounds().empty());
  EXPECT_FALSE(h.prefs().has_key("k"));
  EXPECT_EQ(h.platform().runtime_platform(), engine::RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(engine::active_scene(), "");
  EXPECT_EQ(engine::scene_root().child_count(), 0u);
}

TEST(CoreHarness, PointerHelpersReachHandlersThroughTheEventSystem) {
  vmtest::Harness h;
  // Static, so the capture-less handlers can name it and it outlives the scene. It is cleared
  // first because it keeps its contents if the test is repeated in one process.
  static std::vector<std::string> events;
  events.clear();
  engine::register_scene("buttons", [](engine::Object& root) {
    auto* b = root.add_child("Button_Ok");
    b->rect().set_size(300, 120);
    b->add<engine::Image>();
    auto* ph = b->add<engine::PointerHandlers>();
    ph->enter = [] { events.push_back("enter"); };
    ph->down = [] { events.push_back("down"); };
    ph->click = [] { events.push_back("click"); };
  });
  ASSERT_TRUE(h.boot({.scene = "buttons", .app = false}));
  EXPECT_TRUE(h.click("Button_Ok"));
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "down", "click"}));
  events.clear();
  h.move({1, 1});  // away, then a touch on it
  EXPECT_TRUE(h.touch("Button_Ok"));
  EXPECT_NE(std::find(events.begin(), events.end(), "click"), events.end());
  EXPECT_TRUE(h.run_until([] { return engine::frame_count() >= 20; }, 1));
  // The frames add up to the count below: click 3, move 1 and touch 2 make 6, the wait above goes
  // on to 20, and 0.5 s here adds 30, giving 50.
  EXPECT_FALSE(h.run_until([] { return false; }, 0.5));
  EXPECT_EQ(engine::frame_count(), 50);
}

TEST(CoreHarness, BootsTheApp) {
  vmtest::Harness h;
  ASSERT_TRUE(h.boot());
  h.run(0.5);
  // Only asks for some scene, since the app is free to move on from its first one during the run.
  EXPECT_FALSE(h.scene().empty());
}

}  // namespace
