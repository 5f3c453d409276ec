// The tty line: its raw termios, rates and formats, and the modem-line rules through a fake
// control on a pty (a pty has no modem lines of its own).
#include "platform/tty_line_device.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>

namespace platform {
namespace {

TEST(TtyLine, StandardRateAtOrAbove) {
  struct Case {
    int32_t asked, rate;
  };
  const Case cases[] = {{1, 50},          {110, 110},       {2400, 2400},      {14400, 19200},
                        {28800, 38400},   {57600, 57600},   {12800, 19200},    {115200, 115200},
                        {230400, 230400}, {250000, 460800}, {9999999, 4000000}};
  for (const Case& c : cases) EXPECT_EQ(StandardLineRate(c.asked), c.rate) << c.asked;
  EXPECT_EQ(SpeedOfRate(19200), static_cast<speed_t>(B19200));
}

TEST(TtyLine, FormatsAndRawMode) {
  termios base{};
  base.c_lflag = ECHO | ICANON | ISIG;
  base.c_iflag = IXON | ICRNL;
  base.c_oflag = OPOST;
  base.c_cflag = HUPCL | CS7 | PARENB;
  termios raw = RawLineTermios(base, true);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  // The caller's XON/XOFF in the kernel, any byte releasing a hold; the door sends no XOFF.
  EXPECT_EQ(raw.c_iflag & (IXON | IXANY | IXOFF | ICRNL), IXON | IXANY);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & (HUPCL | CLOCAL | PARENB), 0u);
  EXPECT_EQ(raw.c_cflag & (CSIZE | CRTSCTS | CREAD), CS8 | CRTSCTS | CREAD);
  // Without modem lines there is no CTS to follow.
  termios noModem = RawLineTermios(base, false);
  EXPECT_NE(noModem.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(noModem.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(noModem.c_iflag & (IXON | IXANY), IXON | IXANY);

  struct Case {
    int data, parity, stop;
    bool ok;
    tcflag_t flags;
  };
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
    EXPECT_EQ(t.c_cflag & mask, c.ok ? c.flags : raw.c_cflag & mask);
  }
}

// A modem's lines, with every call recorded.
class FakeModem final : public TtyControl {
 public:
  explicit FakeModem(int fd) : real_(FdTtyControl(fd)) {}
  bool GetAttributes(termios* t) override { return real_->GetAttributes(t); }
  bool SetAttributes(const termios& t) override {
    lastSet = t;
    return real_->SetAttributes(t);
  }
  bool GetModemLines(int* bits) override {
    *bits = *lines;
    return true;
  }
  void RaiseModemLines(int bits) override { *lines |= bits; }
  void LowerModemLines(int bits) override { *lines &= ~bits; }

  std::shared_ptr<int> lines = std::make_shared<int>(TIOCM_CD | TIOCM_CTS);
  termios lastSet{};

 private:
  std::unique_ptr<TtyControl> real_;
};

class TtyLineOnPty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    close(master_);
    if (slave_ >= 0) close(slave_);
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(TtyLineOnPty, ModemLinesRaiseDtrAndRtsAndCloseLeavesDtrRaised) {
  auto modem = std::make_unique<FakeModem>(slave_);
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
    EXPECT_FALSE(device.Carrier());
    EXPECT_FALSE(device.ClearToSend());
    device.Close();
    EXPECT_EQ(m->lastSet.c_cflag & HUPCL, 0u);
  }
  EXPECT_EQ(*lines & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR);
}

TEST_F(TtyLineOnPty, APtyHasCarrierUntilItHangsUpAndTakesRateAndFormat) {
  std::string error;
  auto device = OpenTtyLine(ttyname(slave_), &error);
  ASSERT_TRUE(device) << error;
  auto* tty = static_cast<TtyLineDevice*>(device.get());
  EXPECT_FALSE(tty->HasModemLines());
  // A pty keeps 8 bits without parity whatever it is told, so only the stop bits show here.
  device->Configure(14400, 8, 0, 2);
  termios t{};
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), CS8 | CSTOPB);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_TRUE(device->Carrier());
  EXPECT_TRUE(device->ClearToSend());
  device->StartReceiver([](uint8_t) {});
  close(master_);
  master_ = open("/dev/null", O_RDONLY);
  // A look at the input sees the hang-up; a write sees it at the latest.
  device->TakeInput(16, 0);
  EXPECT_FALSE(device->Carrier());
  EXPECT_EQ(device->Write('x', INT64_MAX), WriteResult::kLineGone);
}

// Writes from the door's side until the kernel refuses for a stop, reading what went before it.
bool WaitUntilStopped(LineDevice& device, int master) {
  for (int i = 0; i < 2000; ++i) {
    size_t n = 0;
    const uint8_t probe = '.';
    if (device.WriteSome(&probe, 1, 0, &n) == WriteResult::kTimedOut && n == 0) return true;
    char sink[64];
    while (read(master, sink, sizeof sink) > 0) {
    }
    usleep(1000);
  }
  return false;
}

std::string ReadAvailable(int fd, int timeoutMs) {
  std::string got;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
    char buf[64];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    timeoutMs = 50;
  }
  return got;
}

TEST_F(TtyLineOnPty, CallersXoffStopsOutputInTheKernelUntilXonOrAnyByte) {
  std::string error;
  auto device = OpenTtyLine(ttyname(slave_), &error);
  ASSERT_TRUE(device) << error;
  EXPECT_TRUE(device->KernelFlowControl());
  std::string received;
  device->StartReceiver([&](uint8_t b) { received += static_cast<char>(b); });
  int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);

  ASSERT_EQ(write(master_, "\x13", 1), 1);  // XOFF
  ASSERT_TRUE(WaitUntilStopped(*device, master_));
  size_t n = 0;
  const uint8_t text[] = {'h', 'e', 'l', 'd'};
  EXPECT_EQ(device->WriteSome(text, sizeof text, 0, &n), WriteResult::kTimedOut);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(ReadAvailable(master_, 100), "");

  ASSERT_EQ(write(master_, "\x11", 1), 1);  // XON
  ASSERT_EQ(device->WriteSome(text, sizeof text, INT64_MAX, &n), WriteResult::kSent);
  EXPECT_EQ(ReadAvailable(master_, 1000), std::string("held").substr(0, n));

  // Any other byte releases a hold too, and reaches the door; XON and XOFF never do.
  ASSERT_EQ(write(master_, "\x13", 1), 1);
  ASSERT_TRUE(WaitUntilStopped(*device, master_));
  ASSERT_EQ(write(master_, "k", 1), 1);
  ASSERT_EQ(device->WriteSome(text, 1, INT64_MAX, &n), WriteResult::kSent);
  EXPECT_EQ(ReadAvailable(master_, 1000), "h");
  for (int i = 0; i < 1000 && received.empty(); ++i) {
    device->TakeInput(16, 0);
    usleep(1000);
  }
  EXPECT_EQ(received, "k");
}

TEST(TtyLine, OpenFailureGivesTheReason) {
  std::string error;
  EXPECT_FALSE(OpenTtyLine("/nonexistent/ttyS9", &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(OpenTtyLine("/dev/null", &error));
  EXPECT_EQ(error, "not a terminal device");
}

}  // namespace
}  // namespace platform
