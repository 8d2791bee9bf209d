// Screen wipe, single-instance base, music, sound relays, the fade image and the busy holds.
#include <gtest/gtest.h>

#include <functional>

#include "engine/scene/scene.h"
#include "engine/transition/wipe.h"
#include "src/core/globals.h"
#include "src/core/hooks.h"
#include "src/core/music.h"
#include "src/core/screen_util.h"
#include "src/core/single_instance.h"
#include "src/core/transitions.h"
#include "src/scenes/game_object.h"
#include "src/scenes/kit.h"
#include "src/scenes/wipe_object.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;
namespace kit = vellmira::scenes::kit;

struct Marker : engine::Behaviour {};

void register_wipe_scenes() {
  for (const char* name : {"wipe_a", "wipe_b"})
    engine::register_scene(name, [name](engine::Object& root) {
      vellmira::scenes::build_game_object(root);
      root.add_child(std::string("screen_of_") + name)->add<Marker>();
      vellmira::scenes::build_wipe(root, /*open_in=*/true);
    });
}

TEST(CoreWipe, LeavingLoadsTheNamedSceneAfterTheWipeOutAndKeepsTheStateRecord) {
  vmtest::Harness h;
  register_wipe_scenes();
  ASSERT_TRUE(h.boot({.scene = "wipe_a", .app = false}));
  auto* t = h.get<vellmira::transitions>("Transitions");
  ASSERT_NE(t, nullptr);
  auto* wipe = t->WipeScreen.get();
  ASSERT_NE(wipe, nullptr);
  h.frames(1);
  EXPECT_EQ(wipe->phase(), engine::ScreenWipe::Phase::In);  // opened by itself
  h.run(1.0);

  engine::Handle<Marker> old_screen = h.get<Marker>("screen_of_wipe_a");
  globals::test_selected = 7;
  globals::players = 3;
  t->GotoPistaTransitionOut("wipe_b");
  EXPECT_EQ(t->pistaname, "wipe_b");
  EXPECT_EQ(wipe->phase(), engine::ScreenWipe::Phase::Out);
  const int frames = static_cast<int>(wipe->duration() * 60);
  h.frames(frames - 2);
  EXPECT_EQ(h.scene(), "wipe_a");
  for (int i = 0; i < 4 && h.scene() != "wipe_b"; ++i) h.frames(1);
  ASSERT_EQ(h.scene(), "wipe_b");
  // The new scene's first frame, drawn before its start() has run, is under its wipe, which
  // then opens.
  auto* in = h.get<vellmira::transitions>("Transitions")->WipeScreen.get();
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->progress(), 1.f);
  EXPECT_EQ(in->phase(), engine::ScreenWipe::Phase::PreparedIn);
  h.frames(4);
  EXPECT_EQ(in->phase(), engine::ScreenWipe::Phase::In);
  EXPECT_LT(in->progress(), 1.f);
  EXPECT_FALSE(old_screen);
  EXPECT_TRUE(h.get<Marker>("screen_of_wipe_b"));
  EXPECT_EQ(globals::test_selected, 7);
  EXPECT_EQ(globals::players, 3);
}

TEST(CoreWipe, SameSceneWipeCoversAndLoadsNothing) {
  vmtest::Harness h;
  register_wipe_scenes();
  ASSERT_TRUE(h.boot({.scene = "wipe_a", .app = false}));
  h.run(1.0);
  auto* t = h.get<vellmira::transitions>("Transitions");
  t->pistaname = "wipe_b";  // an earlier name is not used
  t->SamePistaTransitionOut();
  EXPECT_TRUE(t->doesnotchangescene);
  h.run(2.0);
  EXPECT_EQ(h.scene(), "wipe_a");
  EXPECT_FLOAT_EQ(t->WipeScreen->progress(), 1.f);  // stays covered
}

TEST(CoreSingleInstance, SecondInstanceRemovesItselfAndInstanceCreatesOne) {
  vmtest::Harness h;
  engine::register_scene("si", [](engine::Object&) {});
  ASSERT_TRUE(h.boot({.scene = "si", .app = false}));
  using vellmira::ScreenKeyboard;
  auto* made = ScreenKeyboard::Instance();  // none present: a new object named after the class
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->object()->name(), "ScreenKeyboard");
  EXPECT_EQ(ScreenKeyboard::Instance(), made);

  engine::Object* other = engine::scene_root().add_child("Other");
  auto* second = other->add<ScreenKeyboard>();
  EXPECT_TRUE(second->removed());
  EXPECT_EQ(ScreenKeyboard::Instance(), made);
  EXPECT_TRUE(engine::find("Other"));  // the object stays

  engine::destroy(made->object());
  h.frames(1);
  auto* fresh = ScreenKeyboard::Instance();  // a destroyed instance counts as none
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->object(), nullptr);
  EXPECT_FALSE(fresh->removed());
}

void register_sound_scene() {
  engine::register_scene("snd", [](engine::Object& root) {
    auto* m = root.add_child("Music");
    m->add<vellmira::music>()->ThisMusic = kit::sound(*m, "ThisMusic", "music_start", true);
    auto* a = root.add_child("Anim");
    auto* rel = a->add<vellmira::menu_animation>();
    rel->sound_select = kit::sound(*a, "s1", "select");
    rel->sound_ok = kit::sound(*a, "s2", "ok");
    rel->sound_wrong = kit::sound(*a, "s3", "wrong");
    rel->sound_slide = kit::sound(*a, "s4", "slide");
    for (auto mode : {vellmira::hideeverything::enumhideChoices::Hide,
                      vellmira::hideeverything::enumhideChoices::Show}) {
      auto* f = kit::stretched(
          root, mode == vellmira::hideeverything::enumhideChoices::Hide ? "FadeHide" : "FadeShow");
      auto* he = f->add<vellmira::hideeverything>();
      he->theimage = kit::image(*f, kit::kGold);
      he->hideChoices = mode;
      he->time = 0.5f;
      he->empty_color = kit::kClear;
      he->full_color = kit::kNight;
    }
  });
}

