// The command line: options out first, positional parameters kept, errors with a hint.
#include "doorkit/session/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

namespace doorkit {
namespace {

// Feeds argument lists to ParseCommandLine and compares the returned CommandLine with what the
// door expects: a filled field for a good option, a text in error for a bad one. The parser tests
// need no state from each other, so they can run in any order. The last test turns from parsing to
// documentation: helpers pull the option names out of the help text, the manual page and the
// README, and each set must equal the names in CommandOptions(). An option added to the table
// alone therefore fails here until all three texts name it.
TEST(CommandLine, OptionsComeOutAndPositionalsStay) {
  CommandLine cl = ParseCommandLine(std::vector<std::string>{
      "--stdio", "door.cfg", "--com2=/dev/ttyUSB0", "/L", "--speaker=none", "--utf8", "--telnet",
      "--local-console=none", "--notify=/usr/bin/page", "--socket=5", "--connect=localhost:2323"});
  EXPECT_EQ(cl.error, "");
  EXPECT_EQ(cl.mode, ProgramMode::Run);
  EXPECT_EQ(cl.positional, (std::vector<std::string>{"door.cfg", "/L"}));
  // The array counts from 0 and the options from 1, so --com2 fills index 1.
  EXPECT_EQ(cl.comDevice[1], "/dev/ttyUSB0");
  EXPECT_TRUE(cl.stdio && cl.utf8 && cl.telnet && cl.localConsoleNone);
  EXPECT_EQ(cl.speaker, platform::SpeakerChoice::None);
  EXPECT_EQ(cl.notifyProgram, "/usr/bin/page");
  EXPECT_EQ(cl.socketFd, 5);
  EXPECT_EQ(cl.connect, "localhost:2323");
  EXPECT_EQ(ComDevicePath(cl, 2), "/dev/ttyUSB0");
  // No --com1 was given, so the standard device is used, numbered one lower: COM 1 is ttyS0 and
  // COM 4 is ttyS3.
  EXPECT_EQ(ComDevicePath(cl, 1), "/dev/ttyS0");
  EXPECT_EQ(ComDevicePath(cl, 4), "/dev/ttyS3");
}

TEST(CommandLine, NegativeNumbersAndDoubleDashArePositional) {
  // A dash before a number does not make an option, whereas "-x" is refused among the mistakes
  // below.
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"door.cfg", "-1"}).positional,
            (std::vector<std::string>{"door.cfg", "-1"}));
  // The "--" is dropped itself and ends the options, so a file name that begins with two dashes
  // can still be given.
  CommandLine cl = ParseCommandLine(std::vector<std::string>{"--", "--odd.cfg", "5"});
  EXPECT_EQ(cl.error, "");
  EXPECT_EQ(cl.positional, (std::vector<std::string>{"--odd.cfg", "5"}));
}

TEST(CommandLine, ToolModes) {
  struct Case {
    std::vector<std::string> args;
    ProgramMode mode;
    int tune;
    std::string wav;
    std::optional<int> node;
  };
  // Values that a mode does not use must keep their defaults. A bare --attach leaves the node
  // empty, which differs from a node numbered 0.
  const std::vector<Case> cases = {
      {{"--tunes"}, ProgramMode::Tunes, 0, "", std::nullopt},
      {{"--tune", "26"}, ProgramMode::Tune, 26, "", std::nullopt},
      {{"--tune=3"}, ProgramMode::Tune, 3, "", std::nullopt},
      {{"--tune-wav", "7", "out.wav"}, ProgramMode::TuneWav, 7, "out.wav", std::nullopt},
      {{"--attach"}, ProgramMode::Attach, 0, "", std::nullopt},
      {{"--attach", "2"}, ProgramMode::Attach, 0, "", 2},
      {{"--help"}, ProgramMode::Help, 0, "", std::nullopt},
      {{"--version"}, ProgramMode::Version, 0, "", std::nullopt},
      {{"--web-login"}, ProgramMode::WebLogin, 0, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.error, "");
    EXPECT_EQ(cl.mode, c.mode);
    EXPECT_EQ(cl.tuneNumber, c.tune);
    EXPECT_EQ(cl.wavFile, c.wav);
    EXPECT_EQ(cl.attachNode, c.node);
    // Shows that "26", "out.wav" and the node "2" were taken as values and not also left behind as
    // parameters.
    EXPECT_TRUE(cl.positional.empty());
  }
}

