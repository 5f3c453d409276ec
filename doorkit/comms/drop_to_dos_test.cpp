// The shell escape with a fake interpreter: who is told what, which interpreter runs, the door's
// directory, the caller's bytes typed meanwhile, and both screens given back.
#include "doorkit/comms/drop_to_dos.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/session/door_session.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/vterm_screen.hpp"

namespace doorkit {
namespace {

// A sysop's terminal that records what it was asked to do and what each flush showed on row 1.
class RecordingDisplay final : public platform::Display {
 public:
  void Flush(platform::Console& console) override {
    std::string row;
    for (int x = 1; x <= 80; ++x) row += static_cast<char>(console.CharAt(x, 1));
    row.erase(row.find_last_not_of(' ') + 1);
    flushedRow1.push_back(row);
  }
  void Suspend() override { suspended = true; }
  void Resume() override { suspended = false; }
  void Invalidate() override { ++invalidated; }
  bool Interactive() const override { return true; }

  bool suspended = false;
  int invalidated = 0;
  std::vector<std::string> flushedRow1;
};

class DropToDosTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    platform::Services services = fake.Services();
    services.display = &display;
    platform::Install(services);
  }
  RecordingDisplay display;
};

TEST_F(DropToDosTest, WithoutASysopTerminalNothingHappens) {
  platform::Install(fake.Services());
  StartRemote();
  auto before = fake.console.Cells();
  DropToDos();
  EXPECT_TRUE(fake.programsRun.empty());
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(fake.console.Cells(), before);
}

TEST_F(DropToDosTest, TheInterpreterIsComspecElseShellElseBinSh) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string runs;
  };
  for (const Case& c : {Case{{{"COMSPEC", "/bin/dash"}, {"SHELL", "/bin/bash"}}, "/bin/dash"},
                        Case{{{"SHELL", "/bin/bash"}}, "/bin/bash"}, Case{{}, "/bin/sh"}}) {
    fake.environment = c.environment;
    fake.programsRun.clear();
    DropToDos();
    EXPECT_EQ(fake.programsRun, std::vector<std::string>{c.runs});
  }
}

TEST_F(DropToDosTest, TheShellRunsOnTheSysopsOwnTerminalWhileTheCallerWaits) {
  StartRemote();
  bool suspendedDuringShell = false;
  std::string localDuringShell;
  std::string callerDuringShell;
  fake.onRunProgram = [&] {
    suspendedDuringShell = display.suspended;
    localDuringShell = RowTrimmed(1);
    callerDuringShell = Sent();
    fake.cwd = "/home/sysop";  // the sysop wanders off
    line->Receive("abc");      // and the caller types meanwhile
  };
  DropToDos();
  EXPECT_TRUE(suspendedDuringShell);
  EXPECT_FALSE(display.suspended);
  EXPECT_GE(display.invalidated, 1);
  EXPECT_EQ(localDuringShell, "Type EXIT to return to the door.....");
  EXPECT_EQ(display.flushedRow1.back(), "Type EXIT to return to the door.....");
  EXPECT_NE(callerDuringShell.find("Your sysop has dropped to DOS....."), std::string::npos);
  EXPECT_EQ(callerDuringShell.find("Type EXIT"), std::string::npos);
  EXPECT_EQ(fake.cwd, "/door");
  // What the caller typed during the shell comes to the next key wait, in order.
  EXPECT_EQ(DoorGetKey(), 'a');
  EXPECT_EQ(DoorGetKey(), 'b');
  EXPECT_EQ(DoorGetKey(), 'c');
}

#ifdef PARLEYBOX_HAVE_VTERM
TEST_F(DropToDosTest, BothScreensComeBackAsTheyWere) {
  StartRemote();
  test_support::VtermScreen terminal;
  DoorSetColour(15, 4);
  DoorClearScreen();
  DoorGotoXY(5, 3);
  DoorPrint("before the shell");
  DoorGotoXY(1, 20);
  DoorSetColour(10, 0);
  DoorPrint("a prompt: ");
  platform::Console atEntry = fake.console;
  terminal.Feed(Sent());
  fake.onRunProgram = [&] { fake.console.Write("the shell scribbled here"); };
  DropToDos();
  terminal.Feed(Sent());
  // Row 23 ends two cells short of the screen's edge, so the rows compared whole are 1-22.
  EXPECT_EQ(test_support::CellDifferences(atEntry, terminal, 1, 22), std::vector<std::string>{});
  EXPECT_EQ(test_support::CellDifferences(fake.console, terminal, 1, 23),
            std::vector<std::string>{});
  for (int x = 1; x <= 78; ++x) EXPECT_EQ(fake.console.AttrAt(x, 23), atEntry.AttrAt(x, 23)) << x;
  EXPECT_EQ(fake.console.WhereX(), 11);
  EXPECT_EQ(fake.console.WhereY(), 20);
  EXPECT_EQ(fake.console.TextAttr(), 0x0A);
  EXPECT_EQ(terminal.CursorColumn(), 11);
  EXPECT_EQ(terminal.CursorRow(), 20);
}
#endif

TEST_F(DropToDosTest, ADirectoryThatIsGoneIsReportedLocallyAndTheDoorGoesOn) {
  StartRemote();
  DoorPrint("the door's screen");
  fake.onRunProgram = [&] {
    fake.directories.clear();
    fake.cwd = "/home/sysop";
  };
  DropToDos();
  auto notice = std::find_if(display.flushedRow1.begin(), display.flushedRow1.end(),
                             [](const std::string& row) { return row.find("/door") != row.npos; });
  ASSERT_NE(notice, display.flushedRow1.end());
  EXPECT_EQ(notice->find("Cannot change back"), 2u);
  EXPECT_EQ(Sent().find("Cannot"), std::string::npos);
  EXPECT_EQ(RowTrimmed(1), "the door's screen");
  EXPECT_EQ(fake.MonotonicMs(), 2000);  // the notice stays up for two seconds
}

// Lines for the sysop alone (a page's notice) put the local cursor lower than the caller's: after
// the shell each screen's cursor is back at its own place.
TEST_F(DropToDosTest, AfterTheShellEachScreensCursorIsBackAtItsOwnPlace) {
  StartRemote();
  DoorPrint("top");
  LocalConsoleWrite("\r\n\r\nReason : help\r\n");
  DoorPrint("abc");
  DropToDos();
  EXPECT_EQ(fake.console.WhereX(), 4);
  EXPECT_EQ(fake.console.WhereY(), 4);
  EXPECT_EQ(CallerView().Screen().WhereX(), 7);
  EXPECT_EQ(CallerView().Screen().WhereY(), 1);
}

}  // namespace
}  // namespace doorkit
