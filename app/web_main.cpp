// parleybox-web: the sysop's console in a web browser, the program that parleybox --web starts.
#include <string>

#include "doorkit/session/command_line.hpp"
#include "doorkit/web_console/web_command.hpp"

// Accepts just the two web modes, and returns the result of the login or the server as the exit
// code. An error from parsing is kept over the wrong-mode message, and either one is reported and
// ends with 2.
int main(int argc, char** argv) {
  doorkit::CommandLine commandLine = doorkit::ParseCommandLine(argc, argv);
  if (commandLine.error.empty() && commandLine.mode != doorkit::ProgramMode::Web &&
      commandLine.mode != doorkit::ProgramMode::WebLogin) {
    commandLine.error = "parleybox-web serves the web console: parleybox --web=[ADDR:]PORT";
  }
  if (!commandLine.error.empty()) {
    doorkit::ReportWebUsageError(commandLine.error);
    return 2;
  }
  if (commandLine.mode == doorkit::ProgramMode::WebLogin) return doorkit::RunWebLogin(commandLine);
  return doorkit::RunWeb(commandLine);
}
