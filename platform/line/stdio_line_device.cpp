// Standard input and output as the caller's line.
#include "platform/line/stdio_line_device.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

StdioLineDevice::StdioLineDevice() : FdLineDevice(STDIN_FILENO, STDOUT_FILENO) {}

StdioLineDevice::~StdioLineDevice() {
  Close();
}

bool StdioLineDevice::Start(std::string* error) {
  savedInFlags_ = fcntl(STDIN_FILENO, F_GETFL);
  if (savedInFlags_ < 0) {
    if (error) *error = std::string("standard input: ") + std::strerror(errno);
    return false;
  }
  savedOutFlags_ = fcntl(STDOUT_FILENO, F_GETFL);
  if (savedOutFlags_ < 0) {
    if (error) *error = std::string("standard output: ") + std::strerror(errno);
    return false;
  }
  terminal_ = tcgetattr(STDIN_FILENO, &savedTermios_) == 0;
  if (terminal_) {
    termios raw = savedTermios_;
    cfmakeraw(&raw);
    // When the caller's output goes to the same terminal, the kernel acts on the caller's XOFF
    // at once (IXANY: any byte releases it); elsewhere the driver keeps the rule.
    struct stat in {
    }, out{};
    kernelFlow_ = fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
                  S_ISCHR(in.st_mode) && in.st_rdev == out.st_rdev && S_ISCHR(out.st_mode);
    if (kernelFlow_) raw.c_iflag |= IXON | IXANY;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  // Writes must give up at the deadline; a blocking write to a caller who stopped reading could
  // not.
  fcntl(STDIN_FILENO, F_SETFL, savedInFlags_ | O_NONBLOCK);
  fcntl(STDOUT_FILENO, F_SETFL, savedOutFlags_ | O_NONBLOCK);
  started_ = true;
  return true;
}

void StdioLineDevice::Release() {
  if (!started_) return;
  started_ = false;
  // TCSANOW: draining first could wait forever on a caller who stopped reading.
  if (terminal_) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios_);
  fcntl(STDIN_FILENO, F_SETFL, savedInFlags_);
  fcntl(STDOUT_FILENO, F_SETFL, savedOutFlags_);
}

std::unique_ptr<LineDevice> OpenStdioLine(std::string* error) {
  // The device takes no descriptor of its own (which would fill a closed 0 or 1): Start's own
  // look at the two says when either is closed.
  auto device = std::make_unique<StdioLineDevice>();
  if (!device->Start(error)) return nullptr;
  return device;
}

}  // namespace platform
