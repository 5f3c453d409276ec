// The command line: one table of the options gives the parser and --help, and the long options
// are taken out first, so that CONFIG and "/L" or an IRQ keep their places among the positional
// parameters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound/speaker_choice.hpp"

namespace doorkit {

enum class ProgramMode { Run, Tunes, Tune, TuneWav, Attach, Pages, Web, WebLogin, Help, Version };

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
  platform::SpeakerChoice speaker = platform::SpeakerChoice::Auto;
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

// How an option takes its value.
enum class OptionValue {
  kNone,            // --stdio; "--stdio=x" is an error
  kAttached,        // --socket=FD: after '=' only, empty when left out
  kAttachedOrNext,  // --tune N, --tune=N: after '=' or else the next word, which must be there
  kAttachedOrNextAndWord,  // --tune-wav N FILE: the same, then one word more
  kAttachedOrNextNumber,   // --attach [NODE]: after '=', or the next word when that is a number
};

// An option as the command line gave it, for the option's setter.
struct OptionGiven {
  std::string_view name;  // "--com2"
  bool hasValue = false;  // a value was given, after '=' or as the next word
  std::string value;
  std::optional<std::string> word;  // kAttachedOrNextAndWord's last word, when there is one
};

// Where --help shows an option: in the usage at its head, or among the options of a run, of
// --pages or of the web console.
enum class HelpSection { kUsage, kRun, kPages, kWeb };

// One option: its name, how it takes its value, the mode of the program it chooses (Run: none),
// what it sets (an error for standard error when the value will not do), and its entry in --help.
struct CommandOption {
  std::string_view name;
  OptionValue value;
  ProgramMode mode;
  std::string (*set)(CommandLine& commandLine, const OptionGiven& given);  // nullptr: the mode only
  HelpSection section;
  // The entry as --help prints it, but for the indent of every line: the option's form, then
  // what it does; empty where the entry of the option before it covers this one too.
  std::string_view help;
};

// Every option, in the order --help shows them.
std::span<const CommandOption> CommandOptions();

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
