// The configuration file: its five lines, every fault, the local logon and the BBS types.
#include "doorkit/session/configuration.hpp"

#include <gtest/gtest.h>

#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

// Writes small configuration files to a scratch directory, runs ReadConfiguration on them and
// checks the session and the fake console. Read() turns both outcomes into a string: empty when
// the call returned, otherwise the last screen line, which holds the error message. Screen and
// session carry over between calls within one test, so tests that read several times clear
// whichever of them they check.
class ConfigurationTest : public SessionTest {
 protected:
  // A configuration file in the scratch directory, and a DOOR.SYS beside it.
  std::string Config(const std::string& bytes) {
    dir.Write("door.sys", FileBytes(ExamplesDir() + "/door.sys"));
    return dir.Write("door.cfg", bytes);
  }
  std::string Standard(const std::string& type = "GAP", const std::string& rate = "0") {
    return Config(CrLf({type, dir.path(), "Test BBS", "Test Sysop", rate}));
  }
  // Runs ReadConfiguration and gives the last line it left on the screen ("" when it returned).
  std::string Read(const std::vector<std::string>& params) {
    try {
      ReadConfiguration(params);
    } catch (const RunEnded& end) {
      EXPECT_EQ(end.exitCode, 0);
      // A fault rings twice and still ends with exit code 0; checking both here covers each fault
      // the tests provoke.
      EXPECT_EQ(fake.console.TakeBells(), 2);
      return ScreenLines().back();
    }
    return "";
  }

  ScratchDir dir;
};

TEST_F(ConfigurationTest, FillsTheConfigurationFieldsAndReadsTheDropFile) {
  std::string cfg = Standard("GAP", "0");
  EXPECT_EQ(Read({cfg}), "");
  EXPECT_EQ(Session().dropFilePath, dir.path() + "\\");
  EXPECT_EQ(Session().bbsName, "Test BBS");
  EXPECT_EQ(Session().sysopName, "Test Sysop");
  EXPECT_EQ(Session().lockedPortRate, 0);
  // The configuration has no line for the caller, so this name can only have come from the drop
  // file.
  EXPECT_EQ(Session().userName, "Ada Lovelace");
  EXPECT_TRUE(ScreenLines().empty()) << "no rate is announced when none is locked";
}

TEST_F(ConfigurationTest, EveryFaultEndsTheRunWithItsMessage) {
  EXPECT_EQ(Read({}), Utf8ToCp437("■ ERROR: Config file name not specified on command line!"));
  fake.console.ClearWindow();
  TakeStderr();
  EXPECT_EQ(Read({"No/Such.cfg"}), Utf8ToCp437("■ ERROR: Unable to open file 'No/Such.cfg'!"));
  EXPECT_EQ(TakeStderr(), "parleybox: ■ ERROR: Unable to open file 'No/Such.cfg'!\n")
      << "a headless sysop learns it too";

  // The bar stands for the path of the configuration file, known only once it is written. In the
  // second row the blank lines are skipped in the search for a number, and "19k2" is then refused.
  const std::vector<std::pair<std::string, std::string>> faults = {
      {CrLf({"GAP", "x", "b", "s", "fast"}), "■ Error in configuration file '|'!"},
      {CrLf({"GAP", "x", "b", "s", "", "", "19k2"}), "■ Error in configuration file '|'!"},
      {CrLf({"BBS", "x", "b", "s", "0"}), "■ Error in configuration--invalid BBS type 'BBS'!"},
      {CrLf({"gap ", "x", "b", "s", "0"}), "■ Error in configuration--invalid BBS type 'GAP '!"},
      {CrLf({" WC", "x", "b", "s", "0"}), "■ Error in configuration--invalid BBS type ' WC'!"},
  };
  for (const auto& [bytes, message] : faults) {
    SCOPED_TRACE(message);
    std::string cfg = Config(bytes);
    fake.console.ClearWindow();
    std::string expected = Utf8ToCp437(message);
    if (std::size_t bar = expected.find('|'); bar != std::string::npos) {
      expected.replace(bar, 1, cfg);
    }
    EXPECT_EQ(Read({cfg}), expected);
  }
}

