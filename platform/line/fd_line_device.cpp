// Reading what the kernel holds and the deadline-bounded writes shared by the tty, socket and
// standard-input lines.
#include "platform/line/fd_line_device.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/services/services.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/wakeup.hpp"

namespace platform {

namespace {

int64_t NowMs() {
  if (Clock* clock = Current().clock) return clock->MonotonicMs();
  return ReadMonotonicMs();
}

bool HungUp(short revents) {
  return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

bool FdLineDevice::Carrier() {
  if (!gone_ && HangupReceived()) MarkGone();
  return !gone_ && ModemCarrier();
}

void FdLineDevice::TakeInput(size_t max, short revents) {
  if (gone_ || closed_) return;
  if (HangupReceived()) {
    MarkGone();
    return;
  }
  uint8_t buf[512];
  while (max > 0) {
    const size_t want = std::min(max, sizeof buf);
    ssize_t got = read(inFd_, buf, want);
    if (got > 0) {
      if (runSink_.take != nullptr) {
        runSink_(buf, static_cast<size_t>(got));
      } else if (sink_) {
        for (ssize_t i = 0; i < got; ++i) sink_(buf[i]);
      }
      max -= static_cast<size_t>(got);
      if (static_cast<size_t>(got) < want) return;  // the kernel has nothing more just now
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !HungUp(revents)) return;
    // End of file, EIO after a hang-up, or a hang-up with nothing left to read.
    MarkGone();
    return;
  }
  // No room for more: the kernel holds the rest, but a hang-up still shows.
  if (HungUp(revents) || (revents & POLLRDHUP)) MarkGone();
}

[[gnu::cold]] WriteResult FdLineDevice::NotSent(size_t count) {
  if (gone_ || closed_) return WriteResult::kLineGone;
  if (count == 0) return WriteResult::kSent;
  MarkGone();
  return WriteResult::kLineGone;
}

[[gnu::cold]] WriteResult FdLineDevice::SendAgain(ssize_t n, const uint8_t* bytes, size_t count,
                                                  int64_t deadlineMs, size_t* written) {
  for (;;) {
    const bool interrupted = n < 0 && errno == EINTR;
    if (n < 0 && !interrupted && errno != EAGAIN && errno != EWOULDBLOCK) {
      MarkGone();  // EIO, EPIPE: the caller is gone; never retry on a dead line
      return WriteResult::kLineGone;
    }
    if (!interrupted) {
      const WriteResult r = WaitForRoom(deadlineMs);
      if (r != WriteResult::kSent) return r;
    }
    n = write(outFd_, bytes, count);
    if (n > 0) {
      *written = static_cast<size_t>(n);
      return WriteResult::kSent;
    }
  }
}

// Kept apart from the write that goes at once, which is nearly every write.
[[gnu::cold]] WriteResult FdLineDevice::WaitForRoom(int64_t deadlineMs) {
  int64_t left = deadlineMs - NowMs();
  if (left <= 0) return WriteResult::kTimedOut;
  pollfd p = {outFd_, POLLOUT, 0};
  int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
  if (r < 0 && errno != EINTR) {
    MarkGone();
    return WriteResult::kLineGone;
  }
  if (HangupReceived() || (r > 0 && HungUp(p.revents))) {
    MarkGone();
    return WriteResult::kLineGone;
  }
  return WriteResult::kSent;  // room, or a signal: the write is tried again
}

void FdLineDevice::Close() {
  if (closed_) return;
  closed_ = true;
  Release();
}

}  // namespace platform
