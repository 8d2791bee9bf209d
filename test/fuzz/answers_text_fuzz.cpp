// The stored answers text: any text parses into an array, and that array's text parses back
// into the same array and the same text.
#include "src/core/globals.h"
#include "test/fuzz/fuzz_support.h"

using vellmira::globals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  globals::Answers a{};
  globals::parse_answers_text(text, a);
  const std::string stored = globals::answers_to_text(a);
  globals::Answers b{};
  b.fill(-7);  // every slot must come from the text
  globals::parse_answers_text(stored, b);
  VM_FUZZ_CHECK(a == b);
  VM_FUZZ_CHECK(globals::answers_to_text(b) == stored);
  return 0;
}
