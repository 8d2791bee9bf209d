#pragma once
// Names shown on the reading screens.
#include <string>
#include <string_view>

namespace vellmira::readings {

// Whether a profile name counts as blank: empty, or the no-name placeholder (text 200|4 of
// any language, or its English wording "no name").
bool is_blank_name(std::string_view name);

}  // namespace vellmira::readings
