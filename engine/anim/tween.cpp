/*
 * Moves values over time from one pool shared by the whole program. The tween_ starters describe a
 * change as start, end, duration and setter and hand it to tween_start, which stores a record and
 * returns a TweenRef holding only its id. Starting writes nothing: each call of tweens_step checks
 * lives, uses up delays, eases, writes the values and then calls back. Cancelling or finishing
 * only marks a record, which is erased at the end of a step or in tweens_drop_dead. Tweens started
 * inside a step wait in a second list and first move in the next step.
 */
#include "engine/anim/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "engine/ui/text.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas of equal steepness, each shifted to its own centre and raised so that neighbours
// meet at 1. At t = 1/2.75 the first gives 7.5625 / 7.5625 = 1; the second, centred on 1.5/2.75,
// gives 0.25 + 0.75 = 1 there and dips to 0.75 in its middle. Changing one constant alone opens a
// jump between the pieces.
float out_bounce(float t) {
  const float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

struct TweenRec {
  unsigned id = 0;
  std::vector<LifeWatch> guards;
  LifeWatch target;
  TweenSetup setup;
  Ease curve = Ease::Linear;
  // Time still to wait; tweens_step counts it down and passes what is left over on to elapsed,
  // which therefore excludes the delay.
  float delay = 0;
  float elapsed = 0;
  bool begun = false;
  bool unscaled = false;
  // Set for finished tweens and dead ones as well as cancelled ones, because tweens_step erases by
  // this flag alone.
  bool cancelled = false;
  std::function<void(float)> update1;
  std::function<void(const TweenValues&)> update_values;
  std::function<void()> complete;
};

struct TweenPool {
  std::vector<TweenRec> live;
  std::vector<TweenRec> added;  // started during a step
  unsigned next_id = 1;
  bool stepping = false;
  // The pointer is good only until its list grows or is erased from, so use it at once and look
  // the id up again later. Marked records are still found until they are erased.
  TweenRec* find(unsigned id) {
    for (auto& t : live)
      if (t.id == id) return &t;
    for (auto& t : added)
      if (t.id == id) return &t;
    return nullptr;
  }
};

TweenPool& pool() {
  static TweenPool p;
  return p;
}

// Leaves the cancelled flag out, since tweens_step sets that flag before it decides whether the
// completion callback may run.
bool guards_alive(const TweenRec& t) {
  if (t.target.expired()) return false;
  for (auto& g : t.guards)
    if (g.expired()) return false;
  return true;
}

bool alive(const TweenRec& t) { return !t.cancelled && guards_alive(t); }

// Takes k after easing, so it may lie outside 0..1 for the back and elastic curves. Before the
// end, components from n upwards stay 0.
TweenValues at(const TweenRec& t, float k) {
  if (k == 1.f) return t.setup.to;  // exactly the end value
  TweenValues v{};
  for (int i = 0; i < t.setup.n && i < 4; ++i) v[i] = lerp(t.setup.from[i], t.setup.to[i], k);
  return v;
}

}  // namespace

float ease(Ease e, float t) {
  // Both ends are settled before the formulas, so curves that only approach their limit still land
  // on it: OutExpo's formula at 1 would give 1 - 2^-10, about 0.999.
  if (!(t > 0)) return 0;  // NaN included
  if (t >= 1) return 1;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.f) / 2;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1 - std::pow(1 - t, 5.f);
    case Ease::InOutQuint:
      return t < 0.5f ? 16 * std::pow(t, 5.f) : 1 - std::pow(-2 * t + 2, 5.f) / 2;
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2.f, 10 * t - 10);
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.f, -10 * t);
    case Ease::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - std::pow(-2 * t + 2, 2.f)) + 1) / 2;
    case Ease::InBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      return c3 * t * t * t - c1 * t * t;
    }
    // Overshoots before settling: at t = 0.5 this is 1 - 0.338 + 0.425, about 1.088, so a setter
    // can receive values beyond the end value.
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    }
    case Ease::InOutBack: {
      const float c2 = 1.70158f * 1.525f;
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    }
    case Ease::InElastic:
      if (t == 0 || t == 1) return t;
      return -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * (2 * kPi / 3));
    case Ease::OutElastic:
      if (t == 0 || t == 1) return t;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
    case Ease::InOutElastic: {
      if (t == 0 || t == 1) return t;
      const float c5 = (2 * kPi) / 4.5f;
      return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
    }
    // The in form is the out form mirrored in time and value, and the in-out form squeezes one of
    // each into half the range. At t = 0.25 InOutBounce gives (1 - out_bounce(0.5)) / 2 = (1 -
    // 0.765625) / 2, about 0.117.
    case Ease::InBounce: return 1 - out_bounce(1 - t);
    case Ease::OutBounce: return out_bounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - out_bounce(1 - 2 * t)) / 2 : (1 + out_bounce(2 * t - 1)) / 2;
  }
  return t;
}

