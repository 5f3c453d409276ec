// The inherited serial descriptor, reopened by its device name.
#include "platform/line/inherited_tty_line.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/line/tty_line_device.hpp"

namespace platform {

// Checks that the descriptor is a terminal, asks for its device name and hands that name to
// OpenTtyLine, whose line it returns; fd itself is neither changed nor closed here.
std::unique_ptr<LineDevice> OpenInheritedTtyLine(int fd, std::string* error) {
  const std::string what = "descriptor " + std::to_string(fd);
  if (fd < 0 || !isatty(fd)) {
    if (error) *error = what + " is not a terminal device";
    return nullptr;
  }
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) {
    if (error) *error = what + ": " + std::strerror(errno);
    return nullptr;
  }
  return OpenTtyLine(name, error);
}

}  // namespace platform
