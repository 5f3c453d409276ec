// Standard output, for the sysop's tools run outside a call.
#pragma once

#include <string_view>

namespace platform {

// Writes all of the text; false when standard output is closed or broken (a reader gone).
bool WriteStandardOutput(std::string_view text);

}  // namespace platform
