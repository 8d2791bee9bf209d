/*
 * Keeps the clock and the random generator as function-local statics, each built on first use and
 * shared by its callers.
 */
#include "engine/time/time.h"

#include <random>

namespace engine {

Clock& clock() {
  static Clock c;
  return c;
}
void reset_clock() { clock() = Clock{}; }

namespace {
// The one generator behind Random.
std::mt19937_64& random_generator() {
  static std::mt19937_64 g(Random::kDefaultSeed);
  return g;
}
}  // namespace

void Random::seed(uint64_t s) { random_generator().seed(s); }
int Random::range(int min, int max) {
  if (max <= min) return min;
  // The distribution includes both ends, so max - 1 keeps max out: range(0, 3) gives 0, 1 or 2.
  return std::uniform_int_distribution<int>(min, max - 1)(random_generator());
}
float Random::range(float min, float max) {
  if (max <= min) return min;
  return std::uniform_real_distribution<float>(min, max)(random_generator());
}

}  // namespace engine
