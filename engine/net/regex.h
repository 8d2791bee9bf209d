#pragma once
// Regular-expression search (ECMAScript syntax, case-sensitive, no options).
#include <cstddef>
#include <string_view>

namespace engine {

// True when `pattern` matches anywhere in `text`. A text longer than `max_len` bytes is not
// searched and gives false (the matcher's recursion grows with the text). A pattern that does
// not compile gives false and a log line. Compiled patterns are cached.
bool regex_match_unanchored(std::string_view pattern, std::string_view text, std::size_t max_len);

}  // namespace engine
