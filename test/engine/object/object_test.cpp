// Object tree, lifecycle order, deferred destroy, handles, find, templates and scene loads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/object/world.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "test/support/harness.h"

namespace {

using engine::Object;

std::vector<std::string> journal;

// Writes every lifecycle call to the journal as "<tag>.<call>".
struct Probe : engine::Behaviour {
  std::string tag = "?";
  int field = 0;  // set by an opener between instantiate and the first frame
  int field_at_awake = -1, field_at_start = -1;
  void awake() override {
    field_at_awake = field;
    journal.push_back(tag + ".awake");
  }
  void start() override {
    field_at_start = field;
    journal.push_back(tag + ".start");
  }
  void update() override { journal.push_back(tag + ".update"); }
  void on_destroy() override { journal.push_back(tag + ".destroy"); }
};

Probe* add_probe(Object* o, std::string tag) {
  auto* p = o->add<Probe>();
  p->tag = std::move(tag);
  return p;
}

class CoreObject : public ::testing::Test {
 protected:
  void SetUp() override { journal.clear(); }
  vmtest::Harness h;
};

TEST_F(CoreObject, AwakeInsideInstantiateStartAfterFieldsUpdateOnlyWhileActive) {
  engine::register_template("box", [](Object& root) {
    add_probe(&root, "box");
    add_probe(root.add_child("Inner"), "inner");
  });
  engine::register_scene("s", [](Object& root) { root.add_child("Canvas"); });
  h.boot({.scene = "s", .app = false});

  Object* box = engine::instantiate("box", engine::find("Canvas"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->name(), "box(Clone)");
  EXPECT_EQ(box->parent(), engine::find("Canvas"));
  EXPECT_EQ(journal, (std::vector<std::string>{"box.awake", "inner.awake"}));
  auto* p = box->get<Probe>();
  p->field = 7;
  h.frames(1);
  EXPECT_EQ(p->field_at_awake, 0);
  EXPECT_EQ(p->field_at_start, 7);
  EXPECT_EQ(journal, (std::vector<std::string>{"box.awake", "inner.awake", "box.start",
                                               "inner.start", "box.update", "inner.update"}));

  // Inactive parent: no updates below it; back on, updates resume without a second start.
  journal.clear();
  box->set_active(false);
  h.frames(2);
  EXPECT_TRUE(journal.empty());
  box->set_active(true);
  h.frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"box.update", "inner.update"}));
}

TEST_F(CoreObject, ObjectCreatedInactiveAwakesOnFirstActivation) {
  engine::register_template("popup", [](Object& root) {
    root.set_active(false);  // the opener activates it after setting fields
    add_probe(&root, "popup");
  });
  engine::register_scene("s", [](Object&) {});
  h.boot({.scene = "s", .app = false});

  Object* o = engine::instantiate("popup", nullptr);
  auto* p = o->get<Probe>();
  EXPECT_TRUE(journal.empty());
  p->field = 3;
  o->set_active(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"popup.awake"}));
  EXPECT_EQ(p->field_at_awake, 3);
  o->set_active(false);
  o->set_active(true);  // awake only once
  h.frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"popup.awake", "popup.start", "popup.update"}));
}

