#pragma once
// A JSON integer read as an int, for values from files the program does not control.
#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace engine {

// The int a JSON value holds, or nothing when it is no integer or lies outside the int range.
// Unsigned and signed JSON integers are compared as what they are, never wrapped (a stored
// 18446744073709551615 is out of range, not -1).
inline std::optional<int> json_int(const nlohmann::json& v) {
  constexpr auto lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(hi)) return static_cast<int>(u);
  } else if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i >= lo && i <= hi) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace engine
