#include "engine/time/time.h"

namespace engine {

Clock& clock() {
  static Clock c;
  return c;
}
void reset_clock() { clock() = Clock{}; }

std::mt19937_64& Random::gen() {
  static std::mt19937_64 g(kDefaultSeed);
  return g;
}
void Random::seed(uint64_t s) { gen().seed(s); }
int Random::range(int min, int max) {
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(gen());
}
float Random::range(float min, float max) {
  if (max <= min) return min;
  return std::uniform_real_distribution<float>(min, max)(gen());
}

}  // namespace engine
