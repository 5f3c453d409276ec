// Standard error, for reports that must reach the sysop even when the local screen goes away.
#pragma once

#include <string_view>

namespace platform {

// Writes the text as it is; a closed or broken standard error is ignored.
void ReportOnStandardError(std::string_view text);

}  // namespace platform
