// The command line: the long options are taken out first, so that CONFIG and "/L" or an IRQ keep
// their places among the positional parameters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace doorkit {

enum class ProgramMode { Run, Tunes, Tune, TuneWav, Attach, Pages, Web, WebLogin, Help, Version };
enum class SpeakerChoice { Auto, Pcspkr, Alsa, None };

struct CommandLine {
  ProgramMode mode = ProgramMode::Run;
  // CONFIG, then "/L" or an IRQ, and whatever else the BBS passes (ignored).
  std::vector<std::string> positional;

  // --comN=DEVICE; empty for the standard /dev/ttyS(N-1).
  std::array<std::string, 4> comDevice;
  bool stdio = false;
  std::optional<int> socketFd;
  std::string connect;  // PORT or HOST:PORT
  bool telnet = false;
  bool utf8 = false;
  bool localConsoleNone = false;
  SpeakerChoice speaker = SpeakerChoice::Auto;
  std::string notifyProgram;

  // --runtime-dir=DIR: where the consoles are offered and looked for; empty for the default.
  std::string runtimeDir;

  int tuneNumber = 0;   // --tune, --tune-wav
  std::string wavFile;  // --tune-wav
  std::optional<int> attachNode;

  // The web console: --web=[ADDR:]PORT and its settings; --web-url on a run; --web-login asks a
  // running console for a one-time login address.
  std::string webListen;
  std::string webTokenFile;
  std::string webViewerTokenFile;
  std::string webMaxConnections;
  std::string webTrustedProxy;
  std::string webCert;
  std::string webKey;
  std::string webUrl;
  // --log=FILE: the door log, written by a run and read by --pages.
  std::string logFile;
  // --since=DURATION of --pages, in seconds.
  std::optional<int64_t> sinceSeconds;

  // Not empty when the command line is wrong: one line saying what, for standard error.
  std::string error;

  bool operator==(const CommandLine&) const = default;
};

CommandLine ParseCommandLine(int argc, char** argv);
CommandLine ParseCommandLine(const std::vector<std::string>& args);
// The device for COM 1-4: the one named by --comN, else /dev/ttyS(N-1).
std::string ComDevicePath(const CommandLine& commandLine, int com);

// The line shown under an error, the line for a start without any argument, and the text of
// --help.
inline constexpr const char* kUsageHint = "Try 'parleybox --help' for the usage.";
inline constexpr const char* kShortUsage =
    "Usage: parleybox CONFIG [/L | IRQ] [options] (see --help)";
std::string UsageText();

}  // namespace doorkit
