/*
 * Tells blank and too-short names from usable ones, cuts long ones, and builds a group player's
 * fallback name from gender and number.
 */
#include "src/readings/names.h"

#include "engine/text/layout.h"
#include "src/core/globals.h"
#include "src/core/language.h"
#include "src/readings/functions_testing.h"

namespace vellmira::readings {

bool is_blank_name(std::string_view name) {
  if (name.empty() || name == "no name") return true;
  for (int l = 1; l <= 8; ++l) {
    const LanguageTexts* t = language_texts(l);
    // A language whose table is absent or too short is skipped; the match is exact, so case and
    // spaces count.
    if (t && t->main.size() > 4 && name == t->main[4]) return true;
  }
  return false;
}

std::size_t name_length(std::string_view utf8) { return engine::code_point_count(utf8); }

bool name_too_short(std::string_view utf8) { return name_length(utf8) < kShortestName; }

std::string kept_name(std::string_view utf8) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character, so n counts starts only: 25 two-byte letters
  // are cut at byte 48, before the 25th.
  for (std::size_t i = 0; i < utf8.size(); ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && n++ == kLongestName)
      return std::string(utf8.substr(0, i));
  return std::string(utf8);
}

std::string default_player_code(int player) {
  return functions_testing::player_label(functions_testing::group_gender(player)) + " " +
         std::to_string(player);
}

// Any gender value but 1 takes text 35.
std::string default_player_name(int player) {
  return LoadTextMain(functions_testing::group_gender(player) == 1 ? 13 : 35) + " " +
         std::to_string(player);
}

}  // namespace vellmira::readings
