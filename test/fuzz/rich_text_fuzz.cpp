// Rich-text parsing and line layout on any text, style and rect: the layout's lines index
// its runs, every run is valid UTF-8 and the counts agree.
#include <cmath>

#include "engine/text/layout.h"
#include "test/fuzz/fuzz_support.h"

namespace {

// Walks the text one sequence at a time: the lead byte sets how many continuation bytes (10xxxxxx)
// must follow. Empty text passes.
bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    // For example, 0xE2 masked with 0xF0 is 0xE0, so two more bytes follow; a stray 0x80 matches
    // no row and gives -1.
    const int n = c < 0x80             ? 0
                  : (c & 0xE0) == 0xC0 ? 1
                  : (c & 0xF0) == 0xE0 ? 2
                  : (c & 0xF8) == 0xF0 ? 3
                                       : -1;
    if (n < 0) return false;
    // The bound is tested before the read, so a sequence cut off by the end of the text fails.
    for (int k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vmfuzz::Bytes in(data, size);
  engine::TextStyle style;
  style.font_size = 1 + in.byte() % 160;
  const uint8_t flags = in.byte();
  style.auto_size = flags & 1;
  style.wrap = flags & 2;
  style.bold = flags & 4;
  style.alignment = static_cast<engine::TextAlignment>(in.byte() % 9);
  style.line_spacing = static_cast<int8_t>(in.byte());
  style.min_font_size = 1 + in.byte() % 40;
  // Built on the minimum (1 to 40), so the maximum is never below it and reaches 159 at most.
  style.max_font_size = style.min_font_size + in.byte() % 120;
  // A set flag gives 0 and takes no byte, which shifts what the later reads get; otherwise 1 to
  // 2041.
  const float width = (flags & 8) ? 0.f : 1 + in.byte() * 8.f;
  const float height = (flags & 16) ? 0.f : 1 + in.byte() * 8.f;
  const std::string_view text = in.rest();

  const engine::RichText rich = engine::parse_rich_text(text);
  for (const auto& r : rich.runs) VM_FUZZ_CHECK(valid_utf8(r.text));
  for (const auto& laid : {engine::layout_rich_text(style, rich, width, height),
                           engine::layout_text(style, text, width, height)}) {
    VM_FUZZ_CHECK(laid.line_count == static_cast<int>(laid.lines.size()));
    VM_FUZZ_CHECK(std::isfinite(laid.height) && std::isfinite(laid.width));
    // Summed in 64 bits so a huge first_run cannot wrap around and pass.
    for (const auto& line : laid.lines)
      VM_FUZZ_CHECK(uint64_t{line.first_run} + line.run_count <= laid.runs.size());
  }
  return 0;
}
