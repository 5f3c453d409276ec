// Standard error, for reports that must reach the sysop even when the local screen goes away.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes the text as it is; a closed or broken standard error is ignored.
void ReportOnStandardError(std::string_view text);

// A text from outside (an argument, a path) as a message shows it: control bytes as \xNN, so that
// the message stays one line and nothing in it acts on the terminal it is read on.
std::string EscapeControlBytes(std::string_view text);

}  // namespace platform
