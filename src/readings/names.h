#pragma once
// Profile and player names: when a name counts as blank, and how its length is counted.
#include <cstddef>
#include <string_view>

namespace vellmira::readings {

// Whether a stored or typed name counts as blank: empty, the English "no name" that stores
// hold from their first run, or the blank text (200|4) of any of the eight languages. A
// blank name is never stored as a name and shows as the blank text of the current language.
bool is_blank_name(std::string_view name);

// The length of a name in characters (code points). The one count for the shortest name
// accepted and for the character limit of the name fields.
std::size_t name_length(std::string_view utf8);
inline constexpr std::size_t kShortestName = 3;
inline constexpr int kLongestName = 24;

}  // namespace vellmira::readings
