// Reports on standard error.
#include "platform/system/error_report.hpp"

#include <unistd.h>

#include <cerrno>

namespace platform {

void ReportOnStandardError(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace platform
