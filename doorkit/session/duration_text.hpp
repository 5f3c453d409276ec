// Durations written as the command line takes them: "90m", "1d12h".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace doorkit {

// A duration of --since: whole numbers each followed by s, m, h, d or w ("90m", "1d12h");
// nothing for anything else.
std::optional<int64_t> ParseDuration(std::string_view text);

}  // namespace doorkit
