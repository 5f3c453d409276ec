// The password gate: the closed door, the open door, and the two tries at the chat password.
#include "app/password_gate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_flags.hpp"
#include "app/chat_password.hpp"
#include "app/door_main_flow.hpp"
#include "app/prompt_helpers.hpp"
#include "app/settings_file.hpp"
#include "doorkit/session/door_session.hpp"
#include "test_support/door_fixture.hpp"

namespace app {
namespace {

// Runs the password gate against a scripted caller line and a fake clock, then checks the admitted
// flag, the screen rows, the bytes sent and the time spent. The fixture starts each test with a
// stored password and a cleared screen. A test sets the open and restricted flags, either directly
// or through the settings, and queues the caller's replies before calling the gate, which reads
// them as it runs. Since the clock moves with the gate's delays, elapsed time shows which path was
// taken.
class PasswordGateTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    StartRemote();
    doorkit::Session().sysopName = "Joe Sysop";
    StorePassword(Settings(), "tulip");
    ClearScreen();
    // Taking the sent bytes also discards them, so later checks see the gate's output and not this
    // screen clear.
    Sent();
  }

  // Sets the flags directly, so these tests do not depend on ApplySettings or the caller's
  // security level.
  void Restricted() {
    Flags().doorOpen = true;
    Flags().passwordRequired = true;
  }

  int64_t Now() { return fake.MonotonicMs(); }
};

TEST_F(PasswordGateTest, ClosedDoorTurnsAnOrdinaryCallerAway) {
  Settings().isOpen = 0;
  Settings().editSecLevel = 100;
  doorkit::Session().securityLevel = 10;
  // The gate looks at the flags, not the settings, so this must come after the settings and
  // security level are in place and before the gate runs.
  ApplySettings();
  PasswordGate();

  EXPECT_FALSE(Flags().admitted);
  std::string notice = "Sorry, Joe Sysop has closed ParleyBox!";
  // The notice has 38 characters, so (80 - 38) / 2 = 21 spaces precede it, and column 25 below
  // falls inside its red text.
  EXPECT_EQ(RowTrimmed(4), std::string((80 - notice.size()) / 2, ' ') + notice);
  EXPECT_EQ(fake.console.AttrAt(25, 4), 0x04);
  // No line end after the notice, and it stays for a second.
  EXPECT_EQ(fake.console.WhereY(), 4);
  EXPECT_EQ(Now(), 1000);
}

TEST_F(PasswordGateTest, OpenDoorAdmitsWithoutAQuestion) {
  struct Case {
    const char* name;
    int16_t isOpen, isRestricted, securityLevel;
  };
  // In the first case the caller's level equals editSecLevel, which is enough to pass a door both
  // closed and restricted.
  for (const Case& c : std::vector<Case>{
           {"closed, privileged caller", 0, 1, 100},
           {"open and unrestricted", 1, 0, 10},
       }) {
    SCOPED_TRACE(c.name);
    Settings().isOpen = c.isOpen;
    Settings().isRestricted = c.isRestricted;
    Settings().editSecLevel = 100;
    doorkit::Session().securityLevel = c.securityLevel;
    // Cleared for each case, or the first case's admission would let the second pass unearned.
    Flags().admitted = false;
    ApplySettings();
    PasswordGate();
    EXPECT_TRUE(Flags().admitted);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(Now(), 0);
  }
}

// The first screen: header on row 1, the heading on row 7 from column 29, so the fields stand at
// column 29 of rows 8, 12 and 14.
TEST_F(PasswordGateTest, RightFirstTime) {
  struct Case {
    const char* stored;
    const char* typed;
    const char* masked;
  };
  for (const Case& c : std::vector<Case>{
           {"tulip", "tULIP\r", "*****"},                   // inner letters' case does not count
           {"Red Rose", "RED ROSE\r", "********"},          // each word keeps its first letter
           {"abcdefghij", "abcdefghijkl\r", "**********"},  // keys past ten are dropped
       }) {
    SCOPED_TRACE(c.typed);
    StorePassword(Settings(), c.stored);
    Restricted();
    Flags().admitted = false;
    // The clock runs on from case to case, so the delay is measured from here.
    int64_t start = Now();
    line->Receive(c.typed);
    PasswordGate();

    EXPECT_TRUE(Flags().admitted);
    EXPECT_EQ(RowTrimmed(1), "                 ParleyBox v1.2 Page the sysop, then chat away");
    EXPECT_EQ(RowTrimmed(7), std::string(28, ' ') + "Enter the Chat Password");
    EXPECT_EQ(RowTrimmed(8), std::string(28, ' ') + "PassWord : " + c.masked);
    EXPECT_EQ(RowTrimmed(12), std::string(28, ' ') + "Correct!");
    EXPECT_EQ(Now() - start, 500);
    std::string sent = Sent();
    // The 23-character heading ends with the cursor at column 52 of row 7; going back 23 and down
    // 1 gives row 8, column 29.
    EXPECT_NE(sent.find(std::string("\x1b[8;29H")), std::string::npos);
    EXPECT_NE(sent.find(std::string(c.masked) + "\x1b"), std::string::npos);
    EXPECT_EQ(sent.find(std::string(c.typed).substr(0, 3)), std::string::npos) << "echoed";
  }
}

