// Which kind of line the caller is on: a COM port, or one of the ways today's BBS packages hand
// a native door its caller (standard input and output, an inherited socket or serial descriptor,
// a port to connect back to), as the command line and DOOR32.SYS say.
#pragma once

#include <optional>
#include <string>

#include "doorkit/session/command_line.hpp"
#include "doorkit/session/door_session.hpp"

namespace doorkit {

enum class LineKind { kNone, kCom, kStdio, kSocket, kConnect, kInheritedSerial };

struct ChosenLine {
  LineKind kind = LineKind::kNone;
  int16_t com = 0;      // the port number PortOpen is given: the drop file's, or 1 for the others
  int fd = -1;          // kSocket, kInheritedSerial
  std::string connect;  // kConnect: PORT or HOST:PORT
  bool operator==(const ChosenLine&) const = default;
};

// A line option of the command line comes first, whatever the drop file says; then DOOR32.SYS's
// comm type and handle; then the drop file's COM port. A local logon opens nothing. A choice that
// cannot be made is no line, with its message (CP437) in *why.
std::optional<ChosenLine> ChooseCallerLine(const CommandLine& commandLine,
                                           const DoorSession& session, bool localLogon, Text* why);

// How the line is named in a message: "COM1 (/dev/ttyS0)", "the caller's line on ...".
std::string DescribeLine(const ChosenLine& line, const CommandLine& commandLine);
// The line's short name, as the door log gives it: "COM1 /dev/ttyS0", "stdio", "socket 3", ...;
// "local" for none.
std::string LineName(const ChosenLine& line, const CommandLine& commandLine);

}  // namespace doorkit
