#pragma once
// JSON text read and written in one place. The library's parser and writer are half the
// compile time of a file that uses them, so they are compiled once, in json_text.cpp.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

NLOHMANN_JSON_NAMESPACE_BEGIN
template <typename BasicJsonType>
struct json_sax;
NLOHMANN_JSON_NAMESPACE_END

namespace engine {

// A reader of JSON text's events (the library's SAX interface).
using JsonEvents = nlohmann::json_sax<nlohmann::json>;

// The value `text` holds; a discarded value (is_discarded()) when it is not JSON. A number
// beyond the range of a double (1e400, a 400-digit integer) reads as the largest double of its
// sign, 1.7976931348623157e308, where the library alone would refuse the whole text.
nlohmann::json parse_json(std::string_view text);
// `text` read as parse_json() reads it, event by event into `events`, without making the value:
// for a reader that keeps part of it, and a text that is not JSON costs only the bytes up to its
// fault. When a number beyond the range of a double ends the reading, `restart` is called and
// the events come again from the start, each such number as the largest double of its sign.
// False when the text is not JSON.
bool read_json(std::string_view text, JsonEvents& events, const std::function<void()>& restart);
// `v` as JSON text, `indent` spaces a level (-1: on one line). Bytes of strings that are not
// UTF-8 become U+FFFD when `replace_invalid_utf8` is set; otherwise they throw, as dump() does.
std::string dump_json(const nlohmann::json& v, int indent = -1, bool replace_invalid_utf8 = false);

}  // namespace engine
