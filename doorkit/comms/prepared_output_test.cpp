// Prepared output against the calls it stands for: both screens and the caller's bytes the same,
// whatever state the screens' interpreters and the line are in.
#include "doorkit/comms/prepared_output.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"
#include "test_support/door_fixture.hpp"

namespace doorkit {
namespace {

// Everything a print can change, on both screens and the line.
struct Outcome {
  platform::ScreenCells local, caller;
  int localX, localY, callerX, callerY;
  uint8_t localAttr, callerAttr;
  std::string sent;
  bool operator==(const Outcome&) const = default;
};

class PreparedOutputTest : public test_support::DoorTest {
 protected:
  Outcome Take() {
    const platform::Console& caller = CallerView().Screen();
    return {fake.console.Cells(),    caller.Cells(),    fake.console.WhereX(),
            fake.console.WhereY(),   caller.WhereX(),   caller.WhereY(),
            fake.console.TextAttr(), caller.TextAttr(), Sent()};
  }
};

// A frame as the pause prompt draws one, with the cursors apart and texts the interpreter acts on
// (one sequence split between two prints), printed after each of the ways the door may have left
// the screens.
TEST_F(PreparedOutputTest, LeavesBothScreensAndTheLineAsItsCallsDo) {
  struct Case {
    const char* what;
    std::function<void()> before;
  } cases[] = {
      {"screens at rest", [] {}},
      {"a sequence begun on both", [] { DoorPrint("\x1b[3"); }},
      {"an ESC alone on both", [] { DoorPrint("\x1b"); }},
      {"the cursors apart", [] { LocalConsoleWrite("sysop only\r\n"); }},
      {"the output near its limit", [] { TxPutText(std::string(kTxGatherLimit - 8, 'x')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = [&] {
      SetUp();
      StartRemote();
      DoorGotoXY(5, 3);
      c.before();
    };
    start();
    const DoorCursor at = DoorWhere();
    DoorPrint(AnsiColourCode(0x01));
    DoorGotoCursor(at);
    DoorPrint("PA" + AnsiColourCode(0x09) + "u" + AnsiColourCode(0x01) + "SE\tX\b\x1b[");
    DoorPrint("5C");
    const Outcome byCalls = Take();

    start();
    PreparedOutput prepared;
    prepared.Colour(0x01);
    prepared.EndPrint();
    prepared.Cursor(DoorWhere());
    prepared.Print("PA");
    prepared.Colour(0x09);
    prepared.Print("u");
    prepared.Colour(0x01);
    prepared.Print("SE\tX\b\x1b[");  // a sequence that the next print ends
    prepared.EndPrint();
    prepared.Print("5C");
    prepared.EndPrint();
    DoorPrintPrepared(prepared);
    EXPECT_TRUE(Take() == byCalls);
    // Printed again, it goes on the same way.
    DoorPrintPrepared(prepared);
    const Outcome again = Take();
    start();
    for (int i = 0; i < 2; ++i) DoorPrintPrepared(prepared);
    EXPECT_TRUE(Take().local == again.local);
  }
}

TEST_F(PreparedOutputTest, ALocalCallPrintsOnTheLocalScreenAlone) {
  PreparedOutput prepared;
  prepared.Colour(0x0E);
  prepared.Print("local");
  DoorPrintPrepared(prepared);
  EXPECT_EQ(RowTrimmed(1), "local");
  EXPECT_EQ(fake.console.AttrAt(1, 1), 0x0E);
  EXPECT_EQ(CallerView().Screen().WhereX(), 1);
}

}  // namespace
}  // namespace doorkit
