// Parsing the command line into the run's options and its positional parameters.
#include "doorkit/session/command_line.hpp"

#include <charconv>
#include <string_view>

#include "doorkit/session/duration_text.hpp"
#include "platform/system/error_report.hpp"

namespace doorkit {

namespace {

constexpr int kTuneCount = 26;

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
  if (arg.size() < 2 || arg[0] != '-') return false;
  return !(arg[1] >= '0' && arg[1] <= '9');
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  CommandLine Parse() {
    bool optionsEnded = false;
    for (i_ = 0; i_ < args_.size() && cl_.error.empty(); ++i_) {
      const std::string& arg = args_[i_];
      if (!optionsEnded && arg == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && LooksLikeOption(arg)) {
        Option(arg);
      } else {
        cl_.positional.push_back(arg);
      }
    }
    if (cl_.error.empty()) CheckMode();
    if (cl_.error.empty()) CheckLogOptions();
    return cl_;
  }

 private:
  void Fail(const std::string& message) {
    if (cl_.error.empty()) cl_.error = message;
  }

  void SetMode(ProgramMode mode, const std::string& name) {
    if (cl_.mode != ProgramMode::Run && cl_.mode != mode) {
      Fail(
          "only one of --tunes, --tune, --tune-wav, --attach, --pages, --web, --web-login, --help, "
          "--version at a time");
    }
    cl_.mode = mode;
    modeName_ = name;
  }

  // The value of "--name=VALUE", or of the next argument for "--name VALUE".
  std::optional<std::string> Value(const std::string& name, const std::string& arg) {
    if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
    if (i_ + 1 < args_.size()) return args_[++i_];
    Fail(name + " needs a value");
    return std::nullopt;
  }

  void Tune(const std::string& name, const std::string& arg) {
    auto value = Value(name, arg);
    if (!value) return;
    auto number = WholeNumber(*value, 1, kTuneCount);
    if (!number)
      return Fail(name + ": the tune is a number from 1 to 26, not '" + Shown(*value) + "'");
    cl_.tuneNumber = *number;
  }

  void Option(const std::string& arg) {
    std::string name = arg.substr(0, arg.find('='));
    bool hasValue = name.size() < arg.size();
    std::string value = hasValue ? arg.substr(name.size() + 1) : "";
    auto noValue = [&] {
      if (hasValue) Fail(name + " takes no value");
    };
    if (name.size() == 6 && name.starts_with("--com") && name[5] >= '1' && name[5] <= '4') {
      if (value.empty()) return Fail(name + " needs a device, as in " + name + "=/dev/ttyUSB0");
      cl_.comDevice[name[5] - '1'] = value;
    } else if (name == "--stdio") {
      noValue();
      cl_.stdio = true;
    } else if (name == "--socket") {
      auto fd = WholeNumber(value, 0, 1 << 30);
      if (!fd) return Fail("--socket needs a descriptor number, as in --socket=3");
      cl_.socketFd = *fd;
    } else if (name == "--connect") {
      if (value.empty()) return Fail("--connect needs a port, as in --connect=2323");
      cl_.connect = value;
    } else if (name == "--telnet") {
      noValue();
      cl_.telnet = true;
    } else if (name == "--utf8") {
      noValue();
      cl_.utf8 = true;
    } else if (name == "--local-console") {
      if (value != "none") return Fail("--local-console takes only 'none'");
      cl_.localConsoleNone = true;
    } else if (name == "--speaker") {
      if (value == "auto")
        cl_.speaker = SpeakerChoice::Auto;
      else if (value == "pcspkr")
        cl_.speaker = SpeakerChoice::Pcspkr;
      else if (value == "alsa")
        cl_.speaker = SpeakerChoice::Alsa;
      else if (value == "none")
        cl_.speaker = SpeakerChoice::None;
      else
        return Fail("--speaker takes auto, pcspkr, alsa or none");
    } else if (name == "--notify") {
      if (value.empty())
        return Fail("--notify needs a program, as in --notify=/usr/local/bin/page-me");
      cl_.notifyProgram = value;
    } else if (name == "--runtime-dir") {
      if (value.empty())
        return Fail("--runtime-dir needs a directory, as in --runtime-dir=/run/parleybox");
      cl_.runtimeDir = value;
    } else if (name == "--tunes") {
      noValue();
      SetMode(ProgramMode::Tunes, name);
    } else if (name == "--tune") {
      SetMode(ProgramMode::Tune, name);
      Tune(name, arg);
    } else if (name == "--tune-wav") {
      SetMode(ProgramMode::TuneWav, name);
      Tune(name, arg);
      if (!cl_.error.empty()) return;
      if (i_ + 1 >= args_.size()) return Fail("--tune-wav needs a tune number and a file name");
      cl_.wavFile = args_[++i_];
    } else if (name == "--attach") {
      SetMode(ProgramMode::Attach, name);
      std::optional<std::string> node = hasValue ? std::optional(value) : std::nullopt;
      if (!node && i_ + 1 < args_.size() && WholeNumber(args_[i_ + 1], 0, 65535))
        node = args_[++i_];
      if (node) {
        cl_.attachNode = WholeNumber(*node, 0, 65535);
        if (!cl_.attachNode)
          return Fail("--attach: the node is a number, not '" + Shown(*node) + "'");
      }
    } else if (name == "--web-login") {
      noValue();
      SetMode(ProgramMode::WebLogin, name);
    } else if (name.starts_with("--web")) {
      WebOption(name, arg);
    } else if (name == "--help") {
      noValue();
      SetMode(ProgramMode::Help, name);
    } else if (name == "--version") {
      noValue();
      SetMode(ProgramMode::Version, name);
    } else if (!LogOption(name, value, hasValue)) {
      Fail("unknown option '" + Shown(arg) + "'");
    }
  }

