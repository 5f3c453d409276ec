// Which device start-up opens as the caller's line: the tty of COM n (or the one --comN names),
// or standard input and output with --stdio.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "doorkit/session/command_line.hpp"
#include "platform/line_device.hpp"

namespace doorkit {

// The factories behind the choice; main installs the Linux ones, tests their fakes. Each gives
// the device, or nothing with the reason in *error.
struct LineDevices {
  std::function<std::unique_ptr<platform::LineDevice>(const std::string& path, std::string* error)>
      openTty;
  std::function<std::unique_ptr<platform::LineDevice>(std::string* error)> openStdio;
};
LineDevices& StartupLineDevices();

// Opens the port for the session as the command line says: nothing in a local logon; the stdio
// line whatever the drop file's port with --stdio; else COM 1-4 from the drop file. Ends the run
// with a message when the device cannot be opened.
void OpenCallerLine(const CommandLine& commandLine, bool localLogon);

}  // namespace doorkit
