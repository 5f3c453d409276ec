// The main flow: what a caller may do, the title and its pause, and the closing screen.
#include "app/door_main_flow.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "app/app_flags.hpp"
#include "app/chat_password.hpp"
#include "app/prompt_helpers.hpp"
#include "app/settings_file.hpp"
#include "doorkit/session/door_session.hpp"
#include "platform/charset/cp437.hpp"
#include "platform/screen/display.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/vterm_screen.hpp"

namespace app {
namespace {

using namespace platform::literals;  // NOLINT: the _cp suffix

// Runs single steps of the main flow against a fake console, caller line and clock. Flags and
// settings are program-wide, so SetUp puts both back to their initial values before a test changes
// them. A test then sets the session or settings, calls one step, and compares the flags, the
// local screen's cells or the bytes sent to the caller. Sent() hands over the bytes since its
// previous call, so where it is called decides what a later check sees.
class DoorMainFlowTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    Flags() = AppFlags{};
    Settings() = ChatSettings{};
  }
};

TEST_F(DoorMainFlowTest, ApplySettingsDecidesWhoMayComeIn) {
  struct Case {
    int16_t securityLevel, editSecLevel, isOpen, isRestricted;
    bool doorOpen, passwordRequired;
  };
  const Case cases[] = {
      {0, 0, 0, 1, true, false},      // a new file makes everyone privileged
      {10, 100, 0, 0, false, false},  // closed to an ordinary caller
      {10, 100, 1, 1, true, true},    // open, with the password
      {10, 100, 1, 0, true, false},   // open, no question
      {10, 100, 2, 2, false, false},  // only 1 counts as open or restricted
      {100, 100, 0, 1, true, false},  // privileged callers always come in
  };
  // No reset is needed between rows: ApplySettings assigns both flags before the privilege test
  // may override them. In the first row 0 >= 0 holds, so closed and restricted still become open
  // without a password.
  for (const Case& c : cases) {
    doorkit::Session().securityLevel = c.securityLevel;
    Settings().editSecLevel = c.editSecLevel;
    Settings().isOpen = c.isOpen;
    Settings().isRestricted = c.isRestricted;
    ApplySettings();
    EXPECT_EQ(Flags().doorOpen, c.doorOpen) << c.securityLevel << " " << c.isOpen;
    EXPECT_EQ(Flags().passwordRequired, c.passwordRequired)
        << c.securityLevel << " " << c.isRestricted;
  }
}