TEST_F(ConfigurationTest, TheNumberAndTheDirectoryLines) {
  struct Case {
    std::vector<std::string> lines;
    int32_t lockedRate;
  };
  // A missing fifth line counts as 0, blank lines before the number are skipped, and reading stops
  // at the blank in "19200 baud".
  const std::vector<Case> cases = {
      {{"GAP", dir.path(), "b", "s"}, 0},
      {{"GAP", dir.path(), "b", "s", "19200 baud"}, 19200},
      {{"GAP", dir.path(), "b", "s", "", "38400"}, 38400},
      {{"GAP", dir.path(), "b", "s", "57600", "anything after line 5"}, 57600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lockedRate);
    // Without a fresh session, a rate left by the case before could pass for one just read.
    Session() = DoorSession{};
    fake.console.ClearWindow();
    EXPECT_EQ(Read({Config(CrLf(c.lines))}), "");
    EXPECT_EQ(Session().lockedPortRate, c.lockedRate);
    if (c.lockedRate != 0) {
      EXPECT_EQ(ScreenLines().back(),
                Utf8ToCp437("■ Serial port locked at: ") + std::to_string(c.lockedRate))
          << "announced after the drop file";
    }
  }
  // Given with or without its final backslash, the directory ends up with exactly one.
  for (const std::string& directory : {dir.path(), dir.path() + "\\"}) {
    Session() = DoorSession{};
    EXPECT_EQ(Read({Config(CrLf({"gap", directory, "b", "s", "0"}))}), "");
    EXPECT_EQ(Session().dropFilePath, dir.path() + "\\");
  }
}

TEST_F(ConfigurationTest, AnEmptyDirectoryIsTheRoot) {
  EXPECT_EQ(Read({Config(CrLf({"WWIV", "", "b", "s", "0"}))}),
            Utf8ToCp437("■ ERROR: \\CHAIN.TXT not found!"));
  EXPECT_EQ(Session().dropFilePath, "\\");
}

TEST_F(ConfigurationTest, EachKeywordChoosesItsReader) {
  const std::vector<std::pair<std::string, std::string>> types = {
      {"GAP", "DOOR.SYS"},      {"pcb", "PCBOARD.SYS"},   {"Sf", "SFDOORS.DAT"},
      {"RBBS", "DORINFO1.DEF"}, {"wc", "CALLINFO.BBS"},   {"TriBBS", "TRIBBS.SYS"},
      {"WWIV", "CHAIN.TXT"},    {"door32", "DOOR32.SYS"},
  };
  // No drop file exists here, so each reader stops at once, and the file name in its message tells
  // which reader was chosen.
  ScratchDir empty;
  for (const auto& [type, file] : types) {
    SCOPED_TRACE(type);
    fake.console.ClearWindow();
    EXPECT_EQ(Read({Config(CrLf({type, empty.path(), "b", "s", "0"}))}),
              Utf8ToCp437("■ ERROR: ") + UpperCase(empty.path()) + "\\" + file + " not found!");
  }
}

TEST_F(ConfigurationTest, LocalLogonAsksForANameAndReadsNoDropFile) {
  ScratchDir empty;
  // The type is invalid and the directory holds no drop file; either would end the run if the
  // local logon went on to use them.
  std::string cfg = Config(CrLf({"NOTATYPE", empty.path(), "Test BBS", "Test Sysop", "19200"}));
  fake.TypeLocal("\r");          // an empty name brings the prompt back
  // "Bobx" loses its x to the BS, and Esc then erases "Bob", so the next name starts from an empty
  // line at the same prompt.
  fake.TypeLocal("Bobx\b\x1b");  // BS erases one, Esc the line
  // The scan code 0x3B is also the character ";", which would land in the name if ConsoleReadLine
  // did not discard the byte after a 0.
  fake.PressExtended(0x3B);      // F1: ignored
  fake.TypeLocal("Bob Smith\r");
  EXPECT_EQ(Read({cfg, "/l"}), "");
  EXPECT_EQ(Session().userName, "Bob Smith");
  EXPECT_EQ(Session().dropFilePath, empty.path()) << "left as read";
  EXPECT_EQ(Session().lockedPortRate, 19200);
  EXPECT_EQ(Session().baudRate, 0);
  EXPECT_EQ(Session().comPort, 0);
  // Two prompts for three entries: the empty Enter moves to a new line, while the name erased by
  // Esc is retyped in place.
  EXPECT_EQ(ScreenLines(), (std::vector<std::string>{
                               Utf8ToCp437("■ Local Logon"),
                               Utf8ToCp437("■ Please enter your name:"),
                               Utf8ToCp437("■ Please enter your name: Bob Smith"),
                           }))
      << "no locked rate announced";
}

TEST_F(ConfigurationTest, LocalLogonTakesANameOfBlanks) {
  // The prompt repeats only for an empty line, and blanks are not trimmed.
  fake.TypeLocal("   \r");
  EXPECT_EQ(Read({Standard(), "/L"}), "");
  EXPECT_EQ(Session().userName, "   ");
}

TEST_F(ConfigurationTest, UpperCaseTouchesOnlyAToZ) {
  // "{" comes right after "z" in ASCII, so a range one too long would show, and the bytes above
  // 0x7F must pass through unchanged.
  EXPECT_EQ(UpperCase("abz AZ09 \x81\xE9{}"), "ABZ AZ09 \x81\xE9{}");
}

}  // namespace
}  // namespace doorkit::testing
