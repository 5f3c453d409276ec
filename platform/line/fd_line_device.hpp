// The caller's line over file descriptors: the receiver thread, writes with a deadline, and the
// rule that a line that is gone (EOF, EIO, EPIPE, POLLHUP, SIGHUP) stays gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/line/line_device.hpp"

namespace platform {

class FdLineDevice : public LineDevice {
 public:
  // The descriptors must be non-blocking; the derived device owns and gives them back.
  FdLineDevice(int inFd, int outFd);
  ~FdLineDevice() override;
  FdLineDevice(const FdLineDevice&) = delete;
  FdLineDevice& operator=(const FdLineDevice&) = delete;

  // The sink must return promptly once the port is closing, or Close cannot stop the receiver.
  void StartReceiver(std::function<void(uint8_t)> sink) override;
  WriteResult Write(uint8_t byte, int64_t deadlineMs) override {
    size_t written = 0;
    return WriteSome(&byte, 1, deadlineMs, &written);
  }
  WriteResult WriteSome(const uint8_t* bytes, size_t count, int64_t deadlineMs,
                        size_t* written) override;
  void SetLineEventHandler(std::function<void()> onEvent) override {
    onEvent_ = std::move(onEvent);
  }
  bool Carrier() override;
  // Stops the receiver, then lets the device give its descriptors back; once only.
  void Close() final;

  bool Gone() const { return gone_.load(); }

 protected:
  int InFd() const { return inFd_; }
  int OutFd() const { return outFd_; }
  // The modem's carrier where the device has modem lines; true where it has none.
  virtual bool ModemCarrier() { return true; }
  // Gives the device back after the receiver has stopped.
  virtual void Release() = 0;

 private:
  void ReceiveLoop();
  // Returns false when the receiver must stop.
  bool ReadChunk(short revents);
  void MarkGone();
  void Signal(int eventFd);

  int inFd_;
  int outFd_;
  int stopFd_ = -1;  // eventfd: Close asks the receiver to stop
  int goneFd_ = -1;  // eventfd: readable once the line is gone, wakes a blocked write
  std::atomic<bool> gone_{false};
  bool closed_ = false;
  std::function<void(uint8_t)> sink_;
  std::function<void()> onEvent_;
  std::thread receiver_;
};

}  // namespace platform
