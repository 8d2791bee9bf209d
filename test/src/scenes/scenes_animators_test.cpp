// Every animator that the scenes and screen templates build, held to one rule: a state that
// a trigger enters runs to all of its events whatever other trigger was still set (so a
// screen waiting for such an event is never left busy), and a trigger set while a clip ends
// on its own is not lost. Each layer is copied into a probe animator whose events only
// record their names, and driven from every state with every pair of its triggers pending.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/object/world.h"
#include "engine/scene/scene.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/start/app_0_main.h"
#include "test/support/harness.h"

namespace {

using engine::AnimCondition;
using engine::AnimLayer;
using engine::Animator;
using engine::Object;
using G = vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;

constexpr float kStep = 1.0f / 60;

std::set<std::string> layer_triggers(const AnimLayer& l) {
  std::set<std::string> out;
  for (auto& t : l.transitions)
    for (auto& c : t.conditions)
      if (c.kind == AnimCondition::Kind::Trigger) out.insert(c.param);
  return out;
}

// One layer of a scene's animator on a holder outside the frame loop, stepped by hand.
class Probe {
 public:
  Probe(Object& holder, const AnimLayer& layer) : layer_(layer), triggers_(layer_triggers(layer)) {
    a_ = holder.add<Animator>();
    for (auto& s : layer.states)
      if (s.clip)
        for (auto& e : s.clip->events)
          a_->bind_event(e.function, [this, f = e.function] { ++fired_[f]; });
  }

  // Enters the state (at its start, or run to the end of its clip); false when the state
  // has left by itself before the end.
  bool start(const engine::AnimState& state, const std::vector<std::string>& pending, bool at_end) {
    for (auto& t : triggers_) a_->reset_trigger(t);
    AnimLayer copy = layer_;
    copy.current = -1;
    a_->layers = {copy};
    a_->play(state.name);
    if (at_end && state.clip)
      step(static_cast<int>(std::ceil(state.clip->duration / kStep - 1e-3f)));
    if (a_->current_state() != state.name) return false;
    fired_.clear();
    for (auto& t : pending) a_->set_trigger(t);
    return true;
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) a_->step(kStep);
  }
  const std::string& state() const { return a_->current_state(); }
  bool set(const std::string& t) const { return a_->trigger_set(t); }
  int fired(const std::string& f) const {
    auto it = fired_.find(f);
    return it == fired_.end() ? 0 : it->second;
  }
  const std::set<std::string>& triggers() const { return triggers_; }
  const std::vector<engine::AnimState>& states() const { return layer_.states; }
  int find_index(const std::string& name) const {
    for (size_t i = 0; i < layer_.states.size(); ++i)
      if (layer_.states[i].name == name) return static_cast<int>(i);
    return -1;
  }
  const engine::AnimState* find(const std::string& name) const {
    int i = find_index(name);
    return i < 0 ? nullptr : &layer_.states[i];
  }

 private:
  AnimLayer layer_;
  std::set<std::string> triggers_;
  Animator* a_ = nullptr;
  std::map<std::string, int> fired_;
};

// Runs every start state with nothing, one or two of the layer's triggers pending; returns
// one line per broken case.
std::vector<std::string> check_layer(Object& holder, const std::string& where, const AnimLayer& layer) {
  std::vector<std::string> faults;
  Probe p(holder, layer);
  std::vector<std::string> trig(p.triggers().begin(), p.triggers().end());
  std::vector<std::vector<std::string>> sets = {{}};
  for (size_t i = 0; i < trig.size(); ++i) {
    sets.push_back({trig[i]});
    for (size_t j = i + 1; j < trig.size(); ++j) sets.push_back({trig[i], trig[j]});
  }
  for (auto& from : layer.states)
    for (bool at_end : {false, true})
      for (auto& pending : sets) {
        if (at_end && (!from.clip || from.clip->duration <= 0)) continue;
        if (!p.start(from, pending, at_end)) continue;
        p.step();
        const std::string entered = p.state();
        std::string label = where + " " + layer.name + ": from " + from.name +
                            (at_end ? " at its end" : "") + " with {";
        for (auto& t : pending) label += t + " ";
        label += "} into " + entered + ": ";
        const bool took_trigger = std::any_of(pending.begin(), pending.end(),
                                              [&](const std::string& t) { return !p.set(t); });
        if (!took_trigger) continue;  // only a clip's end or an integer moved the layer
        const bool by_pending = std::any_of(layer.transitions.begin(), layer.transitions.end(), [&](auto& t) {
          return (t.from == -1 || t.from == p.find_index(from.name)) &&
                 p.find(entered) == &p.states()[t.to] &&
                 std::any_of(t.conditions.begin(), t.conditions.end(), [&](const AnimCondition& c) {
                   return c.kind == AnimCondition::Kind::Trigger &&
                          std::find(pending.begin(), pending.end(), c.param) != pending.end();
                 });
        });
        if (!by_pending)
          faults.push_back(label + "a pending trigger was dropped by a transition it did not cause");
        for (auto& t : p.triggers())
          if (p.set(t)) faults.push_back(label + "trigger " + t + " left set");
        const engine::AnimState* s = p.find(entered);
        if (!s || !s->clip) continue;
        const float dur = std::max(0.f, s->clip->duration);
        p.step(static_cast<int>(dur / kStep) + 2);
        for (auto& e : s->clip->events)
          if (e.time <= dur + 1e-4f && p.fired(e.function) == 0)
            faults.push_back(label + "event " + e.function + " never fired");
      }
  return faults;
}

