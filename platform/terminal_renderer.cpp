// The terminal renderer: size from TIOCGWINSZ, a frame from the painter, bells, a bounded write.
#include "platform/terminal_renderer.hpp"

#include <sys/ioctl.h>

#include <algorithm>
#include <string>

#include "platform/fd_write.hpp"
#include "platform/linux_terminal.hpp"
#include "platform/wakeup.hpp"

namespace platform {

namespace {

// A terminal that takes no output for this long is left behind for this frame; after that,
// frames only go out while it takes them at once, so a stalled terminal never slows the door.
constexpr int kFlushBudgetMs = 500;
// A burst of bells sounds as a few.
constexpr int kMaxBellsPerFlush = 3;

}  // namespace

TerminalRenderer::TerminalRenderer(int fd, LinuxTerminal* terminal)
    : fd_(fd), terminal_(terminal) {}

void TerminalRenderer::Flush(Console& console) {
  int bells = console.TakeBells();
  // The sysop's terminal went away in a remote call: the call goes on headless.
  if (SysopTerminalGone()) gone_ = true;
  if (gone_ || suspended_) return;
  if (terminal_ != nullptr) {
    // Stopped and continued: the shell wrote over the screen meanwhile.
    if (LinuxTerminal::TakeRepaint()) painter_.Invalidate();
    if (!terminal_->Held()) return;
  }
  winsize ws{};
  int columns = 0;
  int rows = 0;
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0) {
    columns = ws.ws_col;
    rows = ws.ws_row;
  }
  std::string frame = painter_.Paint(console, columns, rows);
  frame.append(static_cast<std::size_t>(std::min(bells, kMaxBellsPerFlush)), '\a');
  if (frame.empty()) return;
  switch (WriteWithin(fd_, frame, stalled_ ? 0 : kFlushBudgetMs)) {
    case WriteOutcome::kDone:
      stalled_ = false;
      break;
    case WriteOutcome::kTimedOut:
      // Part of the frame is missing: draw everything again once the terminal takes it.
      stalled_ = true;
      painter_.Invalidate();
      break;
    case WriteOutcome::kFailed:
      gone_ = true;
      break;
  }
}

void TerminalRenderer::Suspend() {
  if (suspended_) return;
  // The shell starts where the door's cursor was, below the notice the door left.
  if (!gone_ && WriteWithin(fd_, painter_.CursorHome(), kFlushBudgetMs) == WriteOutcome::kFailed) {
    gone_ = true;
  }
  if (terminal_ != nullptr) terminal_->Release();
  suspended_ = true;
}

void TerminalRenderer::Resume() {
  if (!suspended_) return;
  if (terminal_ != nullptr) terminal_->Acquire();
  suspended_ = false;
  painter_.Invalidate();
}

}  // namespace platform
