// The device under the caller's line: a serial tty, standard input and output, or a socket.
// The door kit's serial driver keeps the ring and the flow-control rules above it.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

enum class WriteResult { kSent, kTimedOut, kLineGone };

class LineDevice {
 public:
  virtual ~LineDevice() = default;
  // Sets the rate (bit/s, already rounded to one the line takes) and the format.
  virtual void Configure(int32_t rate, int dataBits, int parity, int stopBits) = 0;
  // Starts delivering received bytes, in order, from the device's own receiver; the sink may
  // block while the ring is full.
  virtual void StartReceiver(std::function<void(uint8_t)> sink) = 0;
  // Writes one byte, waiting for the device to take it until the monotonic deadline.
  virtual WriteResult Write(uint8_t byte, int64_t deadlineMs) = 0;
  virtual bool Carrier() = 0;
  virtual bool ClearToSend() = 0;
  // Stops the receiver and gives the device back (DTR stays raised).
  virtual void Close() = 0;
};

}  // namespace platform
