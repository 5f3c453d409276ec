// Writing to standard output.
#include "platform/system/standard_output.hpp"

#include <unistd.h>

#include <cerrno>

namespace platform {

// Passes write the unsent rest until none is left, so short writes and interrupting signals lose
// nothing; empty text succeeds at once.
bool WriteStandardOutput(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace platform
