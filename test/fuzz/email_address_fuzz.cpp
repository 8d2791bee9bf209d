// The address check on any text: it answers (no crash, no runaway search), refuses texts
// over the length cap, and finds an address only in a text that has an "@".
#include <algorithm>

#include "src/textentry/input_emails.h"
#include "test/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view s(reinterpret_cast<const char*>(data), size);
  const bool ok = vellmira::is_valid_email_address(s);
  if (s.size() > vellmira::kMaxEmailLength) VM_FUZZ_CHECK(!ok);
  if (ok) VM_FUZZ_CHECK(s.find('@') != std::string_view::npos);
  return 0;
}
