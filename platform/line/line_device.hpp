// The device under the caller's line: a serial tty, standard input and output, or a socket.
// The door kit's serial driver keeps the ring and the flow-control rules above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

enum class WriteResult { kSent, kTimedOut, kLineGone };

class LineDevice {
 public:
  virtual ~LineDevice() = default;
  // Sets the rate (bit/s as the divisor rule gives it; the device takes the next rate at or above
  // that it has; 0 leaves the rate) and the format.
  virtual void Configure(int32_t rate, int dataBits, int parity, int stopBits) = 0;
  // Starts delivering received bytes, in order, from the device's own receiver; the sink may
  // block while the ring is full.
  virtual void StartReceiver(std::function<void(uint8_t)> sink) = 0;
  // Writes one byte, waiting for the device to take it until the monotonic deadline.
  virtual WriteResult Write(uint8_t byte, int64_t deadlineMs) = 0;
  // Writes what the device takes of the bytes until the deadline, at least one unless it fails;
  // *written says how many went.
  virtual WriteResult WriteSome(const uint8_t* bytes, size_t count, int64_t deadlineMs,
                                size_t* written) {
    *written = 0;
    if (count == 0) return WriteResult::kSent;
    WriteResult r = Write(bytes[0], deadlineMs);
    if (r == WriteResult::kSent) *written = 1;
    return r;
  }
  // Called from the receiver when the line is gone or a signal asks the door to stop, so that a
  // wait on the line (a held transmitter) looks again at once. Set before StartReceiver.
  virtual void SetLineEventHandler(std::function<void()> onEvent) { (void)onEvent; }
  virtual bool Carrier() = 0;
  virtual bool ClearToSend() = 0;
  // Stops the receiver and gives the device back (DTR stays raised).
  virtual void Close() = 0;
};

}  // namespace platform
