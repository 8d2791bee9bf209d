#pragma once
// The plain colours the screens' controllers tint and fade their objects to. The scenes' own
// palette, that of their art, panels and labels, is kit's (src/scenes/kit.h).
#include "engine/core/types.h"

namespace vellmira {

inline constexpr engine::Color kBlack{0, 0, 0, 1};
inline constexpr engine::Color kWhite{1, 1, 1, 1};
inline constexpr engine::Color kRed{1, 0, 0, 1};
inline constexpr engine::Color kClearBlack{0, 0, 0, 0};     // black faded out
inline constexpr engine::Color kDimBack{0, 0, 0, 0.7843f};  // the dimmed screen behind a panel

}  // namespace vellmira
