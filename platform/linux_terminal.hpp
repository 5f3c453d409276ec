// The sysop's terminal (the controlling terminal): raw mode and the alternate screen for the run,
// and the terminal's own modes given back whenever the door lets go of it, a job-control stop
// (SIGTSTP) included; SIGCONT takes it again and has the screen repainted.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class LinuxTerminal {
 public:
  // Opens the terminal and takes it (raw mode, alternate screen). Nothing when there is no
  // terminal there, or when the door runs in the background of it (it would only be stopped).
  static std::unique_ptr<LinuxTerminal> Open(const std::string& path = "/dev/tty");
  ~LinuxTerminal();
  LinuxTerminal(const LinuxTerminal&) = delete;
  LinuxTerminal& operator=(const LinuxTerminal&) = delete;

  // Read and write, non-blocking.
  int Fd() const { return fd_; }

  // Raw mode (no echo, no line editing, no signal keys, no output processing) on the alternate
  // screen; back in the foreground first if a shell left someone else there.
  void Acquire();
  // The modes the terminal had before, with the pen reset and the cursor shown, for a shell. The
  // alternate screen stays, so the shell starts below what the door last showed, as on the PC.
  void Release();
  bool Acquired() const { return acquired_; }
  // Acquired and in raw mode now: false while a job-control stop has given the terminal back, or
  // after a continue in the background, when nothing should be drawn on it.
  bool Held() const;
  // True once after a continue took the terminal again: the next frame redraws everything.
  static bool TakeRepaint();
  // Gives the terminal back for good at the end of the run (modes, cursor, normal screen); safe
  // to call more than once.
  void Restore();

  // Writes to the terminal within a short budget; false when it did not all go.
  bool Send(std::string_view bytes);

 private:
  LinuxTerminal(int fd, const termios& saved, bool foreground);
  bool SetModes(const termios& modes);

  int fd_;
  termios saved_;
  bool foreground_;
  bool acquired_ = false;
  bool restored_ = false;
};

}  // namespace platform
