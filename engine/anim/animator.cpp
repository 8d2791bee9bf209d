#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/log/log.h"

namespace engine {

namespace {
std::vector<Animator*>& registry() {
  static std::vector<Animator*> r;
  return r;
}
const std::string kEmpty;
}  // namespace

float AnimTrack::sample(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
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
  t.step = true;
  return t;
}

AnimLayer& Animator::add_layer(std::string name) {
  layers.emplace_back();
  layers.back().name = std::move(name);
  return layers.back();
}

int Animator::add_state(AnimLayer& layer, std::string name, std::shared_ptr<AnimClip> clip, std::string tag) {
  layer.states.push_back({std::move(name), std::move(tag), std::move(clip), 1});
  return static_cast<int>(layer.states.size()) - 1;
}

void Animator::add_transition(AnimLayer& layer, int from, int to, std::vector<AnimCondition> conds, bool exit_time) {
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

float Animator::normalized_time(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return 0;
  const auto& l = layers[layer];
  if (l.current < 0) return 0;
  const auto& clip = l.states[l.current].clip;
  if (!clip || clip->duration <= 0) return 1;
  return l.time / clip->duration;
}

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
    if (l.current < 0 && !l.states.empty()) enter(l, std::clamp(l.default_state, 0, static_cast<int>(l.states.size()) - 1));
}

void Animator::on_destroy() {
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void Animator::enter(AnimLayer& l, int state) {
  l.current = state;
  l.time = 0;
  apply(l.states[state], 0);
  // Events at time 0 fire on entering.
  if (auto& clip = l.states[state].clip)
    for (auto& e : clip->events)
      if (e.time <= 0) {
        auto it = events_.find(e.function);
        if (it != events_.end() && it->second) it->second();
      }
}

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

void Animator::consume(const AnimTransition& t) {
  for (auto& c : t.conditions)
    if (c.kind == AnimCondition::Kind::Trigger) triggers_.erase(c.param);
}

void Animator::apply(const AnimState& s, float t) {
  if (!s.clip || !object()) return;
  for (auto& tr : s.clip->tracks) {
    if (!tr.apply) continue;
    Object* target = object()->find_path(tr.path);
    if (target) tr.apply(*target, tr.sample(t));
  }
}

void Animator::fire_events(const AnimState& s, float t0, float t1, bool wrapped) {
  if (!s.clip) return;
  auto lifecheck = life();
  for (auto& e : s.clip->events) {
    bool hit = wrapped ? (e.time > t0 || e.time <= t1) : (e.time > t0 && e.time <= t1);
    if (!hit || e.time <= 0) continue;
    auto it = events_.find(e.function);
    if (it == events_.end() || !it->second) {
      if (unbound_logged_.insert(e.function).second) log("animation event without receiver: " + e.function);
      continue;
    }
    auto fn = it->second;
    fn();
    if (lifecheck.expired()) return;
  }
}

void Animator::step(float dt) {
  if (!animate) return;
  for (size_t li = 0; li < layers.size(); ++li) {
    auto& l = layers[li];
    if (l.states.empty()) continue;
    if (l.current < 0) enter(l, std::clamp(l.default_state, 0, static_cast<int>(l.states.size()) - 1));
    // Transitions: the first whose conditions hold, from this state or any state.
    for (int guard = 0; guard < 4; ++guard) {
      const AnimTransition* chosen = nullptr;
      for (auto& t : l.transitions) {
        if (t.from != -1 && t.from != l.current) continue;
        if (t.from == -1 && t.to == l.current && !t.can_self) continue;
        if (t.exit_time && normalized_time(static_cast<int>(li)) < 1.f) continue;
        if (t.conditions.empty() && !t.exit_time) continue;
        if (!conditions_met(t)) continue;
        chosen = &t;
        break;
      }
      if (!chosen) break;
      consume(*chosen);
      enter(l, std::clamp(chosen->to, 0, static_cast<int>(l.states.size()) - 1));
      if (life().expired()) return;
    }
    auto& s = l.states[l.current];
    float dur = s.clip ? s.clip->duration : 0;
    float t0 = l.time;
    float t1 = t0 + dt * s.speed;
    bool wrapped = false;
    if (s.clip && s.clip->loop && dur > 0 && t1 > dur) {
      t1 = std::fmod(t1, dur);
      wrapped = true;
    } else if (dur > 0 && t1 > dur) {
      t1 = dur;
    }
    if (!s.clip || (t0 >= dur && !s.clip->loop)) {
      l.time = s.clip ? dur : t1;
      continue;
    }
    l.time = t1;
    apply(s, t1);
    fire_events(s, t0, t1, wrapped);
    if (life().expired()) return;
  }
}

void animators_step(float dt) {
  auto list = registry();  // events may create or destroy animators
  for (Animator* a : list) {
    auto& r = registry();
    if (std::find(r.begin(), r.end(), a) == r.end()) continue;
    if (!a->is_active_and_enabled()) continue;
    a->step(dt);
  }
}

}  // namespace engine
