/*
 * Plays keyframed clips on a tree of objects, with a small state machine in each layer deciding
 * which clip runs. Clips, states and transitions are built first; awake then registers the
 * animator and enters the default states, and animators_step drives every active, enabled one once
 * per call. Within a step a layer picks a transition, moves its clock, writes the sampled track
 * values into the target objects and then fires the events it passed. Triggers and integers belong
 * to the animator and are shared by its layers. Handlers may destroy the animator, so a life token
 * is checked after them.
 */
#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {
// Live animators; a destroyed one leaves a null that the next step sweeps out.
std::vector<Animator*>& registry() {
  static std::vector<Animator*> r;
  return r;
}
// Set when an entry turns null, so steps without a destroyed animator skip the sweep.
bool& registry_dirty() {
  static bool d = false;
  return d;
}
// The getters below return references, so their out-of-range answer needs an object that outlives
// the call.
const std::string kEmpty;
}  // namespace

// Keys must be sorted by time. Outside their range the first or last value holds, and a track
// without keys gives 0. Keys {0, 10} and {2, 20} at t = 0.5 give k = 0.25 and so 12.5.
float AnimTrack::sample(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The comparison is strict, so at exactly a key's time the segment starting there is used, and a
  // stepped track switches on the key itself.
  for (size_t i = 1; i < keys.size(); ++i)
    if (t < keys[i].time) {
      const auto& a = keys[i - 1];
      const auto& b = keys[i];
      if (step) return a.value;
      float span = b.time - a.time;
      float k = span <= 0 ? 1 : (t - a.time) / span;
      return lerp(a.value, b.value, k);
    }
  return keys.back().value;
}

// The path is resolved from the animator's own object, and the setter writes one axis only, so
// separate tracks can drive x and y independently.
AnimTrack track_pos_x(std::string path, std::vector<Keyframe> keys) {
  return {std::move(path), [](Object& o, float v) { o.rect().anchored_position.x = v; }, std::move(keys)};
}
AnimTrack track_pos_y(std::string path, std::vector<Keyframe> keys) {
  return {std::move(path), [](Object& o, float v) { o.rect().anchored_position.y = v; }, std::move(keys)};
}
AnimTrack track_scale(std::string path, std::vector<Keyframe> keys) {
  return {std::move(path), [](Object& o, float v) { o.rect().scale = {v, v, 1}; }, std::move(keys)};
}
AnimTrack track_rotation(std::string path, std::vector<Keyframe> keys) {
  return {std::move(path), [](Object& o, float v) { o.rect().rotation = v; }, std::move(keys)};
}
AnimTrack track_active(std::string path, std::vector<Keyframe> keys) {
  AnimTrack t{std::move(path), [](Object& o, float v) { o.set_active(v >= 0.5f); }, std::move(keys)};
  // Without stepping, keys going from 0 at 0 s to 1 at 2 s would pass the 0.5 threshold at 1 s, a
  // second early.
  t.step = true;
  return t;
}
AnimTrack track_size_x(std::string path, std::vector<Keyframe> keys) {
  return {std::move(path), [](Object& o, float v) { o.rect().size_delta.x = v; }, std::move(keys)};
}
AnimTrack track_size_y(std::string path, std::vector<Keyframe> keys) {
  return {std::move(path), [](Object& o, float v) { o.rect().size_delta.y = v; }, std::move(keys)};
}
AnimTrack track_image_color(std::string path, int channel, std::vector<Keyframe> keys) {
  // Keeps the index inside the four-entry array in the setter: r, g, b, a.
  channel = std::clamp(channel, 0, 3);
  return {std::move(path),
          [channel](Object& o, float v) {
            if (auto* img = o.get<Image>()) {
              float* c[] = {&img->color.r, &img->color.g, &img->color.b, &img->color.a};
              *c[channel] = v;
            }
          },
          std::move(keys)};
}
AnimTrack track_image_alpha(std::string path, std::vector<Keyframe> keys) {
  return track_image_color(std::move(path), 3, std::move(keys));
}
AnimTrack track_group_alpha(std::string path, std::vector<Keyframe> keys) {
  return {std::move(path),
          [](Object& o, float v) {
            if (auto* g = o.get<CanvasGroup>()) g->alpha = v;
          },
          std::move(keys)};
}

