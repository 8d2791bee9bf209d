#pragma once
// Profile and player names: when a name counts as blank, and how its length is counted.
#include <cstddef>
#include <string>
#include <string_view>

namespace vellmira::readings {

// Whether a stored or typed name counts as blank: empty, the English "no name" that stores
// hold from their first run, or the blank text (200|4) of any of the eight languages. A
// blank name is never stored as a name and shows as the blank text of the current language.
bool is_blank_name(std::string_view name);

// The one rule for the names of profiles and group players, counted in characters (code
// points): a name shorter than kShortestName is refused; one longer than kLongestName keeps
// its first kLongestName (the name fields, and the on-screen keyboard typing into them, stop
// there).
std::size_t name_length(std::string_view utf8);
inline constexpr std::size_t kShortestName = 3;
inline constexpr int kLongestName = 24;
bool name_too_short(std::string_view utf8);
std::string kept_name(std::string_view utf8);

// The name of group player `player` (1..5) while the player has typed none: the word for
// player in the form of the player's group gender (200|35, the woman's form 200|13), a plain
// space and the number. As a text code, and as the text of the current language.
std::string default_player_code(int player);
std::string default_player_name(int player);

}  // namespace vellmira::readings