// NormalizeCase leaves a word's first letter alone, so "Tulip" and "tulip" stay different.
TEST_F(PasswordGateTest, FirstLetterCaseCountsThenSecondTryAdmits) {
  Restricted();
  line->Receive("Tulip\rtulip\r");
  PasswordGate();

  EXPECT_TRUE(Flags().admitted);
  std::string sent = Sent();
  std::size_t wrong = sent.find("\x1b[12;29H\x1b[0;31;40mWRONG!");
  // No colour code comes before this text because red is still set from the line above.
  std::size_t more = sent.find("\x1b[14;29HYou get ONE more try");
  ASSERT_NE(wrong, std::string::npos);
  ASSERT_NE(more, std::string::npos);
  EXPECT_LT(wrong, more);
  // The second screen, one column further left in its header, replaced the first.
  EXPECT_EQ(RowTrimmed(1), "                ParleyBox v1.2 Page the sysop, then chat away");
  EXPECT_EQ(RowTrimmed(12), std::string(28, ' ') + "Correct!");
  EXPECT_EQ(RowTrimmed(14), "");
  EXPECT_EQ(Now(), 1000 + 500);
}

TEST_F(PasswordGateTest, WrongTwiceTurnsTheCallerAway) {
  Restricted();
  // The second return is an empty reply, so row 8 of the last screen shows no asterisks.
  line->Receive("rose\r\r");
  PasswordGate();

  EXPECT_FALSE(Flags().admitted);
  EXPECT_EQ(RowTrimmed(8), std::string(28, ' ') + "PassWord :");
  EXPECT_EQ(RowTrimmed(12), std::string(28, ' ') + "WRONG!  See ya!");
  EXPECT_EQ(Now(), 1000 + 500);
}

TEST_F(PasswordGateTest, EmptyStoredPasswordMatchesOnlyAnEmptyReply) {
  StorePassword(Settings(), "");
  Restricted();
  // A single space is kept as a reply and refused; the bare return then matches the empty
  // password.
  line->Receive(" \r\r");
  PasswordGate();
  EXPECT_TRUE(Flags().admitted);
  EXPECT_NE(Sent().find("WRONG!"), std::string::npos);
}

TEST_F(PasswordGateTest, PlainCallerSeesTheFieldsOneAfterAnother) {
  doorkit::Session().ansiEnabled = false;
  Restricted();
  line->Receive("rose\r");
  line->Receive("tulip\r");
  PasswordGate();

  EXPECT_TRUE(Flags().admitted);
  // Without ANSI the cursor moves do nothing, so the field follows the heading on row 7 and only
  // the reply's line end reaches row 8.
  EXPECT_EQ(RowTrimmed(7), std::string(28, ' ') + "Enter the Chat Password" + "PassWord : *****");
  EXPECT_EQ(RowTrimmed(8), "Correct!");
  std::string sent = Sent();
  EXPECT_EQ(sent.find('\x1b'), std::string::npos);
  EXPECT_NE(sent.find("****\r\nWRONG!\r\nYou get ONE more try\r\n\f"), std::string::npos);
}

TEST_F(PasswordGateTest, OverlongLengthByteReadsAsTen) {
  // A settings file written by another tool may claim more than the field holds.
  Settings().chatPassword = {200, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
  EXPECT_EQ(StoredPassword(Settings()), "abcdefghij");
  StorePassword(Settings(), "xy");
  // The eight bytes after "xy" must be zero, with nothing left of the longer password.
  EXPECT_EQ(Settings().chatPassword, (std::array<uint8_t, 11>{2, 'x', 'y'}));
}

}  // namespace
}  // namespace app
