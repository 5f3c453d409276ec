// The door's configuration file: five lines naming the BBS type, the drop-file directory, the
// BBS, the sysop and the locked rate; then the local logon or the drop file of that BBS type.
#pragma once

#include <string>
#include <vector>

#include "doorkit/text.hpp"

namespace doorkit {

// Reads the configuration named by the first positional parameter into the session, then asks
// for a name (local logon, "/L" as the second) or reads the drop file; or ends the run.
void ReadConfiguration(const std::vector<std::string>& params);
// True when the second parameter is "/L" in either case.
bool LocalLogonRequested(const std::vector<std::string>& params);

}  // namespace doorkit
