// The tty line: its raw termios, rates and formats, and the modem-line rules through a fake
// control on a pty (a pty has no modem lines of its own).
#include "platform/line/tty_line_device.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>

namespace platform {
namespace {

// Checks the tty line from its plain helpers up to the whole device. The rate and format helpers
// are tested on values alone. The device then runs on a pty, once with FakeModem standing in for
// the modem lines and once through OpenTtyLine with the pty as it is. The last test covers paths
// that cannot become a line.
TEST(TtyLine, StandardRateAtOrAbove) {
  struct Case {
    int32_t asked, rate;
  };
  // A standard rate stays as it is and one in between goes up: 250000 is above 230400, so it
  // becomes 460800. Past the top, the highest rate is given.
  const Case cases[] = {{1, 50},          {110, 110},       {2400, 2400},      {14400, 19200},
                        {28800, 38400},   {57600, 57600},   {12800, 19200},    {115200, 115200},
                        {230400, 230400}, {250000, 460800}, {9999999, 4000000}};
  for (const Case& c : cases) EXPECT_EQ(StandardLineRate(c.asked), c.rate) << c.asked;
  EXPECT_EQ(SpeedOfRate(19200), static_cast<speed_t>(B19200));
}

TEST(TtyLine, FormatsAndRawMode) {
  // The base has on what raw mode must turn off, so a flag that was merely left alone would fail
  // the checks.
  termios base{};
  base.c_lflag = ECHO | ICANON | ISIG;
  base.c_iflag = IXON | ICRNL;
  base.c_oflag = OPOST;
  base.c_cflag = HUPCL | CS7 | PARENB;
  termios raw = RawLineTermios(base, true);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & (HUPCL | CLOCAL | PARENB), 0u);
  EXPECT_EQ(raw.c_cflag & (CSIZE | CRTSCTS | CREAD), CS8 | CRTSCTS | CREAD);
  // Without modem lines CLOCAL must be on, so that the tty does not depend on a carrier nobody can
  // raise.
  EXPECT_NE(RawLineTermios(base, false).c_cflag & CLOCAL, 0u);

  struct Case {
    int data, parity, stop;
    bool ok;
    tcflag_t flags;
  };
  // Parity 0 is none, 1 even and 2 odd. The last four rows each have one value just outside its
  // range.
  const Case cases[] = {
      {8, 0, 1, true, CS8},
      {7, 1, 1, true, CS7 | PARENB},
      {5, 2, 2, true, CS5 | PARENB | PARODD | CSTOPB},
      {6, 0, 2, true, CS6 | CSTOPB},
      {4, 0, 1, false, 0},
      {9, 0, 1, false, 0},
      {8, 3, 1, false, 0},
      {8, 0, 3, false, 0},
  };
  for (const Case& c : cases) {
    termios t = raw;
    EXPECT_EQ(ApplyLineFormat(&t, c.data, c.parity, c.stop), c.ok) << c.data << c.parity << c.stop;
    tcflag_t mask = CSIZE | PARENB | PARODD | CSTOPB;
    // A refused format must leave the bits as they were in raw, not half changed.
    EXPECT_EQ(t.c_cflag & mask, c.ok ? c.flags : raw.c_cflag & mask);
  }
}

// A modem's lines, with every call recorded.
class FakeModem final : public TtyControl {
 public:
  // Attribute calls go through to the real pty; only the modem lines are simulated.
  explicit FakeModem(int fd) : real_(FdTtyControl(fd)) {}
  bool GetAttributes(termios* t) override { return real_->GetAttributes(t); }
  bool SetAttributes(const termios& t) override {
    lastSet = t;
    return real_->SetAttributes(t);
  }
  // Returning true is what makes the device believe it has modem lines, which a pty would deny.
  bool GetModemLines(int* bits) override {
    *bits = *lines;
    return true;
  }
  void RaiseModemLines(int bits) override { *lines |= bits; }
  void LowerModemLines(int bits) override { *lines &= ~bits; }

  // Shared, so that a test can still read the lines after the device has destroyed its control.
  // Carrier and CTS start raised, DTR and RTS lowered.
  std::shared_ptr<int> lines = std::make_shared<int>(TIOCM_CD | TIOCM_CTS);
  termios lastSet{};

 private:
  std::unique_ptr<TtyControl> real_;
};

class TtyLineOnPty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  // A test that gives the slave to a device sets slave_ to -1, so that it is not closed twice.
  void TearDown() override {
    close(master_);
    if (slave_ >= 0) close(slave_);
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(TtyLineOnPty, ModemLinesRaiseDtrAndRtsAndCloseLeavesDtrRaised) {
  auto modem = std::make_unique<FakeModem>(slave_);
  // Valid only while the device lives, since the device takes over the fake; the copy of lines
  // outlasts it.
  FakeModem* m = modem.get();
  std::shared_ptr<int> lines = m->lines;
  {
    TtyLineDevice device(slave_, std::move(modem));
    slave_ = -1;  // the device owns it now
    std::string error;
    ASSERT_TRUE(device.Start(&error)) << error;
    EXPECT_TRUE(device.HasModemLines());
    EXPECT_EQ(*lines & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
    EXPECT_EQ(m->lastSet.c_cflag & CLOCAL, 0u);  // a DCD drop hangs the tty up
    EXPECT_TRUE(device.Carrier());
    EXPECT_TRUE(device.ClearToSend());
    *lines &= ~(TIOCM_CD | TIOCM_CTS);
    // The bits changed without any call to the device, so it has to ask for the lines again at
    // each look.
    EXPECT_FALSE(device.Carrier());
    EXPECT_FALSE(device.ClearToSend());
    device.Close();
    EXPECT_EQ(m->lastSet.c_cflag & HUPCL, 0u);
  }
  // RTS is dropped while DTR stays up, so the modem is not told to hang up.
  EXPECT_EQ(*lines & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR);
}

TEST_F(TtyLineOnPty, APtyHasCarrierUntilItHangsUpAndTakesRateAndFormat) {
  std::string error;
  // Opened by name, the device has a descriptor of its own and slave_ stays with the test.
  auto device = OpenTtyLine(ttyname(slave_), &error);
  ASSERT_TRUE(device) << error;
  auto* tty = static_cast<TtyLineDevice*>(device.get());
  EXPECT_FALSE(tty->HasModemLines());
  // A pty keeps 8 bits without parity whatever it is told, so only the stop bits show here.
  device->Configure(14400, 8, 0, 2);
  termios t{};
  // Settings belong to the terminal, not to a descriptor, so slave_ shows what Configure did:
  // 14400 became 19200.
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), CS8 | CSTOPB);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_TRUE(device->Carrier());
  EXPECT_TRUE(device->ClearToSend());
  device->StartReceiver([](uint8_t) {});
  close(master_);
  // Closing the master hung up the line; the new descriptor gives TearDown something valid to
  // close.
  master_ = open("/dev/null", O_RDONLY);
  // The receiver sees the hang-up; a write sees it at the latest.
  device->Write('x', INT64_MAX);
  EXPECT_FALSE(device->Carrier());
  // With no real deadline, the write can return only because the line is known to be gone.
  EXPECT_EQ(device->Write('x', INT64_MAX), WriteResult::kLineGone);
}

// The first path fails to open at all; /dev/null opens but is refused as no terminal, with a text
// of its own.
TEST(TtyLine, OpenFailureGivesTheReason) {
  std::string error;
  EXPECT_FALSE(OpenTtyLine("/nonexistent/ttyS9", &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(OpenTtyLine("/dev/null", &error));
  EXPECT_EQ(error, "not a terminal device");
}

}  // namespace
}  // namespace platform