TEST(CommandLine, MistakesAreErrorsNeverTheConfiguration) {
  // The tune numbers 0 and 27 lie just outside the accepted range, 26 being accepted above. Other
  // rows lack a word that must follow, give two modes at once, or add a configuration file to a
  // mode that takes none.
  const std::vector<std::vector<std::string>> mistakes = {
      {"--bogus", "door.cfg"},
      {"-x"},
      {"door.cfg", "--com5=/dev/ttyS4"},
      {"door.cfg", "--com1="},
      {"door.cfg", "--speaker=loud"},
      {"door.cfg", "--local-console=tty"},
      {"door.cfg", "--socket=three"},
      {"door.cfg", "--stdio=yes"},
      {"--tune"},
      {"--tune", "27"},
      {"--tune", "0"},
      {"--tune-wav", "3"},
      {"--attach", "x2"},
      {"--tunes", "--version"},
      {"--tunes", "door.cfg"},
      {"door.cfg", "--x\n\x1b[2J"},  // shown escaped, not as a second line or a control
      {"--web-\n\x1b[2J=1"},
      {"--pages", "--log=l", "--since=\n\x1b[2J"},
  };
  for (const auto& args : mistakes) {
    SCOPED_TRACE(args.back());
    CommandLine cl = ParseCommandLine(args);
    EXPECT_NE(cl.error, "");
    // A raw line feed from an argument would split the message in two, so the rows with control
    // characters check the escaping here.
    EXPECT_EQ(cl.error.find('\n'), std::string::npos) << "one line";
  }
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--bogus", "door.cfg"}).error,
            "unknown option '--bogus'");
  // The line feed and the escape character each come out as four visible characters, \x0a and
  // \x1b.
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--x\n\x1b"}).error,
            "unknown option '--x\\x0a\\x1b'");
}

TEST(CommandLine, RuntimeDirectoryOnARunAndOnAttach) {
  CommandLine run =
      ParseCommandLine(std::vector<std::string>{"door.cfg", "--runtime-dir=/srv/bbs/run"});
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.runtimeDir, "/srv/bbs/run");
  CommandLine attach =
      ParseCommandLine(std::vector<std::string>{"--attach", "3", "--runtime-dir=/srv/bbs/run"});
  EXPECT_EQ(attach.error, "");
  EXPECT_EQ(attach.attachNode, 3);
  EXPECT_EQ(attach.runtimeDir, "/srv/bbs/run");
  // The word after --attach is not a number, so it is left to be read as an option of its own; its
  // empty value is then the mistake.
  EXPECT_NE(ParseCommandLine(std::vector<std::string>{"--attach", "--runtime-dir="}).error, "");
}

