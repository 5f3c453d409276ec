// The durations --since takes.
#include "doorkit/session/duration_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace doorkit {
namespace {

// The refused texts each break one rule: "1h " has a blank where a second number would start, and
// "9999999999s" has ten digits, one too many. Zero is a valid duration, distinct from no value.
TEST(DurationText, Durations) {
  const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
      {"90s", 90},
      {"30m", 1800},
      {"12h", 43200},
      {"2d", 172800},
      {"1w", 604800},
      {"1d12h", 129600},
      {"0m", 0},
      {"", std::nullopt},
      {"12", std::nullopt},
      {"h", std::nullopt},
      {"3y", std::nullopt},
      {"-1h", std::nullopt},
      {"1h ", std::nullopt},
      {"9999999999s", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(ParseDuration(text), seconds) << text;
}

}  // namespace
}  // namespace doorkit
