// What a run of the program stands on: the Linux platform (the sysop's terminal or none, the
// keyboard, the clock, the speaker) built from the command line and installed, and given back
// at the end.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "doorkit/session/command_line.hpp"
#include "platform/share/console_share_protocol.hpp"

namespace platform {
class ConsoleShare;
class Speaker;
}  // namespace platform

namespace doorkit {

class ProgramHost {
 public:
  explicit ProgramHost(const CommandLine& commandLine);
  ~ProgramHost();
  ProgramHost(const ProgramHost&) = delete;
  ProgramHost& operator=(const ProgramHost&) = delete;

  // Shows the local screen a last time and gives the sysop's terminal back in its normal mode.
  void Restore();
  // True when the local screen and keyboard are on the sysop's terminal.
  bool Interactive() const;

 private:
  // Offers the local console on the node's socket, with wrappers in place of the platform's
  // display and keyboard; a console that cannot be offered is reported and the run goes on.
  void ShareConsole(int node, std::function<platform::share::NodeDescription()> describe);
  void StopSharing();
  // Reports a speaker named on the command line that the first tune could not open.
  void SpeakerUnavailable(const std::string& name, const std::string& why);

  struct Hosted;

  std::string runtimeDir_;  // --runtime-dir, empty for the default
  std::unique_ptr<platform::Speaker> speaker_;
  std::unique_ptr<Hosted> hosted_;
  std::unique_ptr<platform::ConsoleShare> share_;
  int diagnosticSink_ = 0;
};

// Text for the sysop outside the door's screens (usage, version, tool output, errors): UTF-8 on
// standard output or standard error.
void WriteStandardOutput(std::string_view text);
void WriteStandardError(std::string_view text);
// A message of a run, without the program's name or a line end: never onto the caller's line.
void ReportRunError(std::string_view message);

}  // namespace doorkit
