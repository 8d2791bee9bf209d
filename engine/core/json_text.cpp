#include "engine/core/json_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <system_error>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

constexpr std::string_view kLargestDouble = "1.7976931348623157e308";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the number token `t` (JSON's grammar) lies beyond the largest double of its sign.
bool beyond_double(std::string_view t) {
  std::size_t i = t.starts_with('-') ? 1 : 0;
  // The power of ten of the first digit that is not 0, from the digits and the exponent.
  long long first = LLONG_MIN;  // no digit other than 0 yet
  long long place = 0;          // power of ten of the digit at i, before the exponent
  std::size_t whole = i;
  while (whole < t.size() && is_digit(t[whole])) ++whole;
  place = static_cast<long long>(whole - i) - 1;
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    if (t[i] == '.') continue;
    if (t[i] != '0' && first == LLONG_MIN) first = place;
    --place;
  }
  if (first == LLONG_MIN) return false;  // a zero, however it is written
  long long exponent = 0;
  if (i < t.size()) {
    ++i;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    for (; i < t.size(); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), 1LL << 40);
    if (negative) exponent = -exponent;
  }
  const long long power = first + exponent;
  if (power != DBL_MAX_10_EXP) return power > DBL_MAX_10_EXP;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc::result_out_of_range;
}

// `text` with every number beyond the range of a double written as the largest double of its
// sign; false when there was none. Strings are passed over as they stand.
bool clamp_large_numbers(std::string_view text, std::string& out) {
  bool changed = false;
  out.clear();
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, text.size());
      out.append(text.substr(i, j - i));
      i = j;
      continue;
    }
    if (c != '-' && !is_digit(c)) {
      out += c;
      ++i;
      continue;
    }
    // A number as JSON writes it: an optional minus, 0 or digits not led by 0, a fraction, an
    // exponent. Anything else is copied as it stands, so a text that is not JSON stays so.
    std::size_t j = i + (c == '-');
    auto digits = [&] {
      const std::size_t from = j;
      while (j < text.size() && is_digit(text[j])) ++j;
      return j > from;
    };
    bool valid = j < text.size() && is_digit(text[j]);
    if (valid && text[j] == '0') ++j;
    else if (valid) digits();
    if (valid && j < text.size() && text[j] == '.') {
      ++j;
      valid = digits();
    }
    if (valid && j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
      ++j;
      if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
      valid = digits();
    }
    if (!valid) {
      out.append(text.substr(i, std::max<std::size_t>(j - i, 1)));
      i += std::max<std::size_t>(j - i, 1);
      continue;
    }
    const std::string_view token = text.substr(i, j - i);
    if (beyond_double(token)) {
      if (c == '-') out += '-';
      out += kLargestDouble;
      changed = true;
    } else {
      out.append(token);
    }
    i = j;
  }
  return changed;
}

// Passes each event on to `to`, noting whether the reading ended at a number beyond the range of
// a double (the library's error 406).
class NotingOverflow final : public JsonEvents {
 public:
  explicit NotingOverflow(JsonEvents& to) : to_(to) {}
  bool overflow = false;

  bool null() override { return to_.null(); }
  bool boolean(bool v) override { return to_.boolean(v); }
  bool number_integer(number_integer_t v) override { return to_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) override { return to_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) override { return to_.number_float(v, s); }
  bool string(string_t& v) override { return to_.string(v); }
  bool binary(binary_t& v) override { return to_.binary(v); }
  bool start_object(std::size_t n) override { return to_.start_object(n); }
  bool key(string_t& v) override { return to_.key(v); }
  bool end_object() override { return to_.end_object(); }
  bool start_array(std::size_t n) override { return to_.start_array(n); }
  bool end_array() override { return to_.end_array(); }
  bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& e) override {
    overflow = e.id == 406;
    return to_.parse_error(at, token, e);
  }

 private:
  JsonEvents& to_;
};

}  // namespace

bool read_json(std::string_view text, JsonEvents& events, const std::function<void()>& restart) {
  NotingOverflow noting(events);
  if (nlohmann::json::sax_parse(text, &noting)) return true;
  std::string clamped;
  if (!noting.overflow || !clamp_large_numbers(text, clamped)) return false;
  restart();
  return nlohmann::json::sax_parse(clamped, &events);
}

nlohmann::json parse_json(std::string_view text) {
  nlohmann::json v = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!v.is_discarded()) return v;
  // The library refuses the whole text for one number beyond a double's range.
  std::string clamped;
  if (!clamp_large_numbers(text, clamped)) return v;
  return nlohmann::json::parse(clamped, nullptr, /*allow_exceptions=*/false);
}

std::string dump_json(const nlohmann::json& v, int indent, bool replace_invalid_utf8) {
  return v.dump(indent, ' ', false,
                replace_invalid_utf8 ? nlohmann::json::error_handler_t::replace
                                     : nlohmann::json::error_handler_t::strict);
}

}  // namespace engine