// Playback position lives in the layer, not in the clip, so several states or animators can share
// one clip.
std::shared_ptr<AnimClip> clip(std::string name, float duration, std::vector<AnimTrack> tracks,
                               std::vector<AnimEvent> events, bool loop) {
  auto c = std::make_shared<AnimClip>();
  c->name = std::move(name);
  c->duration = duration;
  c->loop = loop;
  c->tracks = std::move(tracks);
  c->events = std::move(events);
  return c;
}

AnimCondition trigger(std::string name) {
  return {AnimCondition::Kind::Trigger, std::move(name), 0};
}

AnimCondition int_equals(std::string name, int value) {
  return {AnimCondition::Kind::IntEquals, std::move(name), value};
}

// The reference points into the layer vector, so adding another layer may invalidate it; finish
// filling this one first.
AnimLayer& Animator::add_layer(std::string name) {
  layers.emplace_back();
  layers.back().name = std::move(name);
  return layers.back();
}

// The returned index is what transitions use as from and to. The state starts with speed 1.
int Animator::add_state(AnimLayer& layer, std::string name, std::shared_ptr<AnimClip> clip, std::string tag) {
  layer.states.push_back({std::move(name), std::move(tag), std::move(clip), 1});
  return static_cast<int>(layer.states.size()) - 1;
}

// A from of -1 means any state. Order of adding matters, since pick takes the first usable match.
// With no conditions and no exit time the transition is never taken.
void Animator::add_transition(AnimLayer& layer, int from, int to, std::vector<AnimCondition> conds,
                              bool exit_time) {
  AnimTransition t;
  t.from = from, t.to = to, t.conditions = std::move(conds), t.exit_time = exit_time;
  layer.transitions.push_back(std::move(t));
}

void Animator::bind_event(const std::string& function, std::function<void()> fn) {
  events_[function] = std::move(fn);
}

int Animator::get_integer(const std::string& name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}

const std::string& Animator::current_state(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return kEmpty;
  const auto& l = layers[layer];
  if (l.current < 0 || l.current >= static_cast<int>(l.states.size())) return kEmpty;
  return l.states[l.current].name;
}

const std::string& Animator::current_tag(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return kEmpty;
  const auto& l = layers[layer];
  if (l.current < 0 || l.current >= static_cast<int>(l.states.size())) return kEmpty;
  return l.states[l.current].tag;
}

// A looping clip counts total play time, so 5 s into a 2 s loop gives 2.5, while a non-looping one
// stops at 1. A missing or zero-length clip reads as finished, which lets exit-time transitions
// leave at once.
float Animator::normalized_time(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return 0;
  const auto& l = layers[layer];
  if (l.current < 0) return 0;
  const auto& clip = l.states[l.current].clip;
  if (!clip || clip->duration <= 0) return 1;
  return (clip->loop ? l.elapsed : l.time) / clip->duration;
}

// Takes the first state with this name and ignores unknown names. Playing the current state
// restarts it.
void Animator::play(const std::string& state, int layer) {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return;
  auto& l = layers[layer];
  for (size_t i = 0; i < l.states.size(); ++i)
    if (l.states[i].name == state) {
      enter(l, static_cast<int>(i));
      return;
    }
}

void Animator::awake() {
  registry().push_back(this);
  for (auto& l : layers)
    if (l.current < 0 && !l.states.empty())
      enter(l, std::clamp(l.default_state, 0, static_cast<int>(l.states.size()) - 1));
}

// The entry is nulled rather than erased because this can run during the walk in animators_step,
// where erasing would shift later entries and skip one.
void Animator::on_destroy() {
  for (auto& a : registry())
    if (a == this) {
      a = nullptr;
      registry_dirty() = true;
    }
}