// Activity in the hierarchy is asked often and kept between changes: every change made after an
// answer was kept (to the object, to an ancestor, to where it hangs) shows in the next answer.
TEST_F(CoreObject, ActivityInHierarchyFollowsChangesMadeAfterItWasAsked) {
  engine::register_scene("s", [](Object& root) {
    Object* top = root.add_child("Top");
    top->add_child("Mid")->add_child("Leaf");
    root.add_child("Off")->set_active(false);
  });
  h.boot({.scene = "s", .app = false});
  Object* top = engine::find("Top");
  Object* mid = top->child("Mid");
  Object* leaf = mid->child("Leaf");
  Object* off = engine::world().root().child("Off");
  auto* probe = add_probe(leaf, "leaf");
  h.frames(1);
  struct Step {
    const char* what;
    std::function<void()> change;
    bool leaf_active, mid_active;
  };
  const Step steps[] = {
      {"top off", [&] { top->set_active(false); }, false, false},
      {"top on", [&] { top->set_active(true); }, true, true},
      {"mid off", [&] { mid->set_active(false); }, false, false},
      {"leaf moved to top", [&] { leaf->set_parent(top); }, true, false},
      {"mid on", [&] { mid->set_active(true); }, true, true},
      {"leaf moved under an inactive object", [&] { leaf->set_parent(off); }, false, true},
      {"that object on", [&] { off->set_active(true); }, true, true},
      {"leaf itself off", [&] { leaf->set_active(false); }, false, true},
      {"leaf on under mid", [&] { leaf->set_active(true), leaf->set_parent(mid); }, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Asked before the change, so an answer is kept when the change comes.
    (void)leaf->active_in_hierarchy();
    (void)mid->active_in_hierarchy();
    s.change();
    EXPECT_EQ(leaf->active_in_hierarchy(), s.leaf_active);
    EXPECT_EQ(mid->active_in_hierarchy(), s.mid_active);
    EXPECT_EQ(probe->is_active_and_enabled(), s.leaf_active);
    journal.clear();
    h.frames(1);
    EXPECT_EQ(journal.size(), s.leaf_active ? 1u : 0u);
  }
  // An object made under an inactive one is inactive from the first answer.
  off->set_active(false);
  EXPECT_FALSE(off->add_child("New")->active_in_hierarchy());
}

// Destroys its own object from update and keeps working until its method returns.
struct SelfDestroyer : engine::Behaviour {
  engine::Handle<Object> seen_after;
  bool handle_live_after_destroy = false;
  void update() override {
    engine::Handle<Object> me(object());
    engine::destroy(object());
    handle_live_after_destroy = static_cast<bool>(me);
    seen_after = me;
    journal.push_back("update-done");
  }
  void on_destroy() override { journal.push_back("on_destroy"); }
};

TEST_F(CoreObject, DestroyIsDeferredToTheEndOfTheFrameAndNullsHandles) {
  engine::register_scene("s", [](Object& root) {
    root.add_child("Doomed")->add<SelfDestroyer>();
    add_probe(root.add_child("Child"), "child");
  });
  h.boot({.scene = "s", .app = false});
  Object* doomed = engine::find("Doomed");
  engine::Handle<SelfDestroyer> comp(doomed->get<SelfDestroyer>());
  engine::Handle<Object> obj(doomed);
  // Move the probe under the doomed object so it goes with it.
  engine::find("Child")->set_parent(doomed);
  journal.clear();

  h.frames(1);
  EXPECT_FALSE(obj);
  EXPECT_FALSE(comp);
  EXPECT_EQ(obj.get(), nullptr);
  EXPECT_EQ(engine::find("Doomed"), nullptr);
  EXPECT_EQ(engine::find("Child"), nullptr);
  // The method ran to its end with the object still there; on_destroy of the subtree came
  // after every update of the frame.
  EXPECT_EQ(journal, (std::vector<std::string>{"child.start", "update-done", "child.update",
                                               "on_destroy", "child.destroy"}));
  h.frames(2);  // nothing left that updates
  EXPECT_EQ(journal.size(), 5u);
}

// A behaviour starts in the first frame it is awake, active and enabled, however long after
// its awake that comes; one destroyed before that never starts; one a start() adds starts in
// the next frame.
TEST_F(CoreObject, EachBehaviourStartsOnceInTheFirstFrameItCan) {
  struct Adder : Probe {
    void start() override {
      Probe::start();
      add_probe(object()->add_child("Added"), "added");
    }
  };
  engine::register_scene("s", [](Object& root) {
    add_probe(root.add_child("Hidden"), "hidden");
    add_probe(root.add_child("Disabled"), "disabled");
    add_probe(root.add_child("Doomed"), "doomed");
    root.add_child("Adder")->add<Adder>()->tag = "adder";
    add_probe(root.add_child("Plain"), "plain");
  });
  h.boot({.scene = "s", .app = false});
  journal.clear();
  Object* hidden = engine::find("Hidden");
  Probe* disabled = engine::find("Disabled")->get<Probe>();
  hidden->set_active(false);
  disabled->enabled = false;
  Object* doomed = engine::find("Doomed");
  doomed->set_active(false);
  engine::destroy(doomed);
  auto starts = [] {
    std::vector<std::string> out;
    for (const std::string& j : journal)
      if (j.size() > 6 && j.compare(j.size() - 6, 6, ".start") == 0) out.push_back(j);
    journal.clear();
    return out;
  };
  h.frames(1);
  EXPECT_EQ(starts(), (std::vector<std::string>{"adder.start", "plain.start"}));
  h.frames(2);
  EXPECT_EQ(starts(), (std::vector<std::string>{"added.start"}));
  h.frames(2);
  EXPECT_TRUE(starts().empty());
  disabled->enabled = true;
  hidden->set_active(true);
  h.frames(2);
  EXPECT_EQ(starts(), (std::vector<std::string>{"hidden.start", "disabled.start"}));
}

TEST_F(CoreObject, FindSeesActiveObjectsOfTheSceneByExactName) {
  engine::register_scene("s", [](Object& root) {
    auto* a = root.add_child("A");
    a->add_child("Deep")->add_child("Target");
    auto* off = root.add_child("Off");
    off->add_child("Under");
    off->set_active(false);
  });
  h.boot({.scene = "s", .app = false});
  EXPECT_NE(engine::find("Target"), nullptr);
  EXPECT_EQ(engine::find("target"), nullptr);
  EXPECT_EQ(engine::find("Off"), nullptr);
  EXPECT_EQ(engine::find("Under"), nullptr);
  EXPECT_EQ(engine::find(""), nullptr);
  EXPECT_EQ(engine::find("A")->find_path("Deep/Target"), engine::find("Target"));
  EXPECT_EQ(engine::find("A")->find_path("Deep/Nope"), nullptr);
  EXPECT_EQ(engine::find("A")->get<Probe>(), nullptr);
}

TEST_F(CoreObject, SetParentToNullMovesToTheSceneTopAndKeepsTheObject) {
  engine::register_scene("s",
                         [](Object& root) { add_probe(root.add_child("P")->add_child("C"), "c"); });
  h.boot({.scene = "s", .app = false});
  Object* c = engine::find("C");
  c->set_parent(nullptr);
  EXPECT_EQ(c->parent(), &engine::scene_root());
  h.frames(1);
  EXPECT_EQ(journal.back(), "c.update");
  engine::destroy(&engine::scene_root());  // ignored: the root is not an object of the scene
  h.frames(1);
  EXPECT_NE(engine::find("C"), nullptr);
}

TEST_F(CoreObject, LoadSceneReplacesAtTheEndOfTheFrame) {
  static int statics_survive = 0;
  engine::register_scene("one", [](Object& root) { add_probe(root.add_child("One"), "one"); });
  engine::register_scene("two", [](Object& root) { add_probe(root.add_child("Two"), "two"); });
  h.boot({.scene = "one", .app = false});
  h.frames(1);
  statics_survive = 5;
  journal.clear();
  engine::load_scene("two");
  EXPECT_EQ(engine::active_scene(), "one");
  EXPECT_NE(engine::find("One"), nullptr);
  h.frames(1);
  EXPECT_EQ(engine::active_scene(), "two");
  EXPECT_EQ(engine::find("One"), nullptr);
  EXPECT_NE(engine::find("Two"), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"one.update", "one.destroy", "two.awake"}));
  EXPECT_EQ(statics_survive, 5);
  engine::load_scene("missing");  // logged, nothing happens
  h.frames(1);
  EXPECT_EQ(engine::active_scene(), "two");
}

