// Parsing the command line into the run's options and its positional parameters.
#include "doorkit/session/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "doorkit/session/duration_text.hpp"
#include "platform/system/error_report.hpp"

namespace doorkit {

namespace {

// Turns the words after the program name into a CommandLine holding the mode, the option values,
// the positional parameters and the first error met. One table, kOptions, drives both the parser
// and the help text; an entry says how its option takes a value, which mode it chooses and which
// setter stores it. Parser walks the words once and checks only afterwards that the options suit
// the mode, since an option may stand before the mode it belongs to. Nothing is printed here: an
// error goes back in the result for the caller to show.
constexpr int kTuneCount = 26;

// Accepts the text only if all of it is one decimal number from low to high. from_chars skips no
// blanks and takes no plus sign, and the end check refuses anything left over, so " 5", "+5" and
// "5x" all fail, as do an empty text and a number too large for an int.
std::optional<int> WholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// An argument as an error shows it: control bytes escaped, as every message does.
std::string Shown(std::string_view text) {
  return platform::EscapeControlBytes(text);
}

// A "-" followed by a number is a negative IRQ, not an option.
bool LooksLikeOption(std::string_view arg) {
  // A lone "-" is a positional word. The size test also has to come first, because the next line
  // reads arg[1].
  if (arg.size() < 2 || arg[0] != '-') return false;
  return !(arg[1] >= '0' && arg[1] <= '9');
}

std::string Named(const OptionGiven& given) {
  return std::string(given.name);
}

// What each option sets. A setter gives the error when the value will not do, or nothing.

std::string SetTune(CommandLine& cl, const OptionGiven& given) {
  auto number = WholeNumber(given.value, 1, kTuneCount);
  // The message spells out 26, so it has to change together with kTuneCount.
  if (!number)
    return Named(given) + ": the tune is a number from 1 to 26, not '" + Shown(given.value) + "'";
  cl.tuneNumber = *number;
  return {};
}

// Takes two words: "--tune-wav 3 out.wav" and "--tune-wav=3 out.wav" both arrive with value "3"
// and word "out.wav". The number is checked by SetTune, whose message still names --tune-wav
// because it uses the name of the option given.
std::string SetTuneWav(CommandLine& cl, const OptionGiven& given) {
  if (std::string error = SetTune(cl, given); !error.empty()) return error;
  if (!given.word) return "--tune-wav needs a tune number and a file name";
  cl.wavFile = *given.word;
  return {};
}

// The node is optional. Without one attachNode stays empty, which is different from node 0.
std::string SetAttachNode(CommandLine& cl, const OptionGiven& given) {
  if (!given.hasValue) return {};
  // A bad number gets this far only when written with '=', as in "--attach=x"; TakeValue leaves a
  // separate word alone unless it is a valid node.
  cl.attachNode = WholeNumber(given.value, 0, 65535);
  if (!cl.attachNode) return "--attach: the node is a number, not '" + Shown(given.value) + "'";
  return {};
}

// A text that the option must give, or the message that says what is missing.
std::string Required(std::string& field, const OptionGiven& given, const std::string& missing) {
  // This refuses "--log=" and also a bare "--log", because TakeValue lets an option of kind
  // kAttached through without a value. The field is left as it was.
  if (given.value.empty()) return missing;
  field = given.value;
  return {};
}

// The member is a template argument, so each flag gets a plain function of its own that the
// constant table can point to.
template <bool CommandLine::*flag>
std::string SetFlag(CommandLine& cl, const OptionGiven&) {
  cl.*flag = true;
  return {};
}

// The web console's options each take a value, after '=' or as the next word.
template <std::string CommandLine::*field>
std::string SetWebText(CommandLine& cl, const OptionGiven& given) {
  return Required(cl.*field, given, Named(given) + " needs a value");
}

// In "--com3" the character at index 5 is the digit, so '3' - '1' picks element 2. That holds only
// while the table gives this setter to names of exactly this form, from --com1 to --com4.
std::string SetComDevice(CommandLine& cl, const OptionGiven& given) {
  return Required(cl.comDevice[given.name[5] - '1'], given,
                  Named(given) + " needs a device, as in " + Named(given) + "=/dev/ttyUSB0");
}

std::string SetSocket(CommandLine& cl, const OptionGiven& given) {
  // A missing value is an empty text, which is no number either, so a bare --socket gets the same
  // message.
  auto fd = WholeNumber(given.value, 0, 1 << 30);
  if (!fd) return "--socket needs a descriptor number, as in --socket=3";
  cl.socketFd = *fd;
  return {};
}

// Only a missing value is refused here. Whether the text is a port, a host with a port or a path
// is not examined at this point.
std::string SetConnect(CommandLine& cl, const OptionGiven& given) {
  return Required(cl.connect, given, "--connect needs a port, as in --connect=2323");
}

std::string SetLocalConsole(CommandLine& cl, const OptionGiven& given) {
  if (given.value != "none") return "--local-console takes only 'none'";
  cl.localConsoleNone = true;
  return {};
}

std::string SetSpeaker(CommandLine& cl, const OptionGiven& given) {
  // The platform code decides which words are valid, while the message lists them by hand; a new
  // choice has to be added to both.
  std::optional<platform::SpeakerChoice> choice = platform::SpeakerChoiceNamed(given.value);
  if (!choice) return "--speaker takes auto, pcspkr, alsa or none";
  cl.speaker = *choice;
  return {};
}

std::string SetNotify(CommandLine& cl, const OptionGiven& given) {
  return Required(cl.notifyProgram, given,
                  "--notify needs a program, as in --notify=/usr/local/bin/page-me");
}

std::string SetRuntimeDir(CommandLine& cl, const OptionGiven& given) {
  return Required(cl.runtimeDir, given,
                  "--runtime-dir needs a directory, as in --runtime-dir=/run/parleybox");
}

std::string SetLog(CommandLine& cl, const OptionGiven& given) {
  return Required(cl.logFile, given, "--log needs a file, as in --log=/var/log/bbs/parleybox.log");
}

std::string SetSince(CommandLine& cl, const OptionGiven& given) {
  // The result is stored before it is tested. That does no harm on failure, because the error
  // returned below stops the parse.
  cl.sinceSeconds = ParseDuration(given.value);
  if (!cl.sinceSeconds)
    return "--since needs a duration such as 90m, 12h, 2d or 1w2d, not '" + Shown(given.value) +
           "'";
  return {};
}

using enum OptionValue;
using enum HelpSection;

// The one list of the options: the parser takes them from here, and --help shows them as their
// entries read (each line indented by two).
constexpr CommandOption kOptions[] = {
    {"--tunes", kNone, ProgramMode::Tunes, nullptr, kUsage,
     "parleybox --tunes | --tune N | --tune-wav N FILE\n"
     "                                          list, play or write the paging tunes"},
    {"--tune", kAttachedOrNext, ProgramMode::Tune, SetTune, kUsage, ""},
    {"--tune-wav", kAttachedOrNextAndWord, ProgramMode::TuneWav, SetTuneWav, kUsage, ""},
    {"--attach", kAttachedOrNextNumber, ProgramMode::Attach, SetAttachNode, kUsage,
     "parleybox --attach [NODE]                 watch and drive a running door"},
    {"--pages", kNone, ProgramMode::Pages, nullptr, kUsage,
     "parleybox --pages --log=FILE [--since=DURATION]\n"
     "                                          who paged, newest first, answered or not"},
    {"--web", kAttachedOrNext, ProgramMode::Web, SetWebText<&CommandLine::webListen>, kUsage,
     "parleybox --web=[ADDR:]PORT [options]     the sysop's console in a web browser"},
    {"--web-login", kNone, ProgramMode::WebLogin, nullptr, kUsage,
     "parleybox --web-login                     a one-time login address for it"},
    {"--help", kNone, ProgramMode::Help, nullptr, kUsage, "parleybox --help | --version"},
    {"--version", kNone, ProgramMode::Version, nullptr, kUsage, ""},

    {"--com1", kAttached, ProgramMode::Run, SetComDevice, kRun,
     "--com1=DEVICE ... --com4=DEVICE   the device for COM1-COM4 (default /dev/ttyS0-3)"},
    {"--com2", kAttached, ProgramMode::Run, SetComDevice, kRun, ""},
    {"--com3", kAttached, ProgramMode::Run, SetComDevice, kRun, ""},
    {"--com4", kAttached, ProgramMode::Run, SetComDevice, kRun, ""},
    {"--stdio", kNone, ProgramMode::Run, SetFlag<&CommandLine::stdio>, kRun,
     "--stdio                  the caller is on standard input and output"},
    {"--socket", kAttached, ProgramMode::Run, SetSocket, kRun,
     "--socket=FD              the caller is on the inherited socket FD"},
    {"--connect", kAttached, ProgramMode::Run, SetConnect, kRun,
     "--connect=[HOST:]PORT|PATH  connect to the caller's line at PORT, or at the Unix\n"
     "                         socket PATH (anything with a '/')"},
    {"--telnet", kNone, ProgramMode::Run, SetFlag<&CommandLine::telnet>, kRun,
     "--telnet                 speak telnet on a socket line"},
    {"--utf8", kNone, ProgramMode::Run, SetFlag<&CommandLine::utf8>, kRun,
     "--utf8                   the caller's terminal speaks UTF-8, not CP437"},
    {"--local-console", kAttached, ProgramMode::Run, SetLocalConsole, kRun,
     "--local-console=none     run without the sysop's screen"},
    {"--speaker", kAttached, ProgramMode::Run, SetSpeaker, kRun,
     "--speaker=auto|pcspkr|alsa|none   where the paging tunes play"},
    {"--notify", kAttached, ProgramMode::Run, SetNotify, kRun,
     "--notify=PROGRAM         run PROGRAM when a caller pages the sysop"},
    {"--runtime-dir", kAttached, ProgramMode::Run, SetRuntimeDir, kRun,
     "--runtime-dir=DIR        where the console is offered to --attach (also an\n"
     "                         option of --attach and --web)"},
    {"--log", kAttached, ProgramMode::Run, SetLog, kRun,
     "--log=FILE               append the call's events to the door log FILE"},
    {"--web-url", kAttachedOrNext, ProgramMode::Run, SetWebText<&CommandLine::webUrl>, kRun,
     "--web-url=BASE           the web console's address, for PROGRAM's PARLEYBOX_URL"},

    {"--since", kAttached, ProgramMode::Run, SetSince, kPages,
     "--since=DURATION         only pages in the last DURATION (90m, 12h, 2d, 1w)"},

    {"--web-token-file", kAttachedOrNext, ProgramMode::Run, SetWebText<&CommandLine::webTokenFile>,
     kWeb, "--web-token-file=FILE    the login token (~/.config/parleybox/web-token)"},
    {"--web-cert", kAttachedOrNext, ProgramMode::Run, SetWebText<&CommandLine::webCert>, kWeb,
     "--web-cert=FILE --web-key=FILE   HTTPS; needed on any address but loopback"},
    {"--web-key", kAttachedOrNext, ProgramMode::Run, SetWebText<&CommandLine::webKey>, kWeb, ""},
    {"--web-viewer-token-file", kAttachedOrNext, ProgramMode::Run,
     SetWebText<&CommandLine::webViewerTokenFile>, kWeb,
     "--web-viewer-token-file=FILE   a second token, for logins that only watch"},
    {"--web-max-connections", kAttachedOrNext, ProgramMode::Run,
     SetWebText<&CommandLine::webMaxConnections>, kWeb,
     "--web-max-connections=N  connections at once (64)"},
    {"--web-trusted-proxy", kAttachedOrNext, ProgramMode::Run,
     SetWebText<&CommandLine::webTrustedProxy>, kWeb,
     "--web-trusted-proxy=ADDR   the reverse proxy whose X-Forwarded-For and\n"
     "                         X-Forwarded-Proto are believed"},
};

// The headings of --help, each before its section's entries.
struct HelpHeading {
  // Ties a heading to the options listed under it: UsageText prints the text, then the entries of
  // kOptions with the same section.
  HelpSection section;
  std::string_view text;
};
// The help follows the order of this array. An option whose section had no heading here would
// still be parsed but would not appear in the help.
constexpr HelpHeading kHelpHeadings[] = {
    {kUsage,
     "Usage:\n"
     "  parleybox CONFIG [/L | IRQ] [options]     run the door for one caller\n"},
    {kRun,
     "\n"
     "CONFIG is the door's configuration file. /L asks for a name and runs a local call;\n"
     "a number instead names a nonstandard IRQ (0-15).\n"
     "\n"
     "Options of a run:\n"},
    {kPages, "\nOptions of --pages:\n"},
    {kWeb, "\nOptions of the web console (ADDR defaults to 127.0.0.1):\n"},
};

// The name must match in full, so --tune and --tune-wav cannot be confused and abbreviations are
// unknown. The pointer refers to the constant table and stays valid for the whole run.
const CommandOption* FindOption(std::string_view name) {
  for (const CommandOption& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// "only one of --tunes, --tune, ... at a time": every option that chooses a mode.
std::string OneModeAtATime() {
  std::string names;
  for (const CommandOption& option : kOptions) {
    // Options such as --since and --web-key carry ProgramMode::Run because they choose no mode
    // themselves; they only go with one.
    if (option.mode == ProgramMode::Run) continue;
    if (!names.empty()) names += ", ";
    names += option.name;
  }
  return "only one of " + names + " at a time";
}

// Holds the state of one parse. Parse and TakeValue share the index i_, so a word taken as a value
// is not seen again by the loop. The argument list is kept by reference and must outlive the
// parser.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  CommandLine Parse() {
    bool optionsEnded = false;
    // The loop stops at the first error, so the words after a faulty one are not looked at.
    for (i_ = 0; i_ < args_.size() && cl_.error.empty(); ++i_) {
      const std::string& arg = args_[i_];
      // Only the first "--" is dropped. A later one no longer meets this test and is kept as a
      // positional word.
      if (!optionsEnded && arg == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && LooksLikeOption(arg)) {
        Option(arg);
      } else {
        cl_.positional.push_back(arg);
      }
    }
    // These checks need the complete set of options and the final mode, so they wait until all
    // words have been read.
    if (cl_.error.empty()) CheckMode();
    if (cl_.error.empty()) CheckLogOptions();
    return cl_;
  }

 private:
  // The first error wins, which lets callers carry on after a failure. With "--tunes --pages=x"
  // the complaint about the value is kept, and the one about two modes that follows it is ignored.
  void Fail(const std::string& message) {
    if (cl_.error.empty()) cl_.error = message;
  }

  void SetMode(ProgramMode mode, std::string_view name) {
    // Naming the same mode twice is allowed, and the later value replaces the earlier: "--tune 3
    // --tune 5" ends with tune 5.
    if (cl_.mode != ProgramMode::Run && cl_.mode != mode) Fail(OneModeAtATime());
    cl_.mode = mode;
    modeName_ = name;
  }

  void Option(const std::string& arg) {
    // Without '=' find gives npos and the name is the whole word. Only the first '=' divides, so
    // "--log=a=b" has the value "a=b".
    const std::string name = arg.substr(0, arg.find('='));
    const CommandOption* option = FindOption(name);
    if (option == nullptr) return Fail("unknown option '" + Shown(arg) + "'");
    // Remembered for the checks after the loop, when it is known which mode the options have to
    // suit.
    given_.push_back(option);
    OptionGiven given;
    given.name = option->name;
    // This is true for "--log=" as well, where the value is present but empty: the name has 5
    // characters and the word 6.
    given.hasValue = name.size() < arg.size();
    if (given.hasValue) given.value = arg.substr(name.size() + 1);
    if (option->value == kNone && given.hasValue) Fail(name + " takes no value");
    if (option->mode != ProgramMode::Run) SetMode(option->mode, option->name);
    // A false answer means the error has already been recorded, so the setter must not run on a
    // missing value.
    if (!TakeValue(*option, given)) return;
    // Options such as --pages and --help only choose a mode, which was done above, and have
    // nothing more to store.
    if (option->set == nullptr) return;
    if (std::string error = option->set(cl_, given); !error.empty()) Fail(error);
  }

  // The words after the option that are its value; false when one it needs is not there.
  bool TakeValue(const CommandOption& option, OptionGiven& given) {
    // A value attached with '=' rules out taking the next word, so "--tune=3 5" leaves 5 as a
    // positional word.
    const bool nextWord = !given.hasValue && i_ + 1 < args_.size();
    switch (option.value) {
      case kNone:
      case kAttached:
        // A missing attached value is not reported here; the setter sees an empty text and answers
        // with a message of its own.
        return true;
      case kAttachedOrNextNumber:
        // The next word is taken only if it is a valid node. In "--attach 3" the 3 is used up,
        // while in "--attach door.cfg" the word stays positional and CheckMode refuses it later.
        if (nextWord && WholeNumber(args_[i_ + 1], 0, 65535)) {
          given.value = args_[++i_];
          given.hasValue = true;
        }
        return true;
      case kAttachedOrNext:
      case kAttachedOrNextAndWord:
        // The word is taken whatever it looks like. "--tune --help" therefore gives SetTune the
        // text "--help", which it refuses as no number.
        if (nextWord) {
          given.value = args_[++i_];
          given.hasValue = true;
        }
        if (!given.hasValue) {
          Fail(std::string(option.name) + " needs a value");
          return false;
        }
        // A missing second word is no error here, since SetTuneWav tests for it. With an attached
        // number, as in "--tune-wav=3 out.wav", the file name is simply the next word.
        if (option.value == kAttachedOrNextAndWord && i_ + 1 < args_.size())
          given.word = args_[++i_];
        return true;
    }
    return true;
  }

  // An option of the web console's, or of --pages, given without it.
  const CommandOption* GivenOutsideItsMode(HelpSection section, ProgramMode mode) const {
    if (cl_.mode == mode) return nullptr;
    // The options are searched in the order they were given, so a message names the first one that
    // does not fit.
    for (const CommandOption* option : given_) {
      if (option->section == section) return option;
    }
    return nullptr;
  }

  void CheckLogOptions() {
    // --pages itself is listed under kUsage, so it cannot be found here; the option this catches
    // is --since.
    if (const CommandOption* option = GivenOutsideItsMode(kPages, ProgramMode::Pages))
      Fail(std::string(option->name) + " goes with --pages");
    if (cl_.mode == ProgramMode::Pages && cl_.logFile.empty())
      Fail("--pages reads the door's log: name it with --log=FILE");
    // Help and version are let through, so adding --help to a full command line still shows the
    // help. Attaching or playing a tune with --log is refused.
    if (!cl_.logFile.empty() && cl_.mode != ProgramMode::Run && cl_.mode != ProgramMode::Pages &&
        cl_.mode != ProgramMode::Help && cl_.mode != ProgramMode::Version)
      Fail("--log goes with a run of the door or with --pages");
  }

  void CheckMode() {
    // --web-url is listed under kRun and not kWeb, so a run of the door may give it without --web.
    if (GivenOutsideItsMode(kWeb, ProgramMode::Web))
      return Fail("the web console's options go with --web");
    if (cl_.mode == ProgramMode::Run) return;  // start-up reports a missing configuration
    // Help and version ignore positional words, while the other modes name the first one in their
    // message.
    if (cl_.mode != ProgramMode::Help && cl_.mode != ProgramMode::Version &&
        !cl_.positional.empty()) {
      Fail(modeName_ + " takes no configuration file ('" + Shown(cl_.positional[0]) + "')");
    }
  }

  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
  CommandLine cl_;
  std::string modeName_;
  // Entries of kOptions in the order given, repeats included; they point into the constant table
  // and are not owned.
  std::vector<const CommandOption*> given_;
};

}  // namespace

// The span looks straight into the constant table, so it stays valid for the whole run.
std::span<const CommandOption> CommandOptions() {
  return kOptions;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  return Parser(args).Parse();
}

CommandLine ParseCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  // Counting starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(args);
}

