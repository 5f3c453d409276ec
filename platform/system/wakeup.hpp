// Signals and wake-ups for the one blocking wait: a signal that arrived, or keys queued outside
// the poll, wake the main flow's poll.
#pragma once

#include <signal.h>

namespace platform {

// SIGINT/SIGQUIT and SIGPIPE ignored; SIGTERM and SIGHUP recorded and wake the wait.
void InstallSignalHandlers();
// Looked at every turn and every key wait: read in place.
inline bool HangupReceived();
inline bool TerminateReceived();

// The sysop's terminal (-1 for none), so that its hang-up is told from the caller's: a SIGHUP
// that comes while that terminal has hung up is the terminal going away, not the caller, and a
// remote call goes on without it.
void WatchSysopTerminal(int fd);
bool SysopTerminalGone();

// Wakes a WaitForInput that is blocked, from any thread or a signal handler.
void NotifyInput();
// The descriptor that WaitForInput polls for these wake-ups; read it empty with DrainInputWake.
int InputWakeFd();
void DrainInputWake();

namespace wakeup_detail {
extern volatile sig_atomic_t gHangup;
extern volatile sig_atomic_t gTerminate;
}  // namespace wakeup_detail

inline bool HangupReceived() {
  return wakeup_detail::gHangup != 0;
}
inline bool TerminateReceived() {
  return wakeup_detail::gTerminate != 0;
}

}  // namespace platform
