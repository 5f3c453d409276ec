// Signals and wake-ups for the one blocking wait: a receiver thread that stored bytes, or a
// signal that arrived, wakes the main flow's poll.
#pragma once

namespace platform {

// SIGINT/SIGQUIT and SIGPIPE ignored; SIGTERM and SIGHUP recorded and wake the wait.
void InstallSignalHandlers();
bool HangupReceived();
bool TerminateReceived();

// Wakes a WaitForInput that is blocked, from any thread or a signal handler.
void NotifyInput();
// The descriptor that WaitForInput polls for these wake-ups; read it empty with DrainInputWake.
int InputWakeFd();
void DrainInputWake();

// Readable from the first SIGHUP or SIGTERM on and never drained, so a thread blocked in poll on
// the caller's line notices a hang-up or a request to stop.
int EndSignalFd();

}  // namespace platform