struct Source {
  const char* scene;
  const char* template_name;        // nullptr: the scene's own objects
  std::vector<std::string> owners;  // objects whose animators must be among those checked
};

void PrintTo(const Source& s, std::ostream* os) {
  *os << s.scene << (s.template_name ? std::string(" / ") + s.template_name : std::string());
}

class SceneAnimators : public ::testing::TestWithParam<Source> {
 protected:
  vmtest::Harness h;
};

TEST_P(SceneAnimators, TriggeredStatesRunToTheirEvents) {
  const Source& src = GetParam();
  G::GL_DETAILS = 3;
  ASSERT_TRUE(h.boot({.scene = src.scene}));
  Object* top = &engine::scene_root();
  if (src.template_name) {
    ASSERT_TRUE(engine::has_template(src.template_name)) << src.template_name;
    top = engine::instantiate(src.template_name, &engine::scene_root());
    ASSERT_NE(top, nullptr);
  }
  std::vector<Animator*> animators;
  top->get_all_in_children<Animator>(animators, true);
  if (auto* own = top->get<Animator>();
      own && std::find(animators.begin(), animators.end(), own) == animators.end())
    animators.push_back(own);
  std::set<std::string> owners;
  for (auto* a : animators) owners.insert(a->object()->name());
  for (auto& o : src.owners) EXPECT_TRUE(owners.count(o)) << "no animator on " << o;

  Object* holder = engine::scene_root().add_child("AnimatorProbe");
  holder->set_active(false);
  std::vector<std::string> faults;
  for (auto* a : animators)
    for (auto& l : a->layers) {
      auto f = check_layer(*holder, a->object()->name(), l);
      faults.insert(faults.end(), f.begin(), f.end());
    }
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();
}

INSTANTIATE_TEST_SUITE_P(
    All, SceneAnimators,
    ::testing::Values(Source{"companies", nullptr, {}}, Source{"start", nullptr, {"Canvas"}},
                      Source{"tests", nullptr, {}}, Source{"start", "input_emails", {}},
                      Source{"start", "Template_Keyboard", {}}, Source{"start", "Template_Popup", {}}),
    [](const ::testing::TestParamInfo<Source>& i) {
      std::string n = std::string(i.param.scene) + "_" +
                      (i.param.template_name ? i.param.template_name : "scene");
      for (auto& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// The main menu on the real screens: the player-count panel closes (setting "buttons_poke"
// as it clears the busy flag) and a main button is pressed a few frames later, so that the
// poke and the press's trigger meet in one animator step. The pressed button's own
// continuation must still run.
struct PokeAndPress {
  int button;        // 1..5
  int frames_after;  // frames between the back key and the press
};

class MainMenuPokeAndPress : public ::testing::TestWithParam<PokeAndPress> {
 protected:
  vmtest::Harness h;
};

TEST_P(MainMenuPokeAndPress, PressedButtonContinues) {
  const auto [button, frames_after] = GetParam();
  G::GL_INPUT = input_mode::kMouse;
  G::GL_DETAILS = 3;
  ASSERT_TRUE(h.boot({.scene = "start"}));
  h.run(1.0);
  auto* m = h.get<vellmira::app_0_main>("Game");
  ASSERT_TRUE(h.click("MainButton1"));
  h.run(1.5);
  ASSERT_EQ(m->MultiplayerMenu, 1);
  h.hold(engine::Key::Escape, 0.2);
  h.frames(frames_after);
  ASSERT_TRUE(h.click("MainButton" + std::to_string(button)));
  switch (button) {
    case 1:
      EXPECT_TRUE(h.run_until([&] { return m->MultiplayerMenu == 1 && !m->movingnow; }, 3));
      break;
    case 5:
      EXPECT_TRUE(h.run_until([] { return G::dialogue_open == focus::kResults; }, 3));
      EXPECT_FALSE(m->movingnow);
      break;
    default:
      EXPECT_TRUE(h.run_until([&] { return h.scene() == "tests"; }, 5));
      EXPECT_EQ(G::inittest, button - 2);
  }
}

INSTANTIATE_TEST_SUITE_P(All, MainMenuPokeAndPress,
                         ::testing::Values(PokeAndPress{4, 4}, PokeAndPress{4, 5},
                                           PokeAndPress{4, 8}, PokeAndPress{2, 4}, PokeAndPress{3, 4},
                                           PokeAndPress{5, 4}, PokeAndPress{1, 4}),
                         [](const ::testing::TestParamInfo<PokeAndPress>& i) {
                           return "button" + std::to_string(i.param.button) + "_after" +
                                  std::to_string(i.param.frames_after);
                         });

}  // namespace
