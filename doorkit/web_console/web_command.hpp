// parleybox --web=[ADDR:]PORT: the sysop's console in a web browser, beside the running doors.
#pragma once

#include <string>

#include "doorkit/session/command_line.hpp"

namespace doorkit {

// Serves the web console until it is told to stop; gives the exit code.
int RunWeb(const CommandLine& commandLine);
// parleybox --web-login: a one-time login address from the running web console; the exit code.
int RunWebLogin(const CommandLine& commandLine);
// A command line that parleybox-web does not serve: the error and the usage hint on standard
// error, as the door writes them.
void ReportWebUsageError(const std::string& error);

}  // namespace doorkit
