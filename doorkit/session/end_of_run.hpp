// The one way the run ends: EndRun unwinds to main, where the shutdown runs exactly once and the
// exit code is returned. Nothing else uses exceptions for control flow.
//
// How the door kit's functions report a failure to the files that call them:
// - One the caller can act on comes back in the result. A function that makes or reads something
//   returns std::optional (a null pointer for a device), with the reason, where there is one to
//   show, in a last `std::string*` parameter (`Text*` when it is a CP437 message for the screen);
//   one that only acts returns its reason as text, empty when it worked, as most of the
//   platform does.
// - One the call can go on without (the door log, the console share, the notify program, a
//   speaker) is told to the sysop as a diagnostic where it happens, and the call goes on.
// - One the run cannot get past ends it through EndRun with its cause; StartupError and
//   FatalIoError show their message first. RunEnded is the only exception the door kit
//   throws, and only main catches it.
// - A question (FileExists, CarrierPresent, DoorRecordFile::TryOpen) answers bool; its false is no
//   failure. A reader of many fields (TextFileReader) keeps one failed flag, asked after the last.
//   A command run outside a call (--pages, --attach, --web) returns its exit code.
#pragma once

#include <optional>

#include "platform/system/wakeup.hpp"

namespace doorkit {

// Why the run ended, for the door's log.
enum class RunEndCause {
  kQuit,           // the door's own end: the caller quit, or was not let in
  kCarrierLoss,    // the caller's line went
  kLineStalled,    // the caller's line stopped taking output for the whole transmit budget
  kIdle,           // three idle minutes
  kTimeUsedUp,     // the caller's time ran out
  kSysopHangUp,    // the sysop's F9
  kTerminated,     // SIGTERM
  kHangUp,         // SIGHUP of the sysop's terminal in a local call
  kFatalError,     // the run time's fatal I/O error; the exit code is its number
  kStartupError,   // start-up could not make a session
  kInternalError,  // a fault of the program itself
};

struct RunEnded {
  int exitCode;
  RunEndCause cause = RunEndCause::kQuit;
};

[[noreturn]] void EndRun(int exitCode, RunEndCause cause);

// Whether a signal asks the run to end, and why. A SIGTERM ends it at once and quietly; so does a
// hang-up of the sysop's terminal in a local call, whose caller is gone with it. On a remote call
// the serial driver reports a SIGHUP as carrier loss, and the sysop's terminal going away leaves
// the call running headless.
inline std::optional<RunEndCause> RunEndAsked(bool localCall) {
  if (platform::TerminateReceived()) return RunEndCause::kTerminated;
  if (localCall && (platform::HangupReceived() || platform::SysopTerminalGone()))
    return RunEndCause::kHangUp;
  return std::nullopt;
}
// Ends the run when a signal asks it to; every wait looks here, every turn of it.
inline void EndRunIfAsked(bool localCall) {
  if (std::optional<RunEndCause> cause = RunEndAsked(localCall)) EndRun(0, *cause);
}

}  // namespace doorkit