TweenRef tween_start(LifeWatch target, TweenSetup setup) {
  auto& p = pool();
  TweenRec r;
  r.id = p.next_id++;
  // After the counter overflows it skips 0, the id of an empty TweenRef, which must match no
  // record.
  if (p.next_id == 0) p.next_id = 1;
  r.target = std::move(target);
  r.setup = std::move(setup);
  // While a step walks the live list, an append could reallocate it under the loop's reference, so
  // a tween started by a callback goes to the other list.
  unsigned id = r.id;
  (p.stepping ? p.added : p.live).push_back(std::move(r));
  return TweenRef(id);
}

// Looks the record up afresh for each setter and does nothing when the id is gone, so chaining
// also works on the empty reference a starter returns for a null target. The body is a single
// macro argument: a comma outside parentheses would split it.
#define TWEEN_EDIT(body)            \
  if (auto* t = pool().find(id_)) { \
    body;                           \
  }                                 \
  return *this

TweenRef& TweenRef::ease(Ease e) { TWEEN_EDIT(t->curve = e); }
// Given to a tween that has already begun, this pauses it where it is: elapsed is kept and the
// start value is not read again.
TweenRef& TweenRef::delay(float s) { TWEEN_EDIT(t->delay = std::max(0.f, s)); }
TweenRef& TweenRef::on_update(std::function<void(float)> f) {
  TWEEN_EDIT(t->update1 = std::move(f));
}
TweenRef& TweenRef::on_update_values(std::function<void(const TweenValues&)> f) {
  TWEEN_EDIT(t->update_values = std::move(f));
}
TweenRef& TweenRef::on_complete(std::function<void()> f) { TWEEN_EDIT(t->complete = std::move(f)); }
// A null component adds no guard, and each call adds another one rather than replacing the last.
TweenRef& TweenRef::owner(const Component* c) { TWEEN_EDIT(if (c) t->guards.push_back(c->life())); }
TweenRef& TweenRef::guard(LifeWatch w) { TWEEN_EDIT(t->guards.push_back(std::move(w))); }
TweenRef& TweenRef::real_time(bool on) { TWEEN_EDIT(t->unscaled = on); }
#undef TWEEN_EDIT

// Only marks the record, so it may be called from a callback while tweens_step is on that same
// record. The completion callback is not run by it.
void TweenRef::cancel() {
  if (auto* t = pool().find(id_)) t->cancelled = true;
}
// True during the start delay too, and already false inside the tween's own completion callback.
bool TweenRef::running() const {
  auto* t = pool().find(id_);
  return t && alive(*t);
}

namespace {
LifeWatch owner_life(const Component* owner) {
  // A tween of a plain value lives as long as its owner; without one it runs to its end.
  static LifeToken forever = std::make_shared<char>(0);
  return owner ? owner->life() : LifeWatch(forever);
}

// A tween of n values of a live target: `read` gives them now and again when the tween begins
// to run (after its start delay), `write` sets them on each step.
TweenRef tween_target(LifeWatch life, int n, TweenValues to, float d, std::function<TweenValues()> read,
                      std::function<void(const TweenValues&)> write) {
  // The reading taken here stands only until the tween begins. A linear move to x = 10 with a
  // delay, created at x = 0, whose target has reached x = 4 when the delay ends, runs from 4 and
  // is at 7 halfway.
  TweenSetup s;
  s.read_from = std::move(read);
  s.from = s.read_from(), s.to = to, s.n = n, s.duration = d;
  s.apply = std::move(write);
  return tween_start(std::move(life), std::move(s));
}
}  // namespace

// The start value is fixed by the caller, as no read_from is set. The owner's life becomes the
// tween's target, so tween_cancel_all on the object holding that component reaches it, while a
// tween without an owner can be ended only through its reference or tween_reset.
TweenRef tween_value(const Component* owner, float from, float to, float d, std::function<void(float)> set) {
  TweenSetup s;
  s.from = {from}, s.to = {to}, s.n = 1, s.duration = d;
  s.apply = [set = std::move(set)](const TweenValues& v) {
    if (set) set(v[0]);
  };
  return tween_start(owner_life(owner), std::move(s));
}

TweenRef tween_value2(const Component* owner, Vec2 from, Vec2 to, float d, std::function<void(Vec2)> set) {
  TweenSetup s;
  s.from = {from.x, from.y}, s.to = {to.x, to.y}, s.n = 2, s.duration = d;
  s.apply = [set = std::move(set)](const TweenValues& v) {
    if (set) set({v[0], v[1]});
  };
  return tween_start(owner_life(owner), std::move(s));
}