TEST(CommandLine, WebConsoleAndTheDoorsLinkToIt) {
  CommandLine web = ParseCommandLine(
      std::vector<std::string>{"--web=0.0.0.0:8443", "--web-token-file", "/etc/pb/token",
                               "--web-cert=c.pem", "--web-key=k.pem"});
  EXPECT_EQ(web.error, "");
  EXPECT_EQ(web.mode, ProgramMode::Web);
  EXPECT_EQ(web.webListen, "0.0.0.0:8443");
  EXPECT_EQ(web.webTokenFile, "/etc/pb/token");
  EXPECT_EQ(web.webCert, "c.pem");
  EXPECT_EQ(web.webKey, "k.pem");
  CommandLine limits = ParseCommandLine(
      std::vector<std::string>{"--web=8080", "--web-viewer-token-file=/etc/pb/viewer",
                               "--web-max-connections", "128", "--web-trusted-proxy=127.0.0.1"});
  EXPECT_EQ(limits.error, "");
  EXPECT_EQ(limits.webViewerTokenFile, "/etc/pb/viewer");
  // The limit is kept as text by the parser, hence the comparison with a string.
  EXPECT_EQ(limits.webMaxConnections, "128");
  EXPECT_EQ(limits.webTrustedProxy, "127.0.0.1");
  // The option is well formed; it is refused for the mode it stands beside.
  EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--attach", "--web-trusted-proxy=::1"}).error,
            "the web console's options go with --web");
  EXPECT_NE(ParseCommandLine(std::vector<std::string>{"--web-login=x"}).error, "");

  CommandLine run = ParseCommandLine(
      std::vector<std::string>{"door.cfg", "--notify=/bin/page", "--web-url=https://bbs:8443/"});
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.mode, ProgramMode::Run);
  EXPECT_EQ(run.webUrl, "https://bbs:8443/");
}

TEST(CommandLine, TheDoorLogsOptions) {
  CommandLine run = ParseCommandLine(std::vector<std::string>{"door.cfg", "--log=/var/log/pb.log"});
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.mode, ProgramMode::Run);
  EXPECT_EQ(run.logFile, "/var/log/pb.log");
  // --since comes before the --pages it depends on, so whether the two go together can be judged
  // only after all the words are read.
  CommandLine pages =
      ParseCommandLine(std::vector<std::string>{"--since=1d12h", "--pages", "--log=pb.log"});
  EXPECT_EQ(pages.error, "");
  EXPECT_EQ(pages.mode, ProgramMode::Pages);
  EXPECT_EQ(pages.logFile, "pb.log");
  // One day is 86400 seconds and twelve hours are 43200, together 129600.
  EXPECT_EQ(pages.sinceSeconds, 129600);
  const std::vector<std::pair<std::vector<std::string>, std::string>> mistakes = {
      {{"--pages"}, "--pages reads the door's log: name it with --log=FILE"},
      {{"--pages", "--log=pb.log", "--since=soon"},
       "--since needs a duration such as 90m, 12h, 2d or 1w2d, not 'soon'"},
      {{"door.cfg", "--since=1h"}, "--since goes with --pages"},
      {{"door.cfg", "--log="}, "--log needs a file, as in --log=/var/log/bbs/parleybox.log"},
      {{"--tunes", "--log=pb.log"}, "--log goes with a run of the door or with --pages"},
      {{"--pages=yes", "--log=pb.log"}, "--pages takes no value"},
      {{"--pages", "--log=pb.log", "door.cfg"}, "--pages takes no configuration file ('door.cfg')"},
  };
  for (const auto& [args, error] : mistakes) EXPECT_EQ(ParseCommandLine(args).error, error);
}

TEST(CommandLine, FromArgv) {
  // Writable arrays, because argv holds char* and a string literal does not convert to that. The
  // count of 3 includes the program name, which must not turn up among the parameters.
  char prog[] = "parleybox", cfg[] = "door.cfg", irq[] = "5";
  char* argv[] = {prog, cfg, irq, nullptr};
  EXPECT_EQ(ParseCommandLine(3, argv).positional, (std::vector<std::string>{"door.cfg", "5"}));
}