// Each of the app's scenes starts its own music when it loads.
TEST(CoreSounds, EveryScenePlaysItsMusic) {
  const std::pair<const char*, const char*> cases[] = {
      {"companies", "music_companies"}, {"start", "music_start"}, {"tests", "music_tests"}};
  for (auto [scene, clip] : cases) {
    vmtest::Harness h;
    ASSERT_TRUE(h.boot({.scene = scene}));
    h.frames(2);
    EXPECT_EQ(h.play_count(clip), 1) << scene;
  }
}

TEST(CoreSounds, MusicAndRelaysFollowTheMuteSettings) {
  for (int mute : {0, 1}) {
    vmtest::Harness h;
    register_sound_scene();
    globals::music_mute = mute;
    globals::sound_mute = mute;
    ASSERT_TRUE(h.boot({.scene = "snd", .app = false}));
    EXPECT_EQ(h.played("music_start"), mute == 0) << mute;
    globals::music_mute = 1 - mute;  // not looked at again
    h.frames(2);
    EXPECT_EQ(h.play_count("music_start"), mute == 0 ? 1 : 0);
    auto* rel = h.get<vellmira::menu_animation>("Anim");
    rel->Play_Select();
    rel->Play_Ok();
    rel->Play_Wrong();
    rel->Play_Slide();
    for (const char* clip : {"select", "ok", "wrong", "slide"})
      EXPECT_EQ(h.played(clip), mute == 0) << clip;
  }
}

TEST(CoreSounds, FadeImage) {
  vmtest::Harness h;
  register_sound_scene();
  ASSERT_TRUE(h.boot({.scene = "snd", .app = false}));
  auto* hide = h.get<vellmira::hideeverything>("FadeHide");
  auto* show = h.get<vellmira::hideeverything>("FadeShow");
  EXPECT_EQ(hide->theimage->color, kit::kNight);  // Hide starts covered
  EXPECT_EQ(show->theimage->color, kit::kClear);  // Show starts clear
  hide->HideitNow();
  show->ShowitNow();
  h.run(0.25);
  EXPECT_TRUE(h.find("FadeHide"));
  h.run(0.35);
  EXPECT_EQ(h.find("FadeHide"), nullptr);  // faded out and gone
  ASSERT_TRUE(h.find("FadeShow"));
  EXPECT_EQ(show->theimage->color, kit::kNight);  // covered and left in place
}

// A hook runs what its owner set, else its fallback, else nothing with a value-initialised
// result; set(nullptr) goes back to the fallback and exchange hands back what it replaced.
TEST(Hooks, RunTheOwnersCallElseTheFallbackElseNothing) {
  vellmira::hook<int(int)> bare;
  EXPECT_FALSE(bare.is_set());
  EXPECT_EQ(bare(7), 0);
  vellmira::hook<std::string()> text;
  EXPECT_EQ(text(), "");

  vellmira::hook<int(int)> with_fallback{[](int x) { return -x; }};
  EXPECT_EQ(with_fallback(7), -7);
  with_fallback.set([](int x) { return x * 2; });
  EXPECT_TRUE(with_fallback.is_set());
  EXPECT_EQ(with_fallback(7), 14);
  auto previous = with_fallback.exchange([](int x) { return x + 1; });
  EXPECT_EQ(with_fallback(7), 8);
  EXPECT_EQ(previous(7), 14);
  with_fallback.set(nullptr);
  EXPECT_EQ(with_fallback(7), -7);

  int calls = 0;
  vellmira::hook<void(int&)> counter;
  counter(calls);  // unset: skipped
  counter.set([](int& n) { ++n; });
  counter(calls);
  EXPECT_EQ(calls, 1);
}

// A step sequence's hold on the busy flag lets go in its last step, or when the last
// continuation that carries it goes without running; another hold (a fixed bit or another
// sequence) stays meanwhile, and a hold that outlives its screen's holds does nothing when it
// goes.
TEST(BusyHold, NoPathThroughASequenceLeavesTheFlagSet) {
  bool busy = false;
  vellmira::BusyHolds holds(busy);
  {
    vellmira::BusyHold first = holds.sequence();
    std::function<void()> last_step = [first]() mutable { first.release(); };
    first = {};
    EXPECT_TRUE(busy);
    last_step();
    EXPECT_FALSE(busy);
  }
  {
    std::function<void()> next_step = [hold = holds.sequence()] {};
    vellmira::BusyHold other = holds.sequence();
    holds.hold(4);
    next_step = nullptr;  // dropped, as a tween's completion goes with its target
    EXPECT_TRUE(busy);
    holds.let_go(4);
    EXPECT_TRUE(busy);
    other.release();
    EXPECT_FALSE(busy);
  }
  {
    // A hold let go after its screen's holds are gone touches nothing: the flag they kept,
    // set again since by whoever owns it now, stays set.
    bool flag = false;
    vellmira::BusyHold late;
    {
      vellmira::BusyHolds gone(flag);
      late = gone.sequence();
      EXPECT_TRUE(flag);
    }
    flag = true;
    late = {};
    EXPECT_TRUE(flag);
  }
}

}  // namespace
