// Output to both sides: what the caller receives as bytes, and what the local screen shows.
#include "doorkit/comms/door_output.hpp"

#include <gtest/gtest.h>

#include "doorkit/session/door_session.hpp"
#include "test_support/door_fixture.hpp"

namespace doorkit {
namespace {

// Drives the output functions through a fake console and a fake caller's line, and compares the
// exact bytes sent with the state of the local screen. StartRemote comes first wherever bytes are
// expected. Sent hands over what has gone out since it was last called, so each expectation covers
// only the steps just before it.
class DoorOutputTest : public test_support::DoorTest {};

TEST_F(DoorOutputTest, AnsiColourCodeStatesTheWholeAttribute) {
  EXPECT_EQ(AnsiColourCode(0x1E), "\x1b[0;1;33;44m");
  EXPECT_EQ(AnsiColourCode(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(AnsiColourCode(0x9F), "\x1b[0;5;1;37;44m");
  EXPECT_EQ(AnsiColourCode(0x00), "\x1b[0;30;40m");
}

TEST_F(DoorOutputTest, SetColourOnBothSides) {
  StartRemote();
  DoorSetColour(14, 1);
  EXPECT_EQ(Sent(), "\x1b[0;1;33;44m");
  EXPECT_EQ(fake.console.TextAttr(), 0x1E);
  DoorSetColour(15, 9);  // a background above 7 sets blink, and reads back whole
  EXPECT_EQ(Sent(), "\x1b[0;5;1;37;44m");
  EXPECT_EQ(DoorForeground(), 15);
  EXPECT_EQ(DoorBackground(), 9);
}

TEST_F(DoorOutputTest, PrintLineResetsAndRestoresTheColourWhileAnsiIsOn) {
  StartRemote();
  DoorSetColour(14, 1);
  // Drops the colour sequence of the setup, so the next check sees the line break alone.
  Sent();
  DoorPrintLine("");
  EXPECT_EQ(Sent(), "\x1b[0;37;40m\r\n\x1b[0;1;33;44m");
  DoorPrintLine("hi");
  EXPECT_EQ(Sent(), "hi\x1b[0;37;40m\r\n\x1b[0;1;33;44m");
  EXPECT_EQ(fake.console.TextAttr(), 0x1E);
}

TEST_F(DoorOutputTest, WithoutAnsiNothingOfColourOrCursorIsSent) {
  StartRemote();
  Session().ansiEnabled = false;
  DoorSetColour(14, 1);
  DoorGotoXY(10, 5);
  EXPECT_EQ(fake.console.TextAttr(), 7);
  EXPECT_EQ(fake.console.WhereX(), 1);
  DoorPrintLine("hi");
  DoorClearScreen();
  // The colour and cursor calls leave no bytes, and the clear falls back to a form feed.
  EXPECT_EQ(Sent(), "hi\r\n\f");
}

TEST_F(DoorOutputTest, GotoClearAndNumbers) {
  StartRemote();
  DoorGotoXY(10, 5);
  EXPECT_EQ(Sent(), "\x1b[5;10H");
  EXPECT_EQ(fake.console.WhereX(), 10);
  EXPECT_EQ(fake.console.WhereY(), 5);
  DoorClearScreen();
  EXPECT_EQ(Sent(), "\x1b[2J\x1b[H");
  DoorPrintNumber(-42);
  // The attribute is already 7 here, so reset and restore are the same sequence.
  EXPECT_EQ(Sent(), "-42\x1b[0;37;40m\r\n\x1b[0;37;40m");
  EXPECT_EQ(RowTrimmed(1), "-42");
}

TEST_F(DoorOutputTest, ControlBytesStillReachTheCaller) {
  StartRemote();
  // The length is given because the text holds a zero byte, where a plain literal would end.
  DoorPrint(std::string_view("\b\0\x1b[6n", 6));
  EXPECT_EQ(Sent(), std::string_view("\b\0\x1b[6n", 6));
  EXPECT_EQ(RowTrimmed(1), "");
}

TEST_F(DoorOutputTest, LocalModeSendsNothing) {
  StartRemote();
  // A baud rate of zero is what puts the door in local mode.
  Session().baudRate = 0;
  DoorPrintLine("local");
  DoorSetColour(14, 0);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(RowTrimmed(1), "local");
}

}  // namespace
}  // namespace doorkit
