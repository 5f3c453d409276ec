// The caller's line on a serial tty (COM1-COM4, a USB adapter, a pty): raw termios, the rate and
// format, DTR and RTS, and carrier from DCD where the device has modem lines.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/line/fd_line_device.hpp"

namespace platform {

// The tty calls the line makes, behind a seam so the modem-line rules can be tested on a pty.
class TtyControl {
 public:
  virtual ~TtyControl() = default;
  virtual bool GetAttributes(termios* t) = 0;
  virtual bool SetAttributes(const termios& t) = 0;
  // False where the device has no modem lines (a pty).
  virtual bool GetModemLines(int* bits) = 0;
  virtual void RaiseModemLines(int bits) = 0;  // TIOCMBIS
  virtual void LowerModemLines(int bits) = 0;  // TIOCMBIC
};

// The ioctl calls on an open tty.
std::unique_ptr<TtyControl> FdTtyControl(int fd);

class TtyLineDevice final : public FdLineDevice {
 public:
  // Takes the non-blocking descriptor; Start puts the line into its raw state.
  TtyLineDevice(int fd, std::unique_ptr<TtyControl> control);
  ~TtyLineDevice() override;
  // Raw 8N1 with the present rate, DTR and RTS raised. False (with a reason) for a non-tty.
  bool Start(std::string* error);

  void Configure(int32_t rate, int dataBits, int parity, int stopBits) override;
  bool ClearToSend() override;
  bool KernelFlowControl() const override { return true; }
  bool HasModemLines() const override { return modemLines_; }

 protected:
  bool ModemCarrier() override;
  void Release() override;

 private:
  int fd_;
  std::unique_ptr<TtyControl> control_;
  bool modemLines_ = false;
};

// The raw line: no echo, no signals, no translation, the caller's XON/XOFF acted on by the kernel
// (IXON, IXANY), 8N1, and HUPCL off so DTR stays raised at close. With modem lines CTS flow
// control (CRTSCTS) is on and CLOCAL off, so a drop of DCD hangs the tty up and wakes every wait
// on it.
termios RawLineTermios(termios base, bool modemLines);
// Puts the format into the termios; false (nothing changed) for a format out of range.
bool ApplyLineFormat(termios* t, int dataBits, int parity, int stopBits);
// The standard rate at or above the one asked for (the highest for anything above it).
int32_t StandardLineRate(int32_t rate);
speed_t SpeedOfRate(int32_t standardRate);

// Opens the tty at the path as the caller's line; nothing, with strerror's reason, if it fails.
std::unique_ptr<LineDevice> OpenTtyLine(const std::string& path, std::string* error);

}  // namespace platform
