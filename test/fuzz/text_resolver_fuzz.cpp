// The text-code resolver on any code in any language value; a literal part always comes
// back as the text it holds.
#include "src/core/globals.h"
#include "src/core/language.h"
#include "test/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vmfuzz::boot_once();
  vmfuzz::Bytes in(data, size);
  const uint8_t lang = in.byte();
  vellmira::globals::language = lang < 200 ? lang % 10 : static_cast<int8_t>(lang);  // 0..9, some negative
  const std::string code(in.rest());
  (void)vellmira::languageSet::Resolve(code);

  std::string bare;  // what a literal part holds once its markers are dropped
  for (char c : code)
    if (c != engine::kPlainOpen && c != engine::kPlainClose) bare += c;
  VM_FUZZ_CHECK(vellmira::languageSet::Resolve(vellmira::literal_part(code)) == bare);
  return 0;
}
