// Ending the run by unwinding to main.
#include "doorkit/session/end_of_run.hpp"

#include "platform/system/wakeup.hpp"

namespace doorkit {

void EndRun(int exitCode, RunEndCause cause) {
  throw RunEnded{exitCode, cause};
}

std::optional<RunEndCause> RunEndAsked(bool localCall) {
  if (platform::TerminateReceived()) return RunEndCause::kTerminated;
  if (localCall && (platform::HangupReceived() || platform::SysopTerminalGone()))
    return RunEndCause::kHangUp;
  return std::nullopt;
}

void EndRunIfAsked(bool localCall) {
  if (std::optional<RunEndCause> cause = RunEndAsked(localCall)) EndRun(0, *cause);
}

}  // namespace doorkit
