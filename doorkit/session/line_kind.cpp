// Choosing the kind of the caller's line, and the one table of how each kind is named.
#include "doorkit/session/line_kind.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "doorkit/text.hpp"

namespace doorkit {

namespace {

constexpr int16_t kCommSerial = 1;
constexpr int16_t kCommSocket = 2;

// Each kind of line with its short name and its description; {com}, {device}, {fd} and {connect}
// stand for the line's own.
struct LineKindText {
  LineKind kind;
  std::string_view name;
  std::string_view description;
};
constexpr LineKindText kLineKinds[] = {
    {LineKind::kNone, "local", "no line"},
    {LineKind::kCom, "COM{com} {device}", "COM{com} ({device})"},
    {LineKind::kStdio, "stdio", "the caller's line on standard input and output"},
    {LineKind::kSocket, "socket {fd}", "the caller's line on socket descriptor {fd}"},
    {LineKind::kConnect, "connect {connect}", "the caller's line at {connect}"},
    {LineKind::kInheritedSerial, "serial {fd}", "the caller's line on serial descriptor {fd}"},
};

const LineKindText& TextOf(LineKind kind) {
  for (const LineKindText& text : kLineKinds) {
    if (text.kind == kind) return text;
  }
  return kLineKinds[0];
}

// The row's text with the line's own in its places. What is put in is not read again, so a
// --connect value that holds a "{fd}" stays as it was given.
std::string Filled(std::string_view text, const ChosenLine& line, const CommandLine& commandLine) {
  const std::array<std::pair<std::string_view, std::string>, 4> places = {{
      {"{com}", std::to_string(line.com)},
      {"{device}", ComDevicePath(commandLine, line.com)},
      {"{fd}", std::to_string(line.fd)},
      {"{connect}", line.connect},
  }};
  std::string filled;
  for (std::size_t at = 0; at < text.size();) {
    const auto place = std::find_if(places.begin(), places.end(), [&](const auto& p) {
      return text.substr(at).starts_with(p.first);
    });
    if (place == places.end()) {
      filled += text[at++];
    } else {
      filled += place->second;
      at += place->first.size();
    }
  }
  return filled;
}

}  // namespace

std::optional<ChosenLine> ChooseCallerLine(const CommandLine& commandLine,
                                           const DoorSession& session, bool localLogon, Text* why) {
  ChosenLine line;
  if (localLogon) return line;
  const int lineOptions = (commandLine.stdio ? 1 : 0) + (commandLine.socketFd ? 1 : 0) +
                          (commandLine.connect.empty() ? 0 : 1);
  if (lineOptions > 1) {
    *why = "■ ERROR: Only one of --stdio, --socket and --connect can name the caller's line!"_cp;
    return std::nullopt;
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
      *why =
          "■ ERROR: DOOR32.SYS gives the caller's line no handle; start the door with "
          "--connect=PORT or --socket=FD!"_cp;
      return std::nullopt;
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
  return Filled(TextOf(line.kind).description, line, commandLine);
}

std::string LineName(const ChosenLine& line, const CommandLine& commandLine) {
  return Filled(TextOf(line.kind).name, line, commandLine);
}

}  // namespace doorkit
