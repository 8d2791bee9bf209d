#pragma once
// Fixed-step clock and random numbers.
#include <cstdint>

namespace engine {

constexpr double kFixedStep = 1.0 / 60.0;

struct Clock {
  double time = 0;           // game time since start-up, seconds
  double real_time = 0;      // real time since start-up, seconds
  float delta = 0;           // game time of the current frame
  float unscaled_delta = 0;  // real time of the current frame
  long frame = 0;            // frames stepped so far
  float time_scale = 1;
};

Clock& clock();
// Back to the start-up state: time 0, frame 0, time scale 1 (tests boot many runs).
void reset_clock();
inline float time_now() { return static_cast<float>(clock().time); }
inline float real_time() { return static_cast<float>(clock().real_time); }
inline float delta_time() { return clock().delta; }
inline long frame_count() { return clock().frame; }

// Seedable random numbers (tests seed it).
class Random {
 public:
  static constexpr uint64_t kDefaultSeed = 12345;
  static void seed(uint64_t s);
  // Integer in [min, max) as the app asks for ranges; max <= min returns min.
  static int range(int min, int max);
  // Float in [min, max].
  static float range(float min, float max);
  static float value() { return range(0.f, 1.f); }
};

}  // namespace engine