  // The web console's options, kept together; each takes a value, after '=' or as the next word.
  void WebOption(const std::string& name, const std::string& arg) {
    std::string* field = name == "--web"                     ? &cl_.webListen
                         : name == "--web-token-file"        ? &cl_.webTokenFile
                         : name == "--web-viewer-token-file" ? &cl_.webViewerTokenFile
                         : name == "--web-max-connections"   ? &cl_.webMaxConnections
                         : name == "--web-trusted-proxy"     ? &cl_.webTrustedProxy
                         : name == "--web-cert"              ? &cl_.webCert
                         : name == "--web-key"               ? &cl_.webKey
                         : name == "--web-url"               ? &cl_.webUrl
                                                             : nullptr;
    if (field == nullptr) return Fail("unknown option '" + Shown(arg) + "'");
    if (name == "--web") SetMode(ProgramMode::Web, name);
    std::optional<std::string> value = Value(name, arg);
    if (!value) return;
    if (value->empty()) return Fail(name + " needs a value");
    *field = *value;
  }

  // The door log's options: --log for a run and for --pages, --since for --pages.
  bool LogOption(const std::string& name, const std::string& value, bool hasValue) {
    if (name == "--log") {
      if (value.empty()) Fail("--log needs a file, as in --log=/var/log/bbs/parleybox.log");
      cl_.logFile = value;
    } else if (name == "--since") {
      sinceGiven_ = true;
      cl_.sinceSeconds = ParseDuration(value);
      if (!cl_.sinceSeconds)
        Fail("--since needs a duration such as 90m, 12h, 2d or 1w2d, not '" + Shown(value) + "'");
    } else if (name == "--pages") {
      if (hasValue) Fail("--pages takes no value");
      SetMode(ProgramMode::Pages, name);
    } else {
      return false;
    }
    return true;
  }

  void CheckLogOptions() {
    if (sinceGiven_ && cl_.mode != ProgramMode::Pages) Fail("--since goes with --pages");
    if (cl_.mode == ProgramMode::Pages && cl_.logFile.empty())
      Fail("--pages reads the door's log: name it with --log=FILE");
    if (!cl_.logFile.empty() && cl_.mode != ProgramMode::Run && cl_.mode != ProgramMode::Pages &&
        cl_.mode != ProgramMode::Help && cl_.mode != ProgramMode::Version)
      Fail("--log goes with a run of the door or with --pages");
  }