// The first scene's assets are asked for before the window opens, from a tree built only for
// that: the asset stepper gets it as a loading scene's (step 0), and nothing of it wakes,
// updates or replaces the loaded scene.
TEST_F(CoreObject, AskingForASceneAssetsHandsItsTreeToTheStepperAndLoadsNothing) {
  engine::register_scene("one", [](Object& root) { add_probe(root.add_child("One"), "one"); });
  engine::register_scene("two", [](Object& root) {
    add_probe(root.add_child("Two"), "two");
    root.add_child("TwoMore")->set_active(false);
  });
  h.boot({.scene = "one", .app = false});
  h.frames(1);
  journal.clear();
  std::vector<std::string> seen;
  engine::set_asset_stepper([&](Object& staging, int step) {
    std::string names;
    for (const auto& c : staging.children()) names += c->name() + " ";
    seen.push_back(std::to_string(step) + ": " + names);
    return 0;
  });
  engine::ask_for_scene_assets("two");
  engine::ask_for_scene_assets("nowhere");  // no such scene: nothing asked
  h.frames(1);
  engine::set_asset_stepper(nullptr);
  engine::ask_for_scene_assets("two");  // no asset layer: nothing built
  EXPECT_EQ(seen, (std::vector<std::string>{"0: Two TwoMore "}));
  EXPECT_EQ(engine::active_scene(), "one");
  EXPECT_NE(engine::find("One"), nullptr);
  EXPECT_EQ(engine::find("Two"), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"one.update"}));
}

