// The serial driver's rules on a fake line: rates, formats, flow-control bytes, the transmit
// budget, and a remote call without a port.
#include "doorkit/comms/serial_port.hpp"

#include <gtest/gtest.h>

#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/session/door_session.hpp"
#include "test_support/door_fixture.hpp"

namespace doorkit {
namespace {

using test_support::DoorTest;

TEST(DivisorRate, FollowsThe115200Divisor) {
  struct Case {
    int32_t asked, rate;
  };
  const Case cases[] = {
      {2400, 2400},    {300, 300},     {115200, 115200}, {57600, 57600},  {14400, 14400},
      {28800, 28800},  {33600, 38400}, {12000, 12800},   {64000, 115200}, {110, 110},
      {0, 0},          {-5, 0},        {1, 2},  // divisor 115200 keeps its low 16 bits, 49664
      {230400, 230400}                          // divisor 0: passed on for the device's next rate
  };
  for (const Case& c : cases) EXPECT_EQ(DivisorRate(c.asked), c.rate) << c.asked;
}

TEST(FifoControl, TriggerLevels) {
  EXPECT_EQ(FifoControlFor(1), 0x01);
  EXPECT_EQ(FifoControlFor(4), 0x41);
  EXPECT_EQ(FifoControlFor(8), 0x81);
  EXPECT_EQ(FifoControlFor(14), 0xC1);
  EXPECT_EQ(FifoControlFor(0), 0x00);
  EXPECT_EQ(FifoControlFor(13), 0x00);
}

class SerialPortTest : public DoorTest {};

TEST_F(SerialPortTest, ConfigureTakesRateAndOnlyFormatsInRange) {
  StartRemote(2400);
  PortConfigure(19200, 8, 0, 1);
  EXPECT_EQ(line->configuredRate, 19200);
  EXPECT_EQ(line->format, (std::vector<int>{8, 0, 1}));
  PortSetFormat(7, 1, 2);
  EXPECT_EQ(line->format, (std::vector<int>{7, 1, 2}));
  EXPECT_EQ(line->configuredRate, 19200);
  for (auto [d, p, s] :
       {std::tuple{4, 0, 1}, {9, 0, 1}, {8, 3, 1}, {8, -1, 1}, {8, 0, 0}, {8, 0, 3}})
    PortSetFormat(static_cast<int16_t>(d), static_cast<int16_t>(p), static_cast<int16_t>(s));
  EXPECT_EQ(line->format, (std::vector<int>{7, 1, 2}));
  PortSetRate(0);
  EXPECT_EQ(line->configuredRate, 19200);
  PortSetRate(14400);
  EXPECT_EQ(line->configuredRate, 14400);
}

TEST_F(SerialPortTest, FlowBytesNeverReachTheRingAndSetHeld) {
  StartRemote();
  line->Receive("a\x13");
  EXPECT_TRUE(Port().held);
  line->Receive("b");  // any other byte releases
  EXPECT_FALSE(Port().held);
  line->Receive(
      "\x13\x11"
      "c");
  EXPECT_FALSE(Port().held);
  std::string got;
  while (RxReady()) got += static_cast<char>(RxGet());
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(RxGet(), 0xFFFF);
}

// A run from one read, longer than the ring, with flow bytes in it: every other byte reaches the
// door once and in order, and the last flow byte before one decides the hold.
TEST_F(SerialPortTest, ARunFromOneReadKeepsEveryByteInOrder) {
  StartRemote();
  std::string run, expected;
  for (int i = 0; i < 1500; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    run += c;
    expected += c;
    if (i % 97 == 0) run += i % 2 == 0 ? "\x13" : "\x11";
  }
  run += "\x13";
  SerialReceive(reinterpret_cast<const uint8_t*>(run.data()), run.size());
  EXPECT_TRUE(Port().held);
  std::string got;
  for (int turn = 0; turn < 4 && got.size() < expected.size(); ++turn) {
    Port().takenThisTurn = 0;
    while (RxReady()) got += static_cast<char>(RxGet());
  }
  EXPECT_EQ(got, expected);
}

TEST_F(SerialPortTest, OutputIsGatheredAndWrittenOnceAtTheNextWaitOrDelay) {
  StartRemote();
  TxPutText("title");
  TxPut(' ');
  TxPutText("screen");
  EXPECT_EQ(line->sent, "");
  fake.Advance(10);  // a delay
  EXPECT_EQ(line->TakeSent(), "title screen");
  EXPECT_EQ(line->writes, 1);
  TxPutText("prompt");
  line->Receive("k");
  EXPECT_EQ(DoorGetKey(), 'k');  // a key already there: the wait does not block
  EXPECT_EQ(Sent(), "prompt");
  EXPECT_EQ(line->writes, 2);
  // Past the gathering limit a text goes out at once.
  TxPutText(std::string(kTxGatherLimit, 'x'));
  EXPECT_EQ(line->sent.size(), kTxGatherLimit);
}

TEST_F(SerialPortTest, ALineThatTakesNothingForAWholeBudgetIsLostWithTheRest) {
  StartRemote();
  line->stalled = true;
  fake.PressExtended(platform::scan::kF7, 30'000);  // served while the output waits
  const int16_t limit = Session().timeLimit;
  DoorPrint("menu");
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  EXPECT_EQ(Session().timeLimit, limit + 5);
  EXPECT_EQ(fake.MonotonicMs(), kTxBudgetMs) << "once, not once per byte";
  EXPECT_FALSE(CarrierPresent());
  std::string screen;
  for (int y = 1; y <= 23; ++y) screen += Row(y);
  EXPECT_NE(screen.find("Loss of Carrier Detected!"), std::string::npos);
  line->stalled = false;
  EXPECT_EQ(Sent(), "") << "the rest is dropped";
}

TEST_F(SerialPortTest, ProgressRestartsTheBudgetAndALineGoneTakesNothing) {
  StartRemote();
  line->stalled = true;
  TxPutText("a");
  fake.Advance(kTxBudgetMs - 1);
  line->stalled = false;
  fake.Advance(1);
  EXPECT_EQ(Sent(), "a");
  line->stalled = true;
  TxPutText("b");
  fake.Advance(kTxBudgetMs - 1);
  EXPECT_TRUE(CarrierPresent());
  line->carrier = false;
  TxPutText("c");
  fake.Advance(1);
  line->carrier = true;
  line->stalled = false;
  EXPECT_EQ(Sent(), "") << "what was gathered for a line that went goes nowhere";
}

TEST_F(SerialPortTest, AWriteWaitingForRoomServesTheSysopsKeys) {
  StartRemote();
  line->stalled = true;
  fake.PressExtended(platform::scan::kF6, 1000);
  fake.TypeLocal("q", 1500);  // an ordinary key has nobody to go to
  fake.PressExtended(platform::scan::kF9, 2000);
  const int16_t limit = Session().timeLimit;
  EXPECT_EQ(ExpectRunEnds([] { TxPutText(std::string(kTxGatherLimit, 'x')); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 2000);
  EXPECT_EQ(Session().timeLimit, limit - 5);
  // The shutdown's own texts never wait for the stalled line again; the close drops the rest.
  TxPutText("\x1b[0;37;40m");
  EXPECT_EQ(fake.MonotonicMs(), 2000);
  EXPECT_EQ(line->sent, "");
  PortClose();
  EXPECT_EQ(TxPending(), 0u);
}

TEST_F(SerialPortTest, AHeldLineWaitsWithoutABudgetUntilXonButTheTimeLimitCounts) {
  StartRemote();
  line->Receive("\x13");
  DoorPrint("menu");
  fake.At(150'000, [this] { line->Receive("\x11k"); });
  EXPECT_EQ(DoorGetKey(), 'k');
  EXPECT_EQ(Sent(), "menu");

  // Held while a long text waits for the line: the call ends when its time is up.
  Session().timeLimit = 5;
  line->Receive("\x13");
  EXPECT_EQ(ExpectRunEnds([] { TxPutText(std::string(kTxGatherLimit, 'x')); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 5 * 60'000 + 1000);
  EXPECT_EQ(RowTrimmed(22), "Sorry, your time has expired!");
  EXPECT_EQ(Sent(), "");
}

TEST_F(SerialPortTest, TxPutTextSendsEveryByteInOrder) {
  StartRemote();
  TxPutText(std::string_view("a\0b\xff", 4));
  TxPut('c');
  EXPECT_EQ(Sent(), std::string("a\0b\xff"
                                "c",
                                5));
}

TEST_F(SerialPortTest, PortOutsideOneToFourStaysClosedAndIsNoCarrier) {
  bool asked = false;
  SetLineOpener([&](int) {
    asked = true;
    return std::make_unique<test_support::FakeLine>();
  });
  for (int16_t com : {0, 5, -1}) PortOpen(com);
  EXPECT_FALSE(asked);
  EXPECT_FALSE(Port().open);
  EXPECT_FALSE(CarrierPresent());
  EXPECT_FALSE(RxReady());
  TxPut('x');  // nothing to send it to, and nothing to wait for
  PortClose();
  PortConfigure(2400, 8, 0, 1);

  // A remote call left without a port ends at its first key wait, as a lost carrier.
  Session().baudRate = 2400;
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  std::string screen;
  for (int y = 1; y <= 23; ++y) screen += Row(y);
  EXPECT_NE(screen.find("Loss of Carrier Detected!"), std::string::npos);
}

TEST_F(SerialPortTest, RefusedDeviceLeavesThePortClosed) {
  SetLineOpener([](int) { return std::unique_ptr<platform::LineDevice>(); });
  PortOpen(1);
  EXPECT_FALSE(Port().open);
  StartRemote();
  EXPECT_TRUE(Port().open);
  PortOpen(1);  // already open: the same line stays
  PortClose();
  EXPECT_FALSE(Port().open);
  EXPECT_FALSE(Port().device);
  PortClose();
}

}  // namespace
}  // namespace doorkit
