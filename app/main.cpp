// parleybox: the door for one caller, and the sysop's tools.
#include <exception>
#include <string>

#include "app/door_main_flow.hpp"
#include "app/tune_tools.hpp"
#include "doorkit/log/door_log.hpp"
#include "doorkit/log/pages_report.hpp"
#include "doorkit/run/attach_command.hpp"
#include "doorkit/run/program_host.hpp"
#include "doorkit/run/startup.hpp"
#include "doorkit/run/web_launch.hpp"
#include "doorkit/session/command_line.hpp"
#include "doorkit/session/configuration.hpp"
#include "doorkit/session/end_of_run.hpp"

namespace {

// The run ends in exactly one place: here, where the shutdown runs once and the terminal is
// given back.
int RunTheDoor(const doorkit::CommandLine& commandLine) {
  doorkit::ProgramHost host(commandLine);
  // Once the host knows the caller's line, so that a log that cannot be opened is never reported
  // on it; every later message of the run, start-up's included, reaches the log.
  doorkit::OpenDoorLog(commandLine.logFile);
  if (doorkit::LocalLogonRequested(commandLine.positional) && !host.Interactive()) {
    // Nobody could ever type the name: say so instead of waiting for good.
    doorkit::ReportRunError(
        "a local logon (/L) needs the sysop's terminal; run it in a terminal without "
        "--local-console=none or --stdio");
    doorkit::LogCallEnd(doorkit::RunEndCause::kStartupError, 2);
    return 2;
  }
  int exitCode = 0;
  try {
    app::RunDoor(commandLine);
  } catch (const doorkit::RunEnded& end) {
    exitCode = end.exitCode;
    doorkit::LogCallEnd(end.cause, end.exitCode);
  } catch (const std::exception& e) {
    doorkit::DoorKitShutdown();
    host.Restore();
    doorkit::ReportRunError(std::string("internal error: ") + e.what());
    doorkit::LogCallEnd(doorkit::RunEndCause::kInternalError, 1);
    doorkit::CloseDoorLog();
    return 1;
  }
  doorkit::DoorKitShutdown();
  host.Restore();
  doorkit::CloseDoorLog();
  return exitCode;
}

int RunTuneTool(const doorkit::CommandLine& commandLine) {
  doorkit::ProgramHost host(commandLine);
  int result = app::PlayTuneTool(commandLine.tuneNumber);
  host.Restore();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc <= 1) {
    // Typed by hand with nothing after it: the usage, not a door that starts for nobody. The exit
    // code stays a missing configuration's.
    doorkit::WriteStandardError(std::string(doorkit::kShortUsage) + "\n");
    return 0;
  }
  doorkit::CommandLine commandLine = doorkit::ParseCommandLine(argc, argv);
  if (!commandLine.error.empty()) {
    doorkit::WriteStandardError("parleybox: " + commandLine.error + "\n" + doorkit::kUsageHint +
                                "\n");
    return 2;
  }
  switch (commandLine.mode) {
    case doorkit::ProgramMode::Help:
      doorkit::WriteStandardOutput(doorkit::UsageText());
      return 0;
    case doorkit::ProgramMode::Version:
      doorkit::WriteStandardOutput("ParleyBox v1.2 (parleybox " PARLEYBOX_VERSION ")\n");
      return 0;
    case doorkit::ProgramMode::Tunes:
      return app::ListTunes();
    case doorkit::ProgramMode::Tune:
      return RunTuneTool(commandLine);
    case doorkit::ProgramMode::TuneWav:
      return app::WriteTuneWav(commandLine.tuneNumber, commandLine.wavFile);
    case doorkit::ProgramMode::Attach:
      return doorkit::RunAttach(commandLine.attachNode, commandLine.runtimeDir);
    case doorkit::ProgramMode::Web:
    case doorkit::ProgramMode::WebLogin:
      return doorkit::LaunchWebConsole(argc, argv);
    case doorkit::ProgramMode::Pages:
      return doorkit::RunPagesReport(commandLine);
    case doorkit::ProgramMode::Run:
      break;
  }
  return RunTheDoor(commandLine);
}
