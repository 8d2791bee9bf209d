#include "engine/core/json_text.h"

#include <nlohmann/json.hpp>

namespace engine {

nlohmann::json parse_json(std::string_view text) {
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

std::string dump_json(const nlohmann::json& v, int indent, bool replace_invalid_utf8) {
  return v.dump(indent, ' ', false,
                replace_invalid_utf8 ? nlohmann::json::error_handler_t::replace
                                     : nlohmann::json::error_handler_t::strict);
}

}  // namespace engine