// The options a text names: every --name in it, and those that "--com1 ... --com4" stands for.
std::set<std::string> OptionsNamedIn(const std::string& text) {
  // A letter or digit must follow the two dashes, so a bare "--" or a ruled line of dashes gives
  // no name. The match stops at "=", which makes "--com1=DEVICE" count as "--com1".
  static const std::regex kName("--[a-z0-9][a-z0-9-]*");
  // Kept in text order with repeats, since the ranges below are found between neighbours; a set
  // would lose that order.
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kName);
       it != std::sregex_iterator(); ++it)
    names.push_back(it->str());
  std::set<std::string> named(names.begin(), names.end());
  if (text.find("...") == std::string::npos) return named;
  // Written as i + 1 < size() because size() - 1 would wrap round to a huge number when the text
  // names no option.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    const std::string& from = names[i];
    const std::string& to = names[i + 1];
    const std::string stem = from.substr(0, from.size() - 1);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Two neighbours make a range only when they are equally long and differ in nothing but a
    // final digit. "--com1" and "--com4" share the stem "--com" and give --com1, --com2, --com3
    // and --com4; "--tune" and "--tunes" are passed over.
    if (to.size() != from.size() || !to.starts_with(stem) || !isDigit(from.back()) ||
        !isDigit(to.back()))
      continue;
    for (char d = from.back(); d <= to.back(); ++d) named.insert(stem + d);
  }
  return named;
}

std::vector<std::string> SourceLines(const std::string& path) {
  std::ifstream file(std::string(PARLEYBOX_SOURCE_DIR) + "/" + path);
  // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. A file
  // that does not open is reported and gives no lines.
  EXPECT_TRUE(file.is_open()) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The options of the manual page: the tag line of each entry (the line after .TP) in OPTIONS.
std::set<std::string> ManualPageOptions() {
  std::vector<std::string> lines = SourceLines("man/parleybox.1.in");
  std::set<std::string> options;
  bool inOptions = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Each .SH heading switches the section on or off, so tags under other headings are not
    // counted.
    if (lines[i].starts_with(".SH")) inOptions = lines[i] == ".SH OPTIONS";
    if (!inOptions || lines[i] != ".TP" || i + 1 >= lines.size()) continue;
    std::string tag = lines[i + 1];
    // The page writes a hyphen as "\-". Removing the backslash turns "\-\-utf8" into "--utf8",
    // which the pattern in OptionsNamedIn can match.
    for (std::size_t at; (at = tag.find("\\-")) != std::string::npos;) tag.erase(at, 1);
    // One tag at a time, so that a "..." expands only within its own entry.
    options.merge(OptionsNamedIn(tag));
  }
  return options;
}

// The options of the README's table: the first cell of each row under "| Option | Meaning |".
std::set<std::string> ReadmeOptions() {
  std::vector<std::string> lines = SourceLines("README.md");
  auto row = std::find(lines.begin(), lines.end(), "| Option | Meaning |");
  std::set<std::string> options;
  if (row == lines.end()) return options;
  for (++row; row != lines.end() && row->starts_with("|"); ++row) {
    // The search starts at 1 to pass the bar that opens the row. Options mentioned in the meaning
    // column are cut off and do not count as documented.
    options.merge(OptionsNamedIn(row->substr(0, row->find(" | ", 1))));
  }
  return options;
}

// What a text's options have that the table has not, and the other way round; empty when alike.
std::string Unlike(const std::set<std::string>& named, const std::set<std::string>& table) {
  std::string text;
  for (const std::string& name : named)
    if (!table.contains(name)) text += " " + name + " (not in the table)";
  for (const std::string& name : table)
    if (!named.contains(name)) text += " " + name + " (missing)";
  return text;
}

TEST(CommandLine, OneTableOfOptionsForTheParserTheHelpTheManualAndTheReadme) {
  std::set<std::string> table;
  for (const CommandOption& option : CommandOptions()) {
    // insert reports false for a name already there, so a doubled table entry is caught before the
    // sets hide it.
    EXPECT_TRUE(table.insert(std::string(option.name)).second) << "twice: " << option.name;
  }
  // Comparing with an empty string makes a failure print every differing name at once, with the
  // side it is lacking on.
  EXPECT_EQ(Unlike(OptionsNamedIn(UsageText()), table), "") << "--help";
  EXPECT_EQ(Unlike(ManualPageOptions(), table), "") << "the manual page's OPTIONS";
  EXPECT_EQ(Unlike(ReadmeOptions(), table), "") << "the README's table of options";
}

}  // namespace
}  // namespace doorkit
