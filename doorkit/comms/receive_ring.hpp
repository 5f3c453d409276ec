// The 1024-byte receive ring, kept without a lock: the receive path writes only the bytes and
// the write index, the reader only the read index.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace doorkit {

class ReceiveRing {
 public:
  static constexpr uint16_t kSize = 1024;

  bool Empty() const {
    return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
  }
  bool Full() const {
    return static_cast<uint16_t>((write_.load(std::memory_order_acquire) + 1) % kSize) ==
           read_.load(std::memory_order_acquire);
  }
  // Unread bytes the ring can still take.
  uint16_t Free() const {
    uint16_t used = static_cast<uint16_t>(
        (write_.load(std::memory_order_acquire) + kSize - read_.load(std::memory_order_acquire)) %
        kSize);
    return static_cast<uint16_t>(kSize - 1 - used);
  }
  // Receiver side. False when the ring is full (the byte is not stored).
  bool Put(uint8_t byte) {
    uint16_t w = write_.load(std::memory_order_relaxed);
    uint16_t next = static_cast<uint16_t>((w + 1) % kSize);
    if (next == read_.load(std::memory_order_acquire)) return false;
    bytes_[w] = byte;
    write_.store(next, std::memory_order_release);
    return true;
  }
  // Main-flow side: 0xFFFF when empty.
  uint16_t Get() {
    uint16_t r = read_.load(std::memory_order_relaxed);
    if (r == write_.load(std::memory_order_acquire)) return 0xFFFF;
    uint8_t b = bytes_[r];
    read_.store(static_cast<uint16_t>((r + 1) % kSize), std::memory_order_release);
    return b;
  }
  void Reset() {
    read_.store(0);
    write_.store(0);
  }

 private:
  std::array<uint8_t, kSize> bytes_{};
  std::atomic<uint16_t> read_{0};
  std::atomic<uint16_t> write_{0};
};

}  // namespace doorkit
