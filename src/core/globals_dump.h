#pragma once
// The state record as JSON: every field by name, arrays as JSON arrays (scripted-run dumps).
#include <nlohmann/json.hpp>

namespace vellmira {

nlohmann::json globals_to_json();

}  // namespace vellmira
