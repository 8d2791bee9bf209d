#pragma once
// The key table of the on-screen keyboard: 74 keys on two pages of four rows, each with its
// key name, key number (its highlight number), the character it types and its kind, and the
// neighbour graph that joystick navigation moves over.
#include <string>
#include <string_view>

namespace vellmira::keys {

enum class Kind { Letter, Character, Function, Caps };

struct Key {
  const char* name;
  int number;         // 1..36 letters page, 50..85 numbers page, 100 the page key
  int page;           // 1 letters, 2 numbers
  int row, position;  // row 1..4 from the top, position from 0 at the left
  Kind kind;
  const char* types;  // what a press appends; "" for function and caps keys
};

inline constexpr int kKeyCount = 74;
inline constexpr int kKeysPerPage = 37;
inline constexpr int kPageKeyNumber = 100;

// Every key, letters page first, row by row from the left.
const Key* all_keys();
// The key of that name, or null.
const Key* find(std::string_view name);
// The key that number stands for on `page` (100 is "numbers" on page 1, "letters" on 2);
// null for a number outside the table.
const Key* by_number(int number, int page);

// The neighbour of a key on its own page in a direction (a direction code, nav::), or null
// where the graph has none.
const Key* neighbour(const Key& key, int direction);

// The text a press of the key appends, caps lock applied to the letters.
std::string typed_text(const Key& key, bool capslock);

}  // namespace vellmira::keys