  void CheckMode() {
    if (cl_.mode != ProgramMode::Web &&
        !(cl_.webTokenFile.empty() && cl_.webCert.empty() && cl_.webKey.empty() &&
          cl_.webViewerTokenFile.empty() && cl_.webMaxConnections.empty() &&
          cl_.webTrustedProxy.empty())) {
      return Fail("the web console's options go with --web");
    }
    if (cl_.mode == ProgramMode::Run) return;  // start-up reports a missing configuration
    if (cl_.mode != ProgramMode::Help && cl_.mode != ProgramMode::Version &&
        !cl_.positional.empty()) {
      Fail(modeName_ + " takes no configuration file ('" + Shown(cl_.positional[0]) + "')");
    }
  }

  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
  CommandLine cl_;
  std::string modeName_;
  bool sinceGiven_ = false;
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  return Parser(args).Parse();
}

CommandLine ParseCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(args);
}

std::string ComDevicePath(const CommandLine& commandLine, int com) {
  if (com < 1 || com > 4) return {};
  const std::string& named = commandLine.comDevice[com - 1];
  return named.empty() ? "/dev/ttyS" + std::to_string(com - 1) : named;
}

std::string UsageText() {
  return "Usage:\n"
         "  parleybox CONFIG [/L | IRQ] [options]     run the door for one caller\n"
         "  parleybox --tunes | --tune N | --tune-wav N FILE\n"
         "                                            list, play or write the paging tunes\n"
         "  parleybox --attach [NODE]                 watch and drive a running door\n"
         "  parleybox --pages --log=FILE [--since=DURATION]\n"
         "                                            who paged, newest first, answered or not\n"
         "  parleybox --web=[ADDR:]PORT [options]     the sysop's console in a web browser\n"
         "  parleybox --web-login                     a one-time login address for it\n"
         "  parleybox --help | --version\n"
         "\n"
         "CONFIG is the door's configuration file. /L asks for a name and runs a local call;\n"
         "a number instead names a nonstandard IRQ (0-15).\n"
         "\n"
         "Options of a run:\n"
         "  --com1=DEVICE ... --com4=DEVICE   the device for COM1-COM4 (default /dev/ttyS0-3)\n"
         "  --stdio                  the caller is on standard input and output\n"
         "  --socket=FD              the caller is on the inherited socket FD\n"
         "  --connect=[HOST:]PORT|PATH  connect to the caller's line at PORT, or at the Unix\n"
         "                           socket PATH (anything with a '/')\n"
         "  --telnet                 speak telnet on a socket line\n"
         "  --utf8                   the caller's terminal speaks UTF-8, not CP437\n"
         "  --local-console=none     run without the sysop's screen\n"
         "  --speaker=auto|pcspkr|alsa|none   where the paging tunes play\n"
         "  --notify=PROGRAM         run PROGRAM when a caller pages the sysop\n"
         "  --runtime-dir=DIR        where the console is offered to --attach (also an\n"
         "                           option of --attach and --web)\n"
         "  --log=FILE               append the call's events to the door log FILE\n"
         "  --web-url=BASE           the web console's address, for PROGRAM's PARLEYBOX_URL\n"
         "\n"
         "Options of --pages:\n"
         "  --since=DURATION         only pages in the last DURATION (90m, 12h, 2d, 1w)\n"
         "\n"
         "Options of the web console (ADDR defaults to 127.0.0.1):\n"
         "  --web-token-file=FILE    the login token (~/.config/parleybox/web-token)\n"
         "  --web-cert=FILE --web-key=FILE   HTTPS; needed on any address but loopback\n"
         "  --web-viewer-token-file=FILE   a second token, for logins that only watch\n"
         "  --web-max-connections=N  connections at once (64)\n"
         "  --web-trusted-proxy=ADDR   the reverse proxy whose X-Forwarded-For and\n"
         "                           X-Forwarded-Proto are believed\n";
}

}  // namespace doorkit
