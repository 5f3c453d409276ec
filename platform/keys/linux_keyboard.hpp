// The sysop's keyboard: key bytes read from the terminal and turned into PC key codes.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keys/key_decoder.hpp"
#include "platform/keys/keyboard.hpp"
#include "platform/system/clock.hpp"

namespace platform {

class LinuxKeyboard final : public Keyboard {
 public:
  // Reads the terminal open at fd (non-blocking, not owned); the clock times the ESC key.
  LinuxKeyboard(int fd, Clock& clock) : fd_(fd), clock_(clock) {}

  bool KeyPressed() override;
  // Blocks in poll(2) while nothing is there. With the terminal gone and nothing left, 0 (an
  // extended key that nothing acts on) rather than waiting forever.
  uint8_t ReadKey() override;
  // Reads what the terminal has while the queue has room, keys already queued or not.
  bool ExtendedKeyWaiting(uint8_t scanCode) override;

  // For the one wait of the door: the descriptor to watch (-1 once the terminal has gone), keys
  // already decoded, and when a pending ESC turns into a key.
  int PollFd() const { return gone_ ? -1 : fd_; }
  bool HasQueuedKey() const { return decoder_.HasKey(); }
  // A wait that leaves the keys queued watches the terminal only while they leave room: the rest
  // of a flood stays in the kernel.
  bool QueueHasRoom() const;
  std::optional<int64_t> PendingDeadline() const { return decoder_.PendingDeadline(); }
  bool Gone() const { return gone_; }
  // Set by the one wait: its poll found nothing on the terminal, so no read is needed until the
  // next wait or sleep, which clears it.
  void SetQuiet(bool quiet) { quiet_ = quiet; }

 private:
  // Reads what the terminal has, without blocking.
  void ReadAvailable();

  int fd_;
  Clock& clock_;
  KeyDecoder decoder_;
  bool gone_ = false;
  bool quiet_ = false;
};

// No local keyboard: a headless run.
class NoKeyboard final : public Keyboard {
 public:
  bool KeyPressed() override { return false; }
  uint8_t ReadKey() override { return 0; }
  bool HasKeys() const override { return false; }
};

}  // namespace platform
