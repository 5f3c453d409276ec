// The driver over a real pty pair: the test holds the master as the caller's side, the door
// opens the slave by name as its COM device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "doorkit/comms/key_input.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/host/event_loop.hpp"
#include "platform/host/linux_clock.hpp"
#include "platform/line/tty_line_device.hpp"
#include "platform/system/wakeup.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/in_child.hpp"

namespace doorkit {
namespace {

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Bytes of every value but XON and XOFF, in a pattern that shows any loss or reordering.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = static_cast<uint8_t>(i * 131 + i / 251);
    if (b == kXon || b == kXoff) ++b;
    s[i] = static_cast<char>(b);
  }
  return s;
}

// Reads the ring as the main flow does: the one wait, then what the kernel held.
std::string ReadRing(size_t count, int timeoutMs = 10000) {
  std::string got;
  auto* loop = platform::Current().loop;
  const int64_t end = loop->MonotonicMs() + timeoutMs;
  while (got.size() < count && loop->MonotonicMs() < end) {
    while (got.size() < count && RxReady()) got += static_cast<char>(RxGet());
    if (got.size() < count) loop->WaitForInput(end);
  }
  return got;
}

// What the caller's side has received within the time.
std::string ReadMaster(int fd, size_t count, int timeoutMs) {
  std::string got;
  char buf[4096];
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now())
                    .count();
    pollfd p = {fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    ssize_t n = read(fd, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

class SerialLineTest : public test_support::DoorTest {
 protected:
  // The real clock, whose one wait watches the line; the fake's keyboard, with no keys.
  void SetUp() override {
    DoorTest::SetUp();
    platform::Services services = fake.Services();
    services.clock = &clock_;
    services.loop = &loop_;
    platform::Install(services);
    StartSessionClock();  // on the real clock: the call's minutes count from here
    int slave = -1;
    ASSERT_EQ(openpty(&master_, &slave, nullptr, nullptr, nullptr), 0);
    path_ = ttyname(slave);
    close(slave);
  }
  void TearDown() override {
    PortClose();
    if (master_ >= 0) close(master_);
    DoorTest::TearDown();
  }
  // A remote call on the pty's slave.
  void OpenDoorSide() {
    Session().baudRate = 38400;
    std::string path = path_;
    SetLineOpener([path](int) {
      std::string error;
      return platform::OpenTtyLine(path, &error);
    });
    PortOpen(1);
    ASSERT_TRUE(Port().open);
    PortConfigure(38400, 8, 0, 1);
  }
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  // Output the door wants to send until the kernel stops taking it for the caller's XOFF; what
  // went out before the stop is read away.
  bool WaitUntilHeld() {
    size_t went = 0;
    for (int i = 0; i < 2000; ++i) {
      TxPutText(".");
      TxFlush();
      if (TxPending() > 0) return ReadMaster(master_, went, 5000).size() == went;
      ++went;
      usleep(1000);
    }
    return false;
  }

  platform::LinuxClock clock_;
  platform::LinuxEventLoop loop_{clock_, nullptr, nullptr};
  int master_ = -1;
  std::string path_;
};

TEST_F(SerialLineTest, BytesArriveInOrderWithoutFlowBytesAcrossTheRingsWrap) {
  OpenDoorSide();
  std::string sent = Pattern(3000);
  std::string with_flow;
  for (size_t i = 0; i < sent.size(); ++i) {
    with_flow += sent[i];
    if (i % 97 == 0) with_flow += (i % 2 ? "\x11" : "\x13");
  }
  with_flow += "\x11";
  std::thread caller([&] { WriteAll(master_, with_flow); });
  std::string got = ReadRing(sent.size());
  caller.join();
  EXPECT_EQ(got, sent);
  EXPECT_FALSE(RxReady());
  EXPECT_FALSE(Port().held);
  EXPECT_TRUE(CarrierPresent());
}

TEST_F(SerialLineTest, CallersXoffHoldsWhatWasGatheredUntilXonOrAnotherByte) {
  OpenDoorSide();
  struct Case {
    const char* release;
    const char* reaches_ring;
  };
  for (Case c : {Case{"\x11", ""}, Case{"q", "q"}}) {
    WriteAll(master_, "\x13");
    ASSERT_TRUE(WaitUntilHeld());
    TxPutText("Z");
    TxFlush();
    EXPECT_EQ(ReadMaster(master_, 1, 150), "");
    EXPECT_EQ(TxPending(), 2u);
    WriteAll(master_, c.release);
    EXPECT_EQ(ReadRing(strlen(c.reaches_ring), 1000), c.reaches_ring);
    for (int i = 0; i < 1000 && TxPending() > 0; ++i) loop_.WaitForInput(clock_.MonotonicMs() + 5);
    EXPECT_EQ(ReadMaster(master_, 2, 5000), ".Z");
  }
}

TEST_F(SerialLineTest, MebibyteBurstWhileTheDoorIsBusyArrivesWhole) {
  OpenDoorSide();
  const std::string burst = Pattern(1 << 20);
  const std::string screen = Pattern(64 * 1024);
  std::string caller_saw;
  std::thread caller_out([&] { caller_saw = ReadMaster(master_, screen.size(), 20000); });
  std::thread caller_in([&] { WriteAll(master_, burst); });
  // The door writes a long screen and then sits in a delay, reading nothing.
  for (size_t i = 0; i < screen.size() / 2; ++i) TxPut(static_cast<uint8_t>(screen[i]));
  TxPutText(std::string_view(screen).substr(screen.size() / 2));
  loop_.Delay(200);
  std::string got = ReadRing(burst.size(), 30000);
  for (int i = 0; i < 1000 && TxPending() > 0; ++i) loop_.WaitForInput(clock_.MonotonicMs() + 5);
  caller_in.join();
  caller_out.join();
  EXPECT_EQ(caller_saw.size(), screen.size());
  EXPECT_TRUE(caller_saw == screen);
  ASSERT_EQ(got.size(), burst.size());
  EXPECT_TRUE(got == burst);  // not EXPECT_EQ: a mebibyte in a failure message helps nobody
}

// The caller's side of the line for the room waiter below, which can capture nothing.
int gDrainFd = -1;

// Reads away all the door has written, until the line stays quiet a while.
void DrainMaster(int fd) {
  char buf[4096];
  pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, 200) > 0 && read(fd, buf, sizeof buf) > 0) {
  }
}

