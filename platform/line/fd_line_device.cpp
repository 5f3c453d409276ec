// The receiver thread and the deadline-bounded writes shared by the tty and standard-input lines.
#include "platform/line/fd_line_device.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/services/services.hpp"
#include "platform/system/wakeup.hpp"

namespace platform {

namespace {

int64_t NowMs() {
  if (Clock* clock = Current().clock) return clock->MonotonicMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool HungUp(short revents) {
  return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

FdLineDevice::FdLineDevice(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  goneFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Made here, on the main flow, so the receiver thread never creates the pipes itself.
  EndSignalFd();
  InputWakeFd();
}

FdLineDevice::~FdLineDevice() {
  if (receiver_.joinable()) {
    Signal(stopFd_);
    receiver_.join();
  }
  if (stopFd_ >= 0) close(stopFd_);
  if (goneFd_ >= 0) close(goneFd_);
}

void FdLineDevice::Signal(int eventFd) {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(eventFd, &one, sizeof one);
}

void FdLineDevice::StartReceiver(std::function<void(uint8_t)> sink) {
  if (receiver_.joinable() || closed_) return;
  sink_ = std::move(sink);
  receiver_ = std::thread([this] { ReceiveLoop(); });
}

void FdLineDevice::MarkGone() {
  if (gone_.exchange(true)) return;
  Signal(goneFd_);
  if (onEvent_) onEvent_();
  NotifyInput();
}

bool FdLineDevice::Carrier() {
  return !gone_.load() && !HangupReceived() && ModemCarrier();
}

void FdLineDevice::ReceiveLoop() {
  const int endFd = EndSignalFd();
  bool terminateSeen = false;
  for (;;) {
    pollfd fds[3] = {{inFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}, {endFd, POLLIN, 0}};
    int n = poll(fds, endFd >= 0 ? 3 : 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      MarkGone();
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[2].revents != 0) {
      DrainEndSignal();
      if (HangupReceived()) {
        MarkGone();
        return;
      }
      // A SIGTERM: let a held transmitter look again, so the door can get to its end.
      if (TerminateReceived() && !terminateSeen) {
        terminateSeen = true;
        if (onEvent_) onEvent_();
      }
    }
    if (fds[0].revents != 0 && !ReadChunk(fds[0].revents)) return;
  }
}

bool FdLineDevice::ReadChunk(short revents) {
  uint8_t buf[512];
  ssize_t got = read(inFd_, buf, sizeof buf);
  if (got > 0) {
    // The sink may block while the ring is full; the kernel holds the rest meanwhile.
    for (ssize_t i = 0; i < got; ++i) sink_(buf[i]);
    NotifyInput();
    return true;
  }
  if (got < 0 && errno == EINTR) return true;
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !HungUp(revents)) return true;
  // End of file, EIO after a hang-up, or a hang-up with nothing left to read.
  MarkGone();
  return false;
}

WriteResult FdLineDevice::WriteSome(const uint8_t* bytes, size_t count, int64_t deadlineMs,
                                    size_t* written) {
  *written = 0;
  if (gone_.load() || closed_) return WriteResult::kLineGone;
  if (count == 0) return WriteResult::kSent;
  if (HangupReceived()) {
    MarkGone();
    return WriteResult::kLineGone;
  }
  const int endFd = EndSignalFd();
  for (;;) {
    ssize_t n = write(outFd_, bytes, count);
    if (n > 0) {
      *written = static_cast<size_t>(n);
      return WriteResult::kSent;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      MarkGone();  // EIO, EPIPE: the caller is gone; never retry on a dead line
      return WriteResult::kLineGone;
    }
    int64_t left = deadlineMs - NowMs();
    if (left <= 0) return WriteResult::kTimedOut;
    // The end pipe too: the receiver may be waiting for room in the ring, not watching.
    pollfd fds[3] = {{outFd_, POLLOUT, 0}, {goneFd_, POLLIN, 0}, {endFd, POLLIN, 0}};
    int r = poll(fds, endFd >= 0 ? 3 : 2, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (r < 0 && errno != EINTR) {
      MarkGone();
      return WriteResult::kLineGone;
    }
    if (r <= 0) continue;
    if (fds[2].revents != 0) DrainEndSignal();
    bool hangup = HangupReceived();
    if (fds[1].revents != 0 || HungUp(fds[0].revents) || hangup) {
      MarkGone();
      return WriteResult::kLineGone;
    }
  }
}

void FdLineDevice::Close() {
  if (closed_) return;
  closed_ = true;
  if (receiver_.joinable()) {
    Signal(stopFd_);
    receiver_.join();
  }
  Release();
}

}  // namespace platform
