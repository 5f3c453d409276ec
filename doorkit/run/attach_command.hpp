// parleybox --attach [NODE]: the sysop's view of the running doors from any terminal.
#pragma once

#include <optional>
#include <string>

namespace doorkit {

// Lists the running nodes, or attaches to one, in the runtime directory given (empty for the
// default one); gives the exit code.
int RunAttach(std::optional<int> node, const std::string& runtimeDir);

}  // namespace doorkit
