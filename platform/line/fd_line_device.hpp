// The caller's line over file descriptors: what the kernel holds read when the door looks,
// writes with a deadline, and the rule that a line that is gone (EOF, EIO, EPIPE, POLLHUP,
// SIGHUP) stays gone.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <functional>

#include "platform/line/line_device.hpp"
#include "platform/system/wakeup.hpp"

namespace platform {

class FdLineDevice : public LineDevice {
 public:
  // The descriptors must be non-blocking; the derived device owns and gives them back.
  FdLineDevice(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}
  FdLineDevice(const FdLineDevice&) = delete;
  FdLineDevice& operator=(const FdLineDevice&) = delete;

  void StartReceiver(std::function<void(uint8_t)> sink) override {
    sink_ = std::move(sink);
    runSink_ = {};
  }
  void StartRunReceiver(ReceiveSink sink) override {
    runSink_ = sink;
    sink_ = nullptr;
  }
  void TakeInput(size_t max, short revents) final;
  int InputFd() const final { return gone_ || closed_ ? -1 : inFd_; }
  int OutputFd() const override { return gone_ || closed_ ? -1 : outFd_; }
  WriteResult Write(uint8_t byte, int64_t deadlineMs) override {
    size_t written = 0;
    return WriteSome(&byte, 1, deadlineMs, &written);
  }
  WriteResult WriteSome(const uint8_t* bytes, size_t count, int64_t deadlineMs,
                        size_t* written) final {
    return Send(bytes, count, deadlineMs, written);
  }
  // WriteSome, inline for the serial driver's flush: nearly every write is one write(2) that
  // takes some of the bytes; the rest (a line gone, no room, an error) is apart.
  WriteResult Send(const uint8_t* bytes, size_t count, int64_t deadlineMs, size_t* written) {
    *written = 0;
    if (gone_ || closed_ || count == 0 || HangupReceived()) [[unlikely]] {
      return NotSent(count);
    }
    const ssize_t n = write(outFd_, bytes, count);
    if (n > 0) [[likely]] {
      *written = static_cast<size_t>(n);
      return WriteResult::kSent;
    }
    return SendAgain(n, bytes, count, deadlineMs, written);
  }
  bool Carrier() override;
  FdLineDevice* InputLine() final { return this; }
  const bool* GoneFlag() const override { return HasModemLines() ? nullptr : &gone_; }
  // Lets the device give its descriptors back; once only.
  void Close() final;

  bool Gone() const { return gone_; }

 protected:
  int InFd() const { return inFd_; }
  int OutFd() const { return outFd_; }
  // The modem's carrier where the device has modem lines; true where it has none.
  virtual bool ModemCarrier() { return true; }
  // True where ModemCarrier asks the modem.
  virtual bool HasModemLines() const { return false; }
  // Gives the device back.
  virtual void Release() = 0;

 private:
  void MarkGone() { gone_ = true; }
  // A write that went nowhere: a line gone or closed, nothing to write, a SIGHUP.
  WriteResult NotSent(size_t count);
  // The write gave n (0, or -1 with errno): tried again after a signal or once there is room.
  WriteResult SendAgain(ssize_t n, const uint8_t* bytes, size_t count, int64_t deadlineMs,
                        size_t* written);
  // A write the line could not take at once: waits for room until the deadline.
  WriteResult WaitForRoom(int64_t deadlineMs);

  int inFd_;
  int outFd_;
  bool gone_ = false;
  bool closed_ = false;
  std::function<void(uint8_t)> sink_;
  ReceiveSink runSink_;
};

}  // namespace platform
