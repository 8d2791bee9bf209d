#include "engine/core/json_text.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace {

// A number beyond the range of a double reads as the largest double of its sign instead of
// failing the whole text; what is not JSON stays not JSON, and strings are left as they are.
TEST(JsonText, NumbersBeyondADoubleReadAsTheLargestAndNothingElseChanges) {
  const std::string largest = "1.7976931348623157e+308";
  struct Case {
    std::string text;
    std::string reads;  // the value written back; empty: not JSON
  };
  const Case cases[] = {
      {"[1e400]", "[" + largest + "]"},
      {"[-1e400]", "[-" + largest + "]"},
      {"[1E+999, 2]", "[" + largest + ",2]"},
      {"[1.7976931348623159e308]", "[" + largest + "]"},
      {"[1.7976931348623157e308]", "[" + largest + "]"},  // the largest itself
      {"[" + std::string(400, '1') + "]", "[" + largest + "]"},
      {"[0.000" + std::string(400, '9') + "e-10]", "[1e-13]"},  // many digits, a small value
      {"[0e999999999999999999999, 1e-400]", "[0.0,0.0]"},       // zero and below: no change
      {"{\"k\": \"1e400\", \"1e400\": 1e400}", "{\"1e400\":" + largest + ",\"k\":\"1e400\"}"},
      {"{\"k\\\"\": 1e400}", "{\"k\\\"\":" + largest + "}"},
      // Not JSON before, not JSON after.
      {"[01e400]", ""},
      {"[1.e400]", ""},
      {"[1e400.5]", ""},
      {"[-e400]", ""},
      {"[1e+]", ""},
      {"[1e400", ""},
      {"[x1e400]", ""},
      {"\"1e400", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    const nlohmann::json v = engine::parse_json(c.text);
    if (c.reads.empty()) EXPECT_TRUE(v.is_discarded());
    else EXPECT_EQ(v.is_discarded() ? "(not JSON)" : v.dump(), c.reads);
  }
}

}  // namespace