TweenRef tween_value3(const Component* owner, Vec3 from, Vec3 to, float d, std::function<void(Vec3)> set) {
  TweenSetup s;
  s.from = {from.x, from.y, from.z}, s.to = {to.x, to.y, to.z}, s.n = 3, s.duration = d;
  s.apply = [set = std::move(set)](const TweenValues& v) {
    if (set) set({v[0], v[1], v[2]});
  };
  return tween_start(owner_life(owner), std::move(s));
}

TweenRef tween_color(const Component* owner, Color from, Color to, float d, std::function<void(Color)> set) {
  TweenSetup s;
  s.from = {from.r, from.g, from.b, from.a}, s.to = {to.r, to.g, to.b, to.a}, s.n = 4, s.duration = d;
  s.apply = [set = std::move(set)](const TweenValues& v) {
    if (set) set({v[0], v[1], v[2], v[3]});
  };
  return tween_start(owner_life(owner), std::move(s));
}

// The lambdas keep a raw pointer. What stops them from using it after the object is destroyed is
// its life passed as the target, which tweens_step checks before it reads or writes; the other
// target tweens below rely on the same pairing.
TweenRef tween_move(Object* o, Vec2 to, float d) {
  if (!o) return {};
  return tween_target(
      o->life(), 2, {to.x, to.y}, d,
      [o] {
        auto p = o->rect().anchored_position;
        return TweenValues{p.x, p.y};
      },
      [o](const TweenValues& v) {
        o->rect().anchored_position = {v[0], v[1]};
      });
}

TweenRef tween_move3(Object* o, Vec3 to, float d) {
  if (!o) return {};
  return tween_target(
      o->life(), 3, {to.x, to.y, to.z}, d,
      [o] {
        auto& r = o->rect();
        return TweenValues{r.anchored_position.x, r.anchored_position.y, r.depth};
      },
      [o](const TweenValues& v) {
        o->rect().anchored_position = {v[0], v[1]};
        o->rect().depth = v[2];
      });
}

TweenRef tween_scale(Object* o, Vec3 to, float d) {
  if (!o) return {};
  return tween_target(
      o->life(), 3, {to.x, to.y, to.z}, d,
      [o] {
        auto sc = o->rect().scale;
        return TweenValues{sc.x, sc.y, sc.z};
      },
      [o](const TweenValues& v) {
        o->rect().scale = {v[0], v[1], v[2]};
      });
}

// Interpolates the plain number without taking the shorter way round: from 350 to 10 a linear turn
// passes 180 at its middle.
TweenRef tween_rotate(Object* o, float deg, float d) {
  if (!o) return {};
  return tween_target(
      o->life(), 1, {deg}, d, [o] { return TweenValues{o->rect().rotation}; },
      [o](const TweenValues& v) { o->rect().rotation = v[0]; });
}

TweenRef tween_size(Object* o, Vec2 to, float d) {
  if (!o) return {};
  return tween_target(
      o->life(), 2, {to.x, to.y}, d,
      [o] {
        auto sz = o->rect().size_delta;
        return TweenValues{sz.x, sz.y};
      },
      [o](const TweenValues& v) {
        o->rect().size_delta = {v[0], v[1]};
      });
}

TweenRef tween_alpha(CanvasGroup* g, float to, float d) {
  if (!g) return {};
  return tween_target(
      g->life(), 1, {to}, d, [g] { return TweenValues{g->alpha}; },
      [g](const TweenValues& v) { g->alpha = v[0]; });
}

// Writes all four channels, alpha included, so a tween_fade running on the same image competes
// with it and the one later in the pool wins each step.
TweenRef tween_color(Image* img, Color to, float d) {
  if (!img) return {};
  return tween_target(
      img->life(), 4, {to.r, to.g, to.b, to.a}, d,
      [img] {
        auto c = img->color;
        return TweenValues{c.r, c.g, c.b, c.a};
      },
      [img](const TweenValues& v) {
        img->color = {v[0], v[1], v[2], v[3]};
      });
}

// Touches alpha alone and leaves the other channels to whoever else sets them.
TweenRef tween_fade(Image* img, float alpha, float d) {
  if (!img) return {};
  return tween_target(
      img->life(), 1, {alpha}, d, [img] { return TweenValues{img->color.a}; },
      [img](const TweenValues& v) { img->color.a = v[0]; });
}

