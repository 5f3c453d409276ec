// The door's own messages at run time (a notify program that cannot start, a node taken, a
// settings file that cannot be written): where each goes, so that none lands on a caller's screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Whether the local screen shows the message itself (a fatal error of start-up or of the
// settings file), so the sysop at the door's terminal has it there already.
enum class LocalCopy { kNone, kOnTheLocalScreen };

// Reports one message, without the program's name or a line end. It goes to standard error
// unless that is the caller's line (with --stdio it often is) or the terminal the door's screen
// is drawn on; then to the system log as "parleybox", and on the door's terminal a message its
// screen does not show waits and is written there once the terminal is given back. Every sink
// has it as well. When standard error is the caller's line and there is no system log, a
// message before the call has begun that no sink keeps goes to standard error all the same.
void Diagnostic(std::string_view message, LocalCopy local = LocalCopy::kNone);

// Another place every diagnostic goes to (the attached consoles, a log); the id removes it. A
// log file keeps every message; a console shows the latest.
using DiagnosticSink = std::function<void(std::string_view message)>;
enum class SinkKeeps { kShowsOnly, kEveryMessage };
int AddDiagnosticSink(DiagnosticSink sink, SinkKeeps keeps = SinkKeeps::kShowsOnly);
void RemoveDiagnosticSink(int id);

// Start-up is over and the call has begun: the caller's line is the caller's alone from now on.
void MarkCallStarted();
// The system log's socket, /dev/log unless a test names another (empty: back to /dev/log).
void SetSystemLogSocket(const std::string& path);

// The caller's line, as a descriptor or a device path: standard error is compared with it.
void MarkCallerLine(int fd);
void MarkCallerLine(const std::string& path);
void MarkStandardIoAsCallerLine();
// Whether the door's screen is drawn on the controlling terminal; when it stops, the messages
// that waited are written to standard error.
void SetScreenOnTerminal(bool shown);
// Back to the state at program start, for tests.
void ResetDiagnostics();

}  // namespace platform