TEST_F(CoreObject, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
  engine::register_scene("old", [](Object& root) { add_probe(root.add_child("Old"), "old"); });
  engine::register_scene("new", [](Object& root) { add_probe(root.add_child("New"), "new"); });
  h.boot({.scene = "old", .app = false});
  int asset_steps = 0;
  engine::set_asset_stepper([&](Object&, int step) {
    ++asset_steps;
    return 3 - step;  // four steps of work: 3, 2, 1 left, then done
  });

  auto op = engine::load_scene_async("new");
  op->allow_scene_activation = false;
  std::vector<float> progress;
  for (int i = 0; i < 10; ++i) {
    h.frames(1);
    progress.push_back(op->progress());
  }
  engine::set_asset_stepper(nullptr);
  EXPECT_EQ(asset_steps, 4);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_LT(progress[0], progress[2]);
  EXPECT_FLOAT_EQ(progress.back(), 0.9f);
  EXPECT_FALSE(op->is_done());
  EXPECT_EQ(engine::active_scene(), "old");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "new.awake"), 0);

  op->allow_scene_activation = true;
  h.frames(1);
  EXPECT_TRUE(op->is_done());
  EXPECT_FLOAT_EQ(op->progress(), 1.f);
  EXPECT_EQ(engine::active_scene(), "new");
  EXPECT_EQ(engine::find("Old"), nullptr);
  EXPECT_NE(engine::find("New"), nullptr);

  auto bad = engine::load_scene_async("nowhere");
  h.frames(3);
  EXPECT_FALSE(bad->is_done());
  EXPECT_EQ(engine::active_scene(), "new");
}

TEST_F(CoreObject, OnDestroyAddingObjectsOrRemovingAParentStaysSafe) {
  // on_destroy that builds objects under its dying parent, and a parent destroyed together
  // with a child that was queued first.
  struct Builder : engine::Behaviour {
    void on_destroy() override { object()->add_child("Late")->add<Probe>()->tag = "late"; }
  };
  engine::register_scene("s", [](Object& root) {
    auto* p = root.add_child("P");
    p->add_child("C")->add<Builder>();
  });
  h.boot({.scene = "s", .app = false});
  engine::destroy(engine::find("C"));
  engine::destroy(engine::find("P"));
  h.frames(2);
  EXPECT_EQ(engine::scene_root().child_count(), 0u);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "late.update"), 0);
}

}  // namespace