TEST_F(SerialLineTest, RoomThatComesBackJustBeforeTheWaitEndsIt) {
  // In a child: a wait that misses the room it waited for must fail the test, not stall it.
  std::string result = test_support::InChild(
      [this] {
        OpenDoorSide();
        gDrainFd = master_;
        // The caller takes everything just as the wait begins: that turn's own flush writes the
        // rest, and the silent caller gives the wait nothing else to end on.
        SetLineRoomWaiter([](const std::function<bool()>& done) {
          DrainMaster(gDrainFd);
          DoorWaitForLineRoom(done);
        });
        // More than the gather limit stays after the first write, less after the second (a pty
        // takes 10 to 15 KiB at a time).
        TxPutText(Pattern(33 * 1024));
        return TxPending() < kTxGatherLimit ? 0 : 1;
      },
      10);
  EXPECT_EQ(result, "exit 0");
}

TEST_F(SerialLineTest, HangUpIsCarrierLossEvenInTheMiddleOfALongScreen) {
  // In a child: a door that hangs here must fail the test, not stall it.
  std::string result = test_support::InChild([] {
    platform::InstallSignalHandlers();
    const std::string screen = Pattern(200 * 1024);
    for (int round = 0; round < 40; ++round) {
      int master = -1, slave = -1;
      if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
      std::string path = ttyname(slave);
      close(slave);
      SetLineOpener([path](int) {
        std::string error;
        return platform::OpenTtyLine(path, &error);
      });
      PortOpen(1);
      if (!Port().open) return 2;
      // The caller reads a varying part of the screen, then hangs up.
      size_t before = static_cast<size_t>(round) * 4099 % 60000;
      std::thread caller([&] {
        ReadMaster(master, before, 10000);
        close(master);
      });
      // Byte by byte, and as one text: neither may keep writing to a dead line.
      if (round % 2 == 0) {
        for (char ch : screen) TxPut(static_cast<uint8_t>(ch));
      } else {
        TxPutText(screen);
      }
      caller.join();
      RxReady();  // the next look at the line
      if (CarrierPresent()) return 3;
      TxPut('x');  // returns at once on a line that is gone
      PortClose();
    }
    // Held by XOFF while a long text waits for room, then hung up: the wait ends with the line.
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 4;
    std::string path = ttyname(slave);
    close(slave);
    SetLineOpener([path](int) {
      std::string error;
      return platform::OpenTtyLine(path, &error);
    });
    PortOpen(1);
    if (!Port().open) return 5;
    WriteAll(master, "\x13");
    std::thread caller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      close(master);
    });
    TxPutText(screen);
    caller.join();
    if (CarrierPresent()) return 6;
    PortClose();
    return 0;
  });
  EXPECT_EQ(result, "exit 0");
}

TEST_F(SerialLineTest, SighupIsCarrierLossAndSigtermEndsAHeldWrite) {
  for (int sig : {SIGHUP, SIGTERM}) {
    std::string result = test_support::InChild([this, sig] {
      platform::InstallSignalHandlers();
      OpenDoorSide();
      if (!CarrierPresent()) return 1;
      WriteAll(master_, "\x13");
      std::thread bbs([sig] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(getpid(), sig);
      });
      bool ended = false;
      try {
        TxPutText(Pattern(256 * 1024));
      } catch (const RunEnded&) {
        ended = true;
      }
      bbs.join();
      // A SIGTERM ends the run at once; a SIGHUP is the caller gone, which ends the wait.
      if (ended != (sig == SIGTERM)) return 2;
      if (sig == SIGHUP && CarrierPresent()) return 3;
      PortClose();
      return 0;
    });
    EXPECT_EQ(result, "exit 0") << strsignal(sig);
  }
}

}  // namespace
}  // namespace doorkit
