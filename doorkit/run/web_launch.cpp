// Starting the web console's program over the platform's sibling programs.
#include "doorkit/run/web_launch.hpp"

#include <string>

#include "platform/system/error_report.hpp"
#include "platform/system/sibling_program.hpp"

namespace doorkit {

int LaunchWebConsole(int argc, char** argv) {
  std::string why = platform::ExecSiblingProgram("parleybox-web", argc, argv);
  platform::ReportOnStandardError("parleybox: --web needs parleybox-web beside parleybox: " + why +
                                  "\n");
  return 1;
}

}  // namespace doorkit
