// Standard error, for reports that must reach the sysop even when the local screen goes away.
#pragma once

#include <string_view>

namespace platform {

// Writes the text as it is; a closed or broken standard error is ignored.
void ReportOnStandardError(std::string_view text);

// A copy of every report, for the door's log; none when null.
using ReportCopy = void (*)(std::string_view text);
void SetReportCopy(ReportCopy copy);

}  // namespace platform
