#pragma once
// Animator: layers of states with tags, transitions on triggers and integer conditions, clips
// with keyframe tracks on the animated subtree and events at clip times bound to functions.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/object/object.h"

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
};

// A track writes one float property of an object found by path under the animator's object.
struct AnimTrack {
  std::string path;  // "" = the animator's own object, "a/b" = child path
  std::function<void(Object&, float)> apply;
  std::vector<Keyframe> keys;
  bool step = false;  // hold each key's value until the next (for active flags)
  float sample(float t) const;
};

// Ready-made tracks on the rect; other modules add their own (image colour, group alpha).
AnimTrack track_pos_x(std::string path, std::vector<Keyframe> keys);
AnimTrack track_pos_y(std::string path, std::vector<Keyframe> keys);
AnimTrack track_scale(std::string path, std::vector<Keyframe> keys);  // uniform x and y
AnimTrack track_rotation(std::string path, std::vector<Keyframe> keys);
AnimTrack track_active(std::string path, std::vector<Keyframe> keys);  // value >= 0.5 is active
AnimTrack track_size_x(std::string path, std::vector<Keyframe> keys);  // rect size_delta.x
AnimTrack track_size_y(std::string path, std::vector<Keyframe> keys);  // rect size_delta.y
// Image colour channel (0 r, 1 g, 2 b, 3 a) and canvas-group alpha of the object at path.
AnimTrack track_image_color(std::string path, int channel, std::vector<Keyframe> keys);
AnimTrack track_image_alpha(std::string path, std::vector<Keyframe> keys);
AnimTrack track_group_alpha(std::string path, std::vector<Keyframe> keys);

// Fires when the clip's time passes `time` (an event at 0 fires on the first step after the
// state is entered; an event at the clip's duration fires when a clip that does not loop
// reaches its end, once).
struct AnimEvent {
  float time = 0;
  std::string function;  // bound with Animator::bind_event
};

struct AnimClip {
  std::string name;
  float duration = 0;
  bool loop = false;
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;
};

struct AnimCondition {
  enum class Kind { Trigger, IntEquals, IntNotEquals, IntGreater, IntLess };
  Kind kind = Kind::Trigger;
  std::string param;
  int value = 0;
};

// Transitions from any state are tried before those of the current state; within each
// group, in the order added. A trigger stays set until its layer takes a transition on a
// trigger: that transition resets every trigger the layer's transitions test, its own and
// any left over from earlier frames, so a stale trigger can never fire later and cut short
// the state just entered (and its events). A transition on exit time or integers alone
// resets nothing: a trigger set while a clip reaches its end still fires from the next state.
struct AnimTransition {
  int from = -1;  // state index, -1 = any state
  int to = 0;
  std::vector<AnimCondition> conditions;
  bool exit_time = false;  // wait for the end of the current clip (normalised time >= 1;
                           // a looping clip: the end of its first pass)
  bool can_self = false;   // an any-state transition may re-enter its own target
};

struct AnimState {
  std::string name;
  std::string tag;
  std::shared_ptr<AnimClip> clip;
  float speed = 1;
};

struct AnimLayer {
  std::string name;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  int default_state = 0;
  // runtime
  int current = -1;
  float time = 0;      // clip time of the current state (wraps for looping clips)
  float elapsed = 0;   // time in the current state, not wrapped
  bool fresh = false;  // entered and not yet stepped (events at time 0 are still due)
};

class Animator : public Behaviour {
 public:
  std::vector<AnimLayer> layers;
  bool animate = true;

  // Builders (scene data).
  AnimLayer& add_layer(std::string name = "Base Layer");
  int add_state(AnimLayer& layer, std::string name, std::shared_ptr<AnimClip> clip = nullptr,
                std::string tag = "");
  void add_transition(AnimLayer& layer, int from, int to, std::vector<AnimCondition> conds,
                      bool exit_time = false);
  void bind_event(const std::string& function, std::function<void()> fn);
  // Binds an event to a method of `target` that runs while the target lives (once it is
  // destroyed the event does nothing).
  template <class T>
  void bind_event(const std::string& function, T* target, std::type_identity_t<void (T::*)()> fn) {
    bind_event(function, call_while_alive(Handle<T>(target), fn));
  }

  // Runtime.
  void set_trigger(const std::string& name) { triggers_.insert(name); }
  void reset_trigger(const std::string& name) { triggers_.erase(name); }
  bool trigger_set(const std::string& name) const { return triggers_.count(name) > 0; }
  void set_integer(const std::string& name, int v) { ints_[name] = v; }
  int get_integer(const std::string& name) const;
  const std::string& current_state(int layer = 0) const;
  const std::string& current_tag(int layer = 0) const;
  bool is_tag(int layer, const std::string& tag) const { return current_tag(layer) == tag; }
  // Time in the current state over its clip's duration (a looping clip counts its passes:
  // 2.5 in the middle of the third); 1 for a state without a clip.
  float normalized_time(int layer = 0) const;
  // Jumps a layer to a state by name at its start.
  void play(const std::string& state, int layer = 0);

  void awake() override;
  void on_destroy() override;
  void step(float dt);

 private:
  void enter(AnimLayer& l, int state);
  bool conditions_met(const AnimTransition& t) const;
  // The layer's triggers are reset when it takes a transition that tests a trigger.
  void reset_layer_triggers(const AnimLayer& l, const AnimTransition& taken);
  void apply(int layer, const AnimState& s, float t);
  void fire_events(const AnimState& s, float t0, float t1, bool wrapped, bool from_start);
  const AnimTransition* pick(const AnimLayer& l, int li) const;
  // Objects the current state's tracks write to, per layer; looked up again when the tree
  // changed (Object::tree_version) or the state's clip changed.
  struct TrackTargets {
    const AnimClip* clip = nullptr;
    unsigned long version = ~0ul;
    std::vector<Object*> objects;
  };
  std::vector<TrackTargets> targets_;
  std::set<std::string> triggers_;
  std::map<std::string, int> ints_;
  std::map<std::string, std::function<void()>> events_;
  std::set<std::string> unbound_logged_;
};

// Builders of scene data: a clip of tracks and events, and the conditions transitions test.
std::shared_ptr<AnimClip> clip(std::string name, float duration, std::vector<AnimTrack> tracks = {},
                               std::vector<AnimEvent> events = {}, bool loop = false);
AnimCondition trigger(std::string name);
AnimCondition int_equals(std::string name, int value);

// Frame loop hook: steps every live animator.
void animators_step(float dt);

}  // namespace engine
