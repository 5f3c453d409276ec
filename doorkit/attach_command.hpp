// parleybox --attach [NODE]: the sysop's view of the running doors from any terminal.
#pragma once

#include <optional>

namespace doorkit {

// Lists the running nodes, or attaches to one; gives the exit code.
int RunAttach(std::optional<int> node);

}  // namespace doorkit
