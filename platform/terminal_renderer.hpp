// The local screen shown on the sysop's terminal: changed cells only, one write per flush.
#pragma once

#include "platform/display.hpp"
#include "platform/screen_painter.hpp"

namespace platform {

class LinuxTerminal;

class TerminalRenderer final : public Display {
 public:
  // Draws on the terminal open at fd (non-blocking, not owned). The terminal, when given, is let
  // go of and taken back around Suspend and Resume. The size is read from the descriptor at each
  // flush (80 x 25 when it has none).
  TerminalRenderer(int fd, LinuxTerminal* terminal);

  void Flush(Console& console) override;
  void Suspend() override;
  void Resume() override;
  void Invalidate() override { painter_.Invalidate(); }
  // False once the terminal has gone away, as for a door that runs headless.
  bool Interactive() const override { return !gone_; }

  // True once the terminal has gone away; nothing is written after that.
  bool Gone() const { return gone_; }

 private:
  int fd_;
  LinuxTerminal* terminal_;
  ScreenPainter painter_;
  bool suspended_ = false;
  bool stalled_ = false;
  bool gone_ = false;
};

}  // namespace platform
