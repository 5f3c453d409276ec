// A serial line that the BBS handed down as a descriptor (DOOR32.SYS comm type 1).
#pragma once

#include <memory>
#include <string>

#include "platform/line/line_device.hpp"

namespace platform {

// Opens the terminal device behind the descriptor afresh, so the run's non-blocking mode never
// touches the BBS's own descriptor; nothing, with the reason, when it is no terminal.
std::unique_ptr<LineDevice> OpenInheritedTtyLine(int fd, std::string* error);

}  // namespace platform
