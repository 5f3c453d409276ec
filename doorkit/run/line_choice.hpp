// Which device start-up opens as the caller's line: the tty of COM n (or the one --comN names),
// standard input and output with --stdio, a socket with --socket or --connect or as DOOR32.SYS
// names it; with telnet and UTF-8 spoken on it when the command line asks.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "doorkit/session/command_line.hpp"
#include "platform/line/inherited_tty_line.hpp"
#include "platform/line/line_device.hpp"
#include "platform/line/socket_line_device.hpp"

namespace doorkit {

// The factories behind the choice: the Linux devices, or fakes in tests. Each gives the device,
// or nothing with the reason in *error.
struct LineDevices {
  std::function<std::unique_ptr<platform::LineDevice>(const std::string& path, std::string* error)>
      openTty;
  std::function<std::unique_ptr<platform::LineDevice>(std::string* error)> openStdio;
  std::function<std::unique_ptr<platform::LineDevice>(int fd, std::string* error)> openSocket =
      platform::OpenSocketLine;
  std::function<std::unique_ptr<platform::LineDevice>(const std::string& target,
                                                      std::string* error)>
      connectSocket = platform::ConnectSocketLine;
  std::function<std::unique_ptr<platform::LineDevice>(int fd, std::string* error)>
      openInheritedTty = platform::OpenInheritedTtyLine;
};
LineDevices& StartupLineDevices();

// Opens the port for the session as the command line says: nothing in a local logon; the line
// that --stdio, --socket or --connect names, whatever the drop file's port; else the line of
// DOOR32.SYS, or COM 1-4 from the drop file (ChooseCallerLine). Ends the run with a message when
// the device cannot be opened.
void OpenCallerLine(const CommandLine& commandLine, bool localLogon);

}  // namespace doorkit
