// The device under the caller's line: a serial tty, standard input and output, or a socket.
// The door kit's serial driver keeps the ring and the flow-control rules above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

enum class WriteResult { kSent, kTimedOut, kLineGone };

class FdLineDevice;

// The door's bytes a coded line encodes and writes at once: the output the door gathers between
// two waits, so that a screen goes out in one write.
inline constexpr size_t kCodedWriteMost = 16 * 1024;

// Where received bytes go a run at a time, in order: a plain function and its context, so the
// way from the kernel's read to the door's ring makes no call per byte.
struct ReceiveSink {
  void (*take)(void* context, const uint8_t* bytes, size_t count) = nullptr;
  void* context = nullptr;
  void operator()(const uint8_t* bytes, size_t count) const { take(context, bytes, count); }
};

class LineDevice {
 public:
  virtual ~LineDevice() = default;
  // Sets the rate (bit/s as the divisor rule gives it; the device takes the next rate at or above
  // that it has; 0 leaves the rate) and the format.
  virtual void Configure(int32_t rate, int dataBits, int parity, int stopBits) = 0;
  // Where received bytes go, in order. The device keeps no thread: they are delivered when the
  // door takes what the kernel holds (TakeInput), or by a device that pushes them itself.
  virtual void StartReceiver(std::function<void(uint8_t)> sink) = 0;
  // The same a run at a time; a device that has no runs hands its bytes on one by one.
  virtual void StartRunReceiver(ReceiveSink sink) {
    StartReceiver([sink](uint8_t byte) { sink(&byte, 1); });
  }
  // Reads what the kernel holds, at most max bytes, into the sink, never waiting. revents are
  // what the last poll reported for InputFd (0 when not polled): a hang-up there with nothing left
  // to read means the line is gone.
  virtual void TakeInput(size_t max, short revents) {
    (void)max;
    (void)revents;
  }
  // The descriptors the door's one wait watches: input and hang-ups, and room while output
  // waits; -1 where there is none (a device that pushes its bytes).
  virtual int InputFd() const { return -1; }
  virtual int OutputFd() const { return -1; }
  // True where the kernel runs XON/XOFF on output (a tty), so the driver leaves them to it.
  virtual bool KernelFlowControl() const { return false; }
  // Writes one byte, waiting for the device to take it until the monotonic deadline.
  virtual WriteResult Write(uint8_t byte, int64_t deadlineMs) = 0;
  // Writes what the device takes of the bytes until the deadline, at least one unless it fails
  // or the deadline passes (a deadline already passed never waits); *written says how many went.
  virtual WriteResult WriteSome(const uint8_t* bytes, size_t count, int64_t deadlineMs,
                                size_t* written) {
    *written = 0;
    if (count == 0) return WriteResult::kSent;
    WriteResult r = Write(bytes[0], deadlineMs);
    if (r == WriteResult::kSent) *written = 1;
    return r;
  }
  virtual bool Carrier() = 0;
  // Where the carrier is only "the line has not gone and no SIGHUP came" (no modem lines to
  // ask), the flag that says it went, so a look needs no call; nullptr where Carrier must ask.
  // Fixed once the device is started.
  virtual const bool* GoneFlag() const { return nullptr; }
  virtual bool ClearToSend() = 0;
  // The fd line that reads for this device, under any codecs over it (their decoding is in its
  // sink): the serial driver's turn watches its descriptor and takes its input straight. nullptr
  // where there is none. Fixed for the device's life.
  virtual FdLineDevice* InputLine() { return nullptr; }
  // Where every write of the door's bytes is one write of the same bytes, at most kCodedWriteMost
  // of them, to an fd line under this device (a codec that sends them as they are), that line:
  // the serial driver's flush writes to it straight. nullptr elsewhere. Fixed for the device's
  // life.
  virtual FdLineDevice* PlainWriteLine() { return nullptr; }
  // Gives the device back (DTR stays raised).
  virtual void Close() = 0;
};

}  // namespace platform