TweenRef tween_color(Text* txt, Color to, float d) {
  if (!txt) return {};
  return tween_target(
      txt->life(), 4, {to.r, to.g, to.b, to.a}, d,
      [txt] {
        auto c = txt->color();
        return TweenValues{c.r, c.g, c.b, c.a};
      },
      [txt](const TweenValues& v) {
        txt->set_color({v[0], v[1], v[2], v[3]});
      });
}

void tween_cancel_all(Object* target) {
  if (!target) return;
  // The object's own tweens and those of its components (alpha, colour).
  std::vector<LifeToken> lives{target->life().lock()};
  for (auto& c : target->components()) lives.push_back(c->life().lock());
  // Compares life tokens, not addresses, and looks only at the target: a tween that merely has
  // this object as an extra guard goes on, as do those of child objects. The null test keeps
  // tweens with an expired target from matching.
  auto same = [&](TweenRec& t) {
    auto tl = t.target.lock();
    if (tl && std::find(lives.begin(), lives.end(), tl) != lives.end()) t.cancelled = true;
  };
  for (auto& t : pool().live) same(t);
  for (auto& t : pool().added) same(t);
}

// Counts tweens still waiting out their delay and those started during the current step.
size_t tween_count() {
  size_t n = 0;
  for (auto& t : pool().live) n += alive(t);
  for (auto& t : pool().added) n += alive(t);
  return n;
}

void tweens_step(float dt, float udt) {
  auto& p = pool();
  p.stepping = true;
  for (size_t i = 0; i < p.live.size(); ++i) {
    TweenRec& t = p.live[i];
    if (!alive(t)) {
      // The erase at the end tests only the flag, so a dead tween has to be marked to be removed.
      t.cancelled = true;
      continue;
    }
    float step = t.unscaled ? udt : dt;
    // Frame steps are floats: sums within a small tolerance of a delay or a duration count
    // as reaching it, so a 1 s tween ends on the 60th frame.
    constexpr float kSlack = 1e-5f;
    // Time beyond the delay is not lost: with 0.1 s left and a step of 0.25 s, the tween begins
    // now with 0.15 s elapsed.
    if (t.delay > 0) {
      t.delay -= step;
      if (t.delay > kSlack) continue;
      step = std::max(0.f, -t.delay);
      t.delay = 0;
    }
    // Reads the start value once, after the delay and before the first write.
    if (!t.begun) {
      t.begun = true;
      if (t.setup.read_from) t.setup.from = t.setup.read_from();
    }
    t.elapsed += step;
    // A duration of zero or less finishes on this first step and avoids the division. The
    // tolerance below applies to the fraction, so it grows with the duration.
    float k = t.setup.duration <= 0 ? 1.f : clamp01(t.elapsed / t.setup.duration);
    if (k > 1.f - kSlack) k = 1.f;
    TweenValues v = at(t, ease(t.curve, k));
    if (t.setup.apply) t.setup.apply(v);
    // Callbacks may start or cancel tweens (appended to p.added); copy what we call.
    if (t.update1) {
      auto f = t.update1;
      f(v[0]);
    }
    // The callback above may have cancelled this tween or destroyed its target or a guard; then
    // neither the second callback nor the completion may run.
    if (!alive(p.live[i])) {
      p.live[i].cancelled = true;
      continue;
    }
    if (p.live[i].update_values) {
      auto f = p.live[i].update_values;
      f(v);
    }
    if (k >= 1.f) {
      // Marked before the completion callback, so running() and tween_count() no longer include
      // this tween when that callback asks, for example to start the next one.
      p.live[i].cancelled = true;  // finished
      if (guards_alive(p.live[i]) && p.live[i].complete) {
        auto f = std::move(p.live[i].complete);
        f();
      }
    }
  }
  p.stepping = false;
  // Erasing waits until the loop is over, because removing a record earlier would shift the later
  // ones under the index.
  p.live.erase(std::remove_if(p.live.begin(), p.live.end(), [](auto& t) { return t.cancelled; }),
               p.live.end());
  // Joining only now keeps a new tween from advancing in the step that started it.
  for (auto& t : p.added) p.live.push_back(std::move(t));
  p.added.clear();
}

void tweens_drop_dead() {
  auto& p = pool();
  // Called from a callback, an erase here would move records under the loop in tweens_step, which
  // drops marked ones itself.
  if (p.stepping) return;
  p.live.erase(std::remove_if(p.live.begin(), p.live.end(), [](auto& t) { return !alive(t); }),
               p.live.end());
}

// Drops the records without calling their completion callbacks. The id counter goes on, so a
// reference kept from before does not pick up the next tween started.
void tween_reset() {
  pool().live.clear();
  pool().added.clear();
}

}  // namespace engine
