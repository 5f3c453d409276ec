// Writes with a budget: write(2) until done, poll(2) for room, give up when the time is spent.
#include "platform/system/fd_write.hpp"
#include "platform/system/clock.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

namespace {}  // namespace

// Tries write(2) first on each pass and looks at the clock only when the descriptor is full, so a
// budget of 0 still gets one attempt. Each return goes through finish, so *written holds the
// partial count after a failure or a timeout too.
WriteOutcome WriteWithin(int fd, std::string_view data, int budgetMs, std::size_t* written) {
  std::size_t done = 0;
  auto finish = [&](WriteOutcome outcome) {
    if (written != nullptr) *written = done;
    return outcome;
  };
  if (fd < 0) return finish(WriteOutcome::kFailed);
  const int64_t deadline = ReadMonotonicMs() + budgetMs;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return finish(WriteOutcome::kFailed);
    // The deadline is fixed once, so partial progress does not restart the budget. When poll runs
    // out, the loop tries one last write before this ends it.
    int64_t left = deadline - ReadMonotonicMs();
    if (left <= 0) return finish(WriteOutcome::kTimedOut);
    pollfd p{fd, POLLOUT, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno != EINTR) return finish(WriteOutcome::kFailed);
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
      return finish(WriteOutcome::kFailed);
    }
  }
  return finish(WriteOutcome::kDone);
}

}  // namespace platform
