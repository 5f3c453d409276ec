// The test pty pair.
#include "test_support/pty_pair.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace test_support {

// Opens both ends of a pseudo-terminal, so that a test can type into the master end and read back
// what code writing to the terminal's path produced. The master end is also used to set the window
// size, while the modes are read from the slave end.
PtyPair::PtyPair(int columns, int rows) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  path_ = ptsname(master_);
  slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) throw std::runtime_error("cannot open " + path_);
  Resize(columns, rows);
}

PtyPair::~PtyPair() {
  if (slave_ >= 0) close(slave_);
  // Closing sets the descriptor to -1, so an earlier call by the test does not lead to a second
  // close here.
  CloseEmulator();
}

void PtyPair::Resize(int columns, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyPair::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // A write may take just part of the bytes; the rest goes out on the next turn.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string PtyPair::Received() {
  std::string out;
  if (master_ < 0) return out;
  char buffer[4096];
  // The pty hands written bytes on asynchronously; quiet for 100 ms means all is there.
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    // A hang-up without readable data also ends the loop.
    if (poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) return out;
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

termios PtyPair::Modes() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

void PtyPair::CloseEmulator() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

}  // namespace test_support
