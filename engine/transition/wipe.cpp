#include "engine/transition/wipe.h"

#include <algorithm>
#include <cmath>

#include "engine/time/time.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {
float seconds(float v) { return std::isfinite(v) && v > 0 ? v : 0.f; }
float smooth(float t) { return t * t * (3 - 2 * t); }
}  // namespace

void ScreenWipe::prepare_in() {
  phase_ = Phase::PreparedIn;
  progress_ = 1;
  elapsed_ = 0;
}

void ScreenWipe::start_in() {
  if (phase_ != Phase::PreparedIn) prepare_in();
  phase_ = Phase::In;
  elapsed_ = 0;
  if (in_total() <= 0) advance(0);
}

void ScreenWipe::prepare_out() {
  phase_ = Phase::PreparedOut;
  progress_ = 0;
  elapsed_ = 0;
}

void ScreenWipe::start_out() {
  if (phase_ != Phase::PreparedOut) prepare_out();
  phase_ = Phase::Out;
  elapsed_ = 0;
}

float ScreenWipe::duration() const { return seconds(delay) + seconds(out_duration); }
float ScreenWipe::in_total() const { return seconds(delay) + seconds(in_duration); }

float ScreenWipe::duration(const std::vector<ScreenWipe*>& wipes) {
  float d = 0;
  for (auto* w : wipes)
    if (w) d = std::max(d, w->duration());
  return d;
}

void ScreenWipe::advance(float dt) {
  if (!running()) return;
  if (std::isfinite(dt) && dt > 0) elapsed_ += dt;
  bool out = phase_ == Phase::Out;
  float len = seconds(out ? out_duration : in_duration);
  float t = elapsed_ - seconds(delay);
  // A tiny tolerance so a wait of exactly the duration in whole frames sees the end.
  float k = len > 0 ? clamp01(t / len) : (t >= -1e-4f ? 1.f : 0.f);
  if (t >= len - 1e-4f) k = 1;
  progress_ = out ? k : 1 - k;
  if (k < 1) return;
  phase_ = Phase::Idle;
  if (out && on_out_finished) {
    auto fn = on_out_finished;  // the handler may replace it (or load a scene)
    fn();
  }
}

void ScreenWipe::update() { advance(delta_time()); }

float ScreenWipe::coverage(Vec2 p) const {
  if (progress_ <= 0) return 0;
  if (progress_ >= 1) return 1;
  const auto& cv = ui::canvas();
  float soft = std::clamp(std::isfinite(softness) ? softness : 0.f, 0.f, 1.f);
  if (style == Style::Sweep) {
    // The covered edge runs from the left edge across to beyond the right one.
    float span = cv.width * (1 + soft);
    float edge = progress_ * span;
    float band = std::max(cv.width * soft, 1e-3f);
    return clamp01((edge - p.x) / band);
  }
  // A clear circle around the centre that shrinks to nothing as the cover closes.
  float half_diag = std::sqrt(cv.width * cv.width + cv.height * cv.height) / 2;
  float band = std::max(half_diag * soft, 1e-3f);
  float radius = (1 - progress_) * (half_diag + band);
  float dx = p.x - cv.width / 2, dy = p.y - cv.height / 2;
  float d = std::sqrt(dx * dx + dy * dy);
  return smooth(clamp01((d - radius + band) / band));
}

}  // namespace engine