// Ports are numbered from 1 and devices from 0, so COM3 without a named device is /dev/ttyS2. A
// number outside 1 to 4 gives an empty path, and the test has to come before the array is indexed.
std::string ComDevicePath(const CommandLine& commandLine, int com) {
  if (com < 1 || com > 4) return {};
  const std::string& named = commandLine.comDevice[com - 1];
  return named.empty() ? "/dev/ttyS" + std::to_string(com - 1) : named;
}

std::string UsageText() {
  std::string text;
  for (const HelpHeading& heading : kHelpHeadings) {
    text += heading.text;
    for (const CommandOption& option : kOptions) {
      // An empty help text means that another entry's text already covers the option, as the one
      // for --com1 does for --com2 to --com4.
      if (option.section != heading.section || option.help.empty()) continue;
      for (std::size_t at = 0; at < option.help.size();) {
        // The last line has no newline after it, so find gives npos and min brings that back to
        // the end of the text.
        std::size_t end = std::min(option.help.find('\n', at), option.help.size());
        text += "  ";
        text += option.help.substr(at, end - at);
        text += '\n';
        // Steps over the newline. After the last line this lands one past the size, which ends the
        // loop: for "ab\ncd" the lines start at 0 and 3, and then at is 6.
        at = end + 1;
      }
    }
  }
  return text;
}

}  // namespace doorkit