// The layer must be an element of layers, as its index comes from pointer subtraction, and state
// must be a valid index. Applying time 0 here shows the first pose without waiting for a step.
void Animator::enter(AnimLayer& l, int state) {
  l.current = state;
  l.time = 0;
  l.elapsed = 0;
  l.fresh = true;  // events at time 0 fire in the next step, never inside this call
  apply(static_cast<int>(&l - layers.data()), l.states[state], 0);
}

// All conditions must hold. Triggers are only looked at, not consumed, so testing a transition
// that is not taken leaves them set.
bool Animator::conditions_met(const AnimTransition& t) const {
  for (auto& c : t.conditions) {
    switch (c.kind) {
      case AnimCondition::Kind::Trigger:
        if (!triggers_.count(c.param)) return false;
        break;
      case AnimCondition::Kind::IntEquals:
        if (get_integer(c.param) != c.value) return false;
        break;
      case AnimCondition::Kind::IntNotEquals:
        if (get_integer(c.param) == c.value) return false;
        break;
      case AnimCondition::Kind::IntGreater:
        if (get_integer(c.param) <= c.value) return false;
        break;
      case AnimCondition::Kind::IntLess:
        if (get_integer(c.param) >= c.value) return false;
        break;
    }
  }
  return true;
}

// A transition that used a trigger clears every trigger named anywhere in its layer, so one raised
// for a rival transition cannot fire later. Transitions on integers or exit time alone leave
// triggers untouched.
void Animator::reset_layer_triggers(const AnimLayer& l, const AnimTransition& taken) {
  auto is_trigger = [](const AnimCondition& c) { return c.kind == AnimCondition::Kind::Trigger; };
  if (std::none_of(taken.conditions.begin(), taken.conditions.end(), is_trigger)) return;
  for (auto& t : l.transitions)
    for (auto& c : t.conditions)
      if (is_trigger(c)) triggers_.erase(c.param);
}

void Animator::apply(int layer, const AnimState& s, float t) {
  if (!s.clip || !object() || s.clip->tracks.empty()) return;
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return;
  if (targets_.size() < layers.size()) targets_.resize(layers.size());
  auto& cache = targets_[layer];
  const auto& tracks = s.clip->tracks;
  // Path lookups are repeated only when the clip, the tree or the track count has changed. A path
  // that finds nothing is cached as null and its track skipped.
  if (cache.clip != s.clip.get() || cache.version != Object::tree_version() ||
      cache.objects.size() != tracks.size()) {
    cache.clip = s.clip.get();
    cache.objects.resize(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i)
      cache.objects[i] = object()->find_path(tracks[i].path);
    cache.version = Object::tree_version();
  }
  // A track may change the tree (an active flag, and the awakes that follow), which can add
  // objects but frees none before the end of the frame, so the pointers stay good for this
  // pass; the next pass looks them up again.
  for (size_t i = 0; i < tracks.size(); ++i)
    if (Object* target = cache.objects[i]; target && tracks[i].apply)
      tracks[i].apply(*target, tracks[i].sample(t));
}

// Fires events in (t0, t1], or [t0, t1] right after entering, so one on a step boundary fires
// once. When wrapped, the range is the end of the clip plus its beginning: from 1.8 to 0.2 in a 2
// s loop, events at 1.9 and 0.1 fire but one at 1.0 does not. They run in list order, not time
// order.
void Animator::fire_events(const AnimState& s, float t0, float t1, bool wrapped, bool from_start) {
  if (!s.clip) return;
  auto lifecheck = life();
  for (auto& e : s.clip->events) {
    bool after_t0 = from_start ? e.time >= t0 : e.time > t0;
    bool hit = wrapped ? (after_t0 || e.time <= t1) : (after_t0 && e.time <= t1);
    if (!hit) continue;
    auto it = events_.find(e.function);
    if (it == events_.end() || !it->second) {
      // Each missing name is logged once per animator, not on every pass.
      if (unbound_logged_.insert(e.function).second)
        log("animation event without receiver: " + e.function);
      continue;
    }
    // Called through a copy, since the handler may rebind this name or destroy the animator, and
    // with it the stored function.
    auto fn = it->second;
    fn();
    if (lifecheck.expired()) return;
  }
}

