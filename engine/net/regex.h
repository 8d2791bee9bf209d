#pragma once
// Regular-expression matching (ECMAScript syntax).
#include <cstddef>
#include <string_view>

namespace engine {

struct RegexOptions {
  bool whole_text = false;   // the pattern must match the whole text, not just a part of it
  bool ignore_case = false;  // letters match in either case
};

// True when `pattern` matches in `text` (anywhere, or the whole of it with whole_text). A
// text longer than `max_len` bytes is not matched and gives false (the matcher's recursion
// grows with the text). A pattern that does not compile gives false and a log line. Compiled
// patterns are cached.
bool regex_matches(std::string_view pattern, std::string_view text, std::size_t max_len,
                   RegexOptions options = {});

}  // namespace engine
