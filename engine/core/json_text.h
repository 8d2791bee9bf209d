#pragma once
// JSON text read and written in one place. The library's parser and writer are half the
// compile time of a file that uses them, so they are compiled once, in json_text.cpp.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// The value `text` holds; a discarded value (is_discarded()) when it is not JSON. A number
// beyond the range of a double (1e400, a 400-digit integer) reads as the largest double of its
// sign, 1.7976931348623157e308, where the library alone would refuse the whole text.
nlohmann::json parse_json(std::string_view text);
// `v` as JSON text, `indent` spaces a level (-1: on one line). Bytes of strings that are not
// UTF-8 become U+FFFD when `replace_invalid_utf8` is set; otherwise they throw, as dump() does.
std::string dump_json(const nlohmann::json& v, int indent = -1, bool replace_invalid_utf8 = false);

}  // namespace engine
