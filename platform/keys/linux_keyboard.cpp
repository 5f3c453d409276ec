// The sysop's keyboard over the terminal descriptor and the key decoder.
#include "platform/keys/linux_keyboard.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform {

namespace {

// Keys are read only when none are queued, so a flood stays in the kernel, not in the door.
constexpr std::size_t kReadChunk = 256;
// Keys queued for later (while a tune plays) up to this many, as many as an attached console's.
constexpr std::size_t kMaxQueuedKeys = 256;

}  // namespace

void LinuxKeyboard::ReadAvailable() {
  if (gone_ || fd_ < 0) return;
  char buffer[kReadChunk];
  for (;;) {
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), clock_.MonotonicMs());
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // EOF or EIO: the sysop's terminal has closed. No more local keys.
    gone_ = true;
    return;
  }
}

bool LinuxKeyboard::KeyPressed() {
  if (!decoder_.HasKey()) {
    decoder_.Advance(clock_.MonotonicMs());
    if (!decoder_.HasKey() && !quiet_) ReadAvailable();
  }
  return decoder_.HasKey();
}

bool LinuxKeyboard::QueueHasRoom() const {
  return decoder_.QueuedKeys() < kMaxQueuedKeys;
}

bool LinuxKeyboard::ExtendedKeyWaiting(uint8_t scanCode) {
  if (!quiet_ && QueueHasRoom()) ReadAvailable();
  return HoldsExtendedKey(decoder_.QueuedKeyBytes(), scanCode);
}

uint8_t LinuxKeyboard::ReadKey() {
  quiet_ = false;
  while (!KeyPressed()) {
    if (gone_) {
      // A pending ESC still counts once its time is up; after that there is nothing to wait for.
      auto deadline = decoder_.PendingDeadline();
      if (!deadline) return 0;
      clock_.SleepUntil(*deadline);
      continue;
    }
    int timeout = -1;
    if (auto deadline = decoder_.PendingDeadline()) {
      int64_t left = *deadline - clock_.MonotonicMs();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout) > 0 && (p.revents & POLLNVAL)) gone_ = true;
  }
  return decoder_.TakeKey();
}

}  // namespace platform