// Transitions from any state win over those of the current state, whatever their order in the
// list. Exit time is tested against the clock of the previous step, so a clip that reaches its end
// shows that pose before being left.
const AnimTransition* Animator::pick(const AnimLayer& l, int li) const {
  auto usable = [&](const AnimTransition& t) {
    if (t.to < 0 || t.to >= static_cast<int>(l.states.size())) return false;
    if (t.from == -1 && t.to == l.current && !t.can_self) return false;
    if (t.conditions.empty() && !t.exit_time) return false;
    if (t.exit_time && normalized_time(li) < 1.f) return false;
    return conditions_met(t);
  };
  for (auto& t : l.transitions)
    if (t.from == -1 && usable(t)) return &t;
  for (auto& t : l.transitions)
    if (t.from == l.current && usable(t)) return &t;
  return nullptr;
}

void Animator::step(float dt) {
  if (!animate) return;
  auto lifecheck = life();
  for (size_t li = 0; li < layers.size(); ++li) {
    auto& l = layers[li];
    if (l.states.empty()) continue;
    if (l.current < 0 || l.current >= static_cast<int>(l.states.size()))
      enter(l, std::clamp(l.default_state, 0, static_cast<int>(l.states.size()) - 1));
    // At most one transition per layer and step, so every state entered gets a step (its
    // events at 0, its first keys) before the next transition can leave it.
    if (const AnimTransition* chosen = pick(l, static_cast<int>(li))) {
      // Cleared before entering, so a trigger raised while the new state is applied survives.
      reset_layer_triggers(l, *chosen);
      enter(l, chosen->to);
    }
    auto& s = l.states[l.current];
    bool from_start = l.fresh;
    l.fresh = false;
    if (!s.clip) continue;
    float dur = s.clip->duration;
    float t0 = l.time;
    float adv = dt * s.speed;
    // Never wrapped or capped, unlike time; normalized_time relies on this for loops.
    l.elapsed += adv;
    if (dur <= 0) {
      // A clip without length: its keys at 0 and its events fire once on entering.
      if (from_start) {
        apply(static_cast<int>(li), s, 0);
        fire_events(s, 0, 0, false, true);
        if (lifecheck.expired()) return;
      }
      continue;
    }
    if (!s.clip->loop && t0 >= dur && !from_start) continue;  // held at its end
    float t1 = t0 + adv;
    bool wrapped = false;
    if (s.clip->loop && t1 > dur) {
      // With a 2 s loop, 1.8 + 0.4 = 2.2 becomes 0.2. Landing exactly on the end does not wrap, so
      // the last key is shown first.
      t1 = std::fmod(t1, dur);
      wrapped = true;
    } else if (t1 > dur - 1e-5f) {
      // In a 1 s clip, 0.999995 becomes 1; left short, it would delay exit-time transitions by a
      // step.
      t1 = dur;  // float frame steps: within a hair of the end counts as the end
    }
    // Stored before the handlers run, so a play() from one of them, which resets the time to 0, is
    // not overwritten.
    l.time = t1;
    apply(static_cast<int>(li), s, t1);
    fire_events(s, t0, t1, wrapped, from_start);
    if (lifecheck.expired()) return;
  }
}

void animators_step(float dt) {
  // Index walk: events may create animators (appended, stepped from the next frame) or
  // destroy them (their entry becomes null).
  auto& r = registry();
  // The count is fixed up front so that new entries wait, while the size is checked again in case
  // the list shrinks during the walk.
  size_t n = r.size();
  for (size_t i = 0; i < n && i < r.size(); ++i) {
    Animator* a = r[i];
    if (!a || !a->is_active_and_enabled()) continue;
    a->step(dt);
  }
  // Swept only after the walk, when no index into the list is in use.
  if (registry_dirty()) {
    r.erase(std::remove(r.begin(), r.end(), nullptr), r.end());
    registry_dirty() = false;
  }
}

}  // namespace engine