TEST_F(DoorMainFlowTest, SettingsStillAtTheFirstRunDefaultsAreNoted) {
  struct Case {
    const char* name;
    std::function<void(ChatSettings&)> change;
    bool noted;
  };
  // Level and password must both be at their defaults for the note, so changing either one alone
  // silences it.
  const std::vector<Case> cases = {
      {"a new settings file", [](ChatSettings&) {}, true},
      {"an edit level set", [](ChatSettings& s) { s.editSecLevel = 100; }, false},
      {"a password set", [](ChatSettings& s) { StorePassword(s, "daisy"); }, false},
      {"the password in other letters, which the gate takes the same",
       [](ChatSettings& s) { StorePassword(s, "tULIP"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous row's change; otherwise the level of 100 would still silence the last
    // row.
    DefaultSettings();
    c.change(Settings());
    ::testing::internal::CaptureStderr();
    NoteFirstRunDefaults();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("the settings are still the first-run defaults") != std::string::npos,
              c.noted)
        << said;
  }
}

TEST_F(DoorMainFlowTest, TheDoorsMinutesReplaceTheBbsTime) {
  // One grant below 3 and one above it, so neither a minimum nor a maximum of the two limits would
  // pass.
  for (int16_t granted : {1, 60}) {
    doorkit::Session().timeLimit = granted;
    Settings().minutesAllowed = 3;
    ApplySettings();
    EXPECT_EQ(doorkit::Session().timeLimit, 3);
  }
}

TEST_F(DoorMainFlowTest, ExitScreenInColourOnBothSides) {
  StartRemote(2400);
  ShowExitScreen();
  // Five line ends from row 1 lead to row 6.
  EXPECT_EQ(RowTrimmed(6), "ParleyBox v1.2 Page the sysop, then chat away");
  EXPECT_EQ(RowTrimmed(7), "Compiled : 08/28/93");
  EXPECT_EQ(fake.console.AttrAt(1, 6), 3);    // cyan
  // "ParleyBox " fills columns 1 to 10, so the version starts in column 11; "Compiled " is 9 long,
  // which puts the colon in column 10.
  EXPECT_EQ(fake.console.AttrAt(11, 6), 11);  // light cyan version
  EXPECT_EQ(fake.console.AttrAt(10, 7), 15);  // white colon
  std::string sent = Sent();
  EXPECT_NE(sent.find("\x1b[0;36;40mParleyBox \x1b[0;1;36;40mv1.2 "), std::string::npos);
  EXPECT_NE(sent.find("08/28/93\x1b[0;37;40m\r\n"), std::string::npos);
}

TEST_F(DoorMainFlowTest, TheTitleEndsWithThePausePromptOnBothSides) {
  StartRemote(2400);
  ClearScreen();
  // Kept rather than dropped: the emulated terminal needs the clear as well as the title to arrive
  // at the same screen.
  std::string before = Sent();
  // Queued before the call, because the pause prompt returns only on a key.
  line->Receive("x");
  ShowTitle();
  // From column 34 of row 20; its word ends the animation with one letter lowered.
  std::string pause = Row(20).substr(33, 13);
  for (char& c : pause) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(pause, "[■] PAUSE [■]"_cp);
#ifdef PARLEYBOX_HAVE_VTERM
  test_support::VtermScreen terminal;
  terminal.Feed(before + Sent());
  auto differences = test_support::CellDifferences(fake.console, terminal, 1, 23);
  EXPECT_TRUE(differences.empty())
      << differences.size() << " cells differ, first " << differences.front();
#endif

  doorkit::Session().ansiEnabled = false;
  ClearScreen();
  // Drops the output so far, which includes the coloured title's when the terminal comparison is
  // not built; its escape codes would fail the last check.
  Sent();
  line->Receive("x");
  ShowTitle();
  EXPECT_EQ(RowTrimmed(21), std::string(33, ' ') + "[ ] PAUSE [ ]");
  EXPECT_EQ(Sent().find('\x1b'), std::string::npos);
}

// A sysop's terminal that shows nothing: enough for the door to know someone is watching.
class WatchedDisplay final : public platform::Display {
 public:
  void Flush(platform::Console&) override {}
  void Suspend() override {}
  void Resume() override {}
  void Invalidate() override {}
  // Makes ShowLocalInfo take its drawing path instead of the early return.
  bool Interactive() const override { return true; }
};

TEST_F(DoorMainFlowTest, LocalInfoIsForTheSysopOnly) {
  WatchedDisplay terminal;
  platform::Services services = fake.Services();
  services.display = &terminal;
  platform::Install(services);
  StartRemote(2400);
  doorkit::Session().comPort = 2;
  doorkit::Session().lockedPortRate = 19200;
  // 50 ms falls inside the 100 ms delay, the time the two rows stand on the screen; the clear
  // after it wipes them.
  fake.At(50, [this] {
    EXPECT_EQ(RowTrimmed(1), "Comport                   : 2");
    EXPECT_EQ(RowTrimmed(2), "Locked Port Rate          : 19200");
  });
  ShowLocalInfo();
  // The full delay has passed, so the check scheduled at 50 ms did run.
  EXPECT_EQ(fake.MonotonicMs(), 100);
  EXPECT_EQ(Sent().find("Comport"), std::string::npos);
}

TEST_F(DoorMainFlowTest, LocalInfoSendsTheCallerTheSameWhoeverWatches) {
  // The local screen after it: every cell, the cursor and the colour.
  auto localScreen = [this] {
    std::string image;
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        image += static_cast<char>(fake.console.CharAt(x, y));
        image += static_cast<char>(fake.console.AttrAt(x, y));
      }
    }
    // 25 rows of 80 cells give 4000 bytes, a character and its colour per cell; the cursor and
    // current colour follow as text.
    return image + std::to_string(fake.console.WhereX()) + "," +
           std::to_string(fake.console.WhereY()) + "," + std::to_string(fake.console.TextAttr());
  };
  StartRemote(2400);
  doorkit::Session().comPort = 2;
  // Empties the buffer so that the first recording starts with ShowLocalInfo, as the second one
  // does.
  Sent();
  ShowLocalInfo();
  const std::string unseenSent = Sent(), unseenScreen = localScreen();
  // Two empty recordings would also be equal, so the comparison below needs proof that a clear was
  // sent.
  EXPECT_NE(unseenSent.find("\x1b[2J"), std::string::npos);

  WatchedDisplay terminal;
  platform::Services services = fake.Services();
  services.display = &terminal;
  // From here on someone is watching, so the second call draws the rows and waits before its last
  // clear.
  platform::Install(services);
  ShowLocalInfo();
  EXPECT_EQ(Sent(), unseenSent);
  EXPECT_EQ(localScreen(), unseenScreen);
}

TEST_F(DoorMainFlowTest, LocalInfoKeepsNobodyWaitingWithoutALocalScreen) {
  StartRemote(2400);
  ShowLocalInfo();
  // The unwatched path returns before the delay, so the clock has not moved.
  EXPECT_EQ(fake.MonotonicMs(), 0);
  EXPECT_EQ(RowTrimmed(1), "");
}

}  // namespace
}  // namespace app
