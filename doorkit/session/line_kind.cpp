// Choosing the kind of the caller's line.
#include "doorkit/session/line_kind.hpp"

#include "doorkit/text.hpp"

namespace doorkit {

namespace {

constexpr int16_t kCommSerial = 1;
constexpr int16_t kCommSocket = 2;

}  // namespace

ChosenLine ChooseCallerLine(const CommandLine& commandLine, const DoorSession& session,
                            bool localLogon, Text* problem) {
  ChosenLine line;
  if (localLogon) return line;
  const int lineOptions = (commandLine.stdio ? 1 : 0) + (commandLine.socketFd ? 1 : 0) +
                          (commandLine.connect.empty() ? 0 : 1);
  if (lineOptions > 1) {
    *problem =
        "■ ERROR: Only one of --stdio, --socket and --connect can name the caller's line!"_cp;
    return line;
  }
  line.com = 1;
  if (commandLine.stdio) {
    line.kind = LineKind::kStdio;
    if (session.comPort >= 1 && session.comPort <= 4) line.com = session.comPort;
  } else if (commandLine.socketFd) {
    line.kind = LineKind::kSocket;
    line.fd = *commandLine.socketFd;
  } else if (!commandLine.connect.empty()) {
    line.kind = LineKind::kConnect;  // a DOOR32.SYS handle of -1 is what such packages write
    line.connect = commandLine.connect;
  } else if (session.commType == kCommSocket || session.commType == kCommSerial) {
    if (session.commHandle < 0) {
      *problem =
          "■ ERROR: DOOR32.SYS gives the caller's line no handle; start the door with "
          "--connect=PORT or --socket=FD!"_cp;
      return line;
    }
    line.kind = session.commType == kCommSocket ? LineKind::kSocket : LineKind::kInheritedSerial;
    line.fd = session.commHandle;
  } else if (session.commType < 0 && session.comPort >= 1 && session.comPort <= 4) {
    line.kind = LineKind::kCom;
    line.com = session.comPort;
  } else {
    line.com = 0;  // a local call, or a drop file that names no port
  }
  return line;
}

std::string DescribeLine(const ChosenLine& line, const CommandLine& commandLine) {
  switch (line.kind) {
    case LineKind::kCom:
      return "COM" + std::to_string(line.com) + " (" + ComDevicePath(commandLine, line.com) + ")";
    case LineKind::kStdio:
      return "the caller's line on standard input and output";
    case LineKind::kSocket:
      return "the caller's line on socket descriptor " + std::to_string(line.fd);
    case LineKind::kConnect:
      return "the caller's line at " + line.connect;
    case LineKind::kInheritedSerial:
      return "the caller's line on serial descriptor " + std::to_string(line.fd);
    case LineKind::kNone:
      break;
  }
  return "no line";
}

}  // namespace doorkit
