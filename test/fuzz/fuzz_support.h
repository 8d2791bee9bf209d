#pragma once
// Shared pieces of the libFuzzer targets: the app booted once per process (for the
// language tables on "Game"), a reader that takes bytes off the front of an input, and a
// check that aborts with a message, so the fuzzer reports the input that broke it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "test/support/harness.h"

namespace vmfuzz {

// Boots scene `scene` headless once; the harness lives until the process ends.
inline void boot_once(const char* scene = "start") {
  static vmtest::Harness* h = [scene] {
    auto* p = new vmtest::Harness();
    if (!p->boot({.scene = scene})) {
      std::fprintf(stderr, "fuzz: scene %s did not boot\n", scene);
      std::abort();
    }
    return p;
  }();
  (void)h;
}

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  int32_t int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
  }
  std::string_view rest() {
    std::string_view r(reinterpret_cast<const char*>(p_), n_);
    p_ += n_, n_ = 0;
    return r;
  }
  size_t left() const { return n_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

#define VM_FUZZ_CHECK(cond)                                                               \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

}  // namespace vmfuzz
