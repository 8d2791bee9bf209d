// The reading composer on random answer arrays: every test's reading is composed (in range
// values and any integer at all) and resolved in a random language; a finished mark is 0 or
// 1, and a test number outside 1..15 gives no reading and no mark.
#include "src/core/globals.h"
#include "src/core/language.h"
#include "src/readings/functions_testing.h"
#include "test/fuzz/fuzz_support.h"

using vellmira::functions_testing;
using vellmira::globals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vmfuzz::boot_once("tests");
  vmfuzz::Bytes in(data, size);
  const uint8_t mode = in.byte();
  globals::language = 1 + mode % 8;
  const int players = static_cast<int8_t>(in.byte());
  globals::Answers a{};
  for (auto& v : a) {
    if (!in.left()) break;
    const uint8_t b = in.byte();
    // Mostly small values (the ranges the cards write), sometimes any 32-bit integer.
    v = b < 0xF0 ? b % 8 : in.int32();
  }
  const std::string name(in.rest());
  for (int test = 0; test <= 16; ++test) {
    const std::string code = functions_testing::compose(&a, test, players, name);
    (void)vellmira::languageSet::Resolve(code);
    const int f = functions_testing::finished(&a, test);
    VM_FUZZ_CHECK(f == 0 || f == 1);
    if (test < 1 || test > 15) VM_FUZZ_CHECK(code.empty() && f == 0);
  }
  (void)functions_testing::compose(nullptr, 1 + mode % 15, players, name);
  return 0;
}
