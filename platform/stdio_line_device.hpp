// The caller's line on standard input and output (--stdio), as Linux BBS packages hand a native
// door its caller: a terminal there is made raw for the run and put back at the end.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/fd_line_device.hpp"

namespace platform {

class StdioLineDevice final : public FdLineDevice {
 public:
  StdioLineDevice();
  ~StdioLineDevice() override;
  // Raw mode without echo on a terminal, non-blocking descriptors. False (with a reason) when
  // standard input or output is closed.
  bool Start(std::string* error);

  // The rate and format are the BBS's business on this line.
  void Configure(int32_t, int, int, int) override {}
  bool ClearToSend() override { return true; }
  bool KernelFlowControl() const override { return kernelFlow_; }

 protected:
  void Release() override;

 private:
  bool started_ = false;
  bool terminal_ = false;
  bool kernelFlow_ = false;
  termios savedTermios_{};
  int savedInFlags_ = 0;
  int savedOutFlags_ = 0;
};

std::unique_ptr<LineDevice> OpenStdioLine(std::string* error);

}  // namespace platform
