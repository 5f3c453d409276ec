// The Linux wait loop: delays that show the screen and outlast signals, and what ends a turn.
#include "platform/host/event_loop.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/host/linux_clock.hpp"
#include "platform/keys/linux_keyboard.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/display.hpp"
#include "platform/screen/linux_terminal.hpp"
#include "platform/system/wakeup.hpp"
#include "test_support/pty_pair.hpp"

namespace platform {
namespace {

class CountingDisplay final : public Display {
 public:
  void Flush(Console&) override { ++flushes; }
  void Suspend() override {}
  void Resume() override {}
  void Invalidate() override {}
  bool Interactive() const override { return true; }
  int flushes = 0;
};

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

// The pty passes typed bytes on a moment later.
bool WaitUntilReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 5000) == 1;
}

class EventLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { DrainInputWake(); }
  CountingDisplay display_;
  Console console_;
  LinuxClock clock_;
  LinuxEventLoop loop_{clock_, &display_, &console_};
};

TEST_F(EventLoopTest, SleepShowsTheScreenThenLastsToItsDeadline) {
  int64_t deadline = clock_.MonotonicMs() + 30;
  loop_.SleepUntil(deadline);
  EXPECT_GE(clock_.MonotonicMs(), deadline);
  EXPECT_EQ(display_.flushes, 1);
  loop_.SleepUntil(deadline - 1000);  // passed: at once
  EXPECT_EQ(display_.flushes, 2);
}

void OnUsr1(int) {}

TEST_F(EventLoopTest, SleepGoesOnAfterASignal) {
  struct sigaction sa = {}, old = {};
  sa.sa_handler = OnUsr1;  // no SA_RESTART: the sleep sees EINTR
  sigaction(SIGUSR1, &sa, &old);
  pthread_t self = pthread_self();
  std::thread interrupter([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(self, SIGUSR1);
  });
  int64_t deadline = clock_.MonotonicMs() + 150;
  loop_.SleepUntil(deadline);
  interrupter.join();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_GE(clock_.MonotonicMs(), deadline);
}

TEST_F(EventLoopTest, WaitShowsTheScreenAndEndsAtItsDeadline) {
  int64_t deadline = clock_.MonotonicMs() + 20;
  loop_.WaitForInput(deadline);
  EXPECT_GE(clock_.MonotonicMs(), deadline);
  EXPECT_EQ(display_.flushes, 1);
}

TEST_F(EventLoopTest, WakeUpEndsTheWaitAndIsDrained) {
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    NotifyInput();
  });
  loop_.WaitForInput(std::nullopt);
  waker.join();
  EXPECT_FALSE(Readable(InputWakeFd()));
}

TEST_F(EventLoopTest, WatchedDescriptorEndsTheWait) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  loop_.WatchFd(fds[0]);
  std::thread writer([fd = fds[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    [[maybe_unused]] ssize_t n = write(fd, "x", 1);
  });
  loop_.WaitForInput(std::nullopt);
  writer.join();
  EXPECT_TRUE(Readable(fds[0]));
  // Closed without being unwatched: dropped, so later waits do not end at once for ever.
  close(fds[0]);
  close(fds[1]);
  loop_.WaitForInput(clock_.MonotonicMs() + 1000);
  int64_t deadline = clock_.MonotonicMs() + 20;
  loop_.WaitForInput(deadline);
  EXPECT_GE(clock_.MonotonicMs(), deadline);
}

class EventLoopKeysTest : public EventLoopTest {
 protected:
  void SetUp() override {
    EventLoopTest::SetUp();
    terminal_ = LinuxTerminal::Open(pty_.Path());
    ASSERT_NE(terminal_, nullptr);
    keyboard_ = std::make_unique<LinuxKeyboard>(terminal_->Fd(), clock_);
    loop_.SetKeyboard(keyboard_.get());
  }
  test_support::PtyPair pty_;
  std::unique_ptr<LinuxTerminal> terminal_;
  std::unique_ptr<LinuxKeyboard> keyboard_;
};

TEST_F(EventLoopKeysTest, KeyEndsTheWait) {
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pty_.Type("k");
  });
  loop_.WaitForInput(std::nullopt);
  typist.join();
  EXPECT_TRUE(keyboard_->KeyPressed());
}

TEST_F(EventLoopKeysTest, KeyAlreadyDecodedEndsTheWaitAtOnce) {
  pty_.Type("ab");
  EXPECT_EQ(keyboard_->ReadKey(), 'a');
  loop_.WaitForInput(std::nullopt);  // 'b' waits in the keyboard, not in the terminal
  EXPECT_EQ(keyboard_->ReadKey(), 'b');
}

TEST_F(EventLoopKeysTest, PendingEscBoundsTheWait) {
  pty_.Type("\x1b");
  loop_.WaitForInput(std::nullopt);  // the byte arrives
  EXPECT_FALSE(keyboard_->KeyPressed());
  loop_.WaitForInput(std::nullopt);  // until the ESC is a key, not for ever
  EXPECT_TRUE(keyboard_->KeyPressed());
  EXPECT_EQ(keyboard_->ReadKey(), 0x1B);
}

TEST_F(EventLoopKeysTest, ClosedTerminalIsNoLongerWatched) {
  pty_.CloseEmulator();
  loop_.WaitForInput(std::nullopt);  // the hang-up ends this one
  EXPECT_TRUE(keyboard_->Gone());
  int64_t deadline = clock_.MonotonicMs() + 20;
  loop_.WaitForInput(deadline);
  EXPECT_GE(clock_.MonotonicMs(), deadline);
}

TEST_F(EventLoopKeysTest, KeysAndWatchedDescriptorsDoNotEndAWaitForTheLine) {
  pty_.Type("ab");
  EXPECT_EQ(keyboard_->ReadKey(), 'a');  // 'b' decoded and queued
  pty_.Type("c");                        // and 'c' still in the terminal
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  loop_.WatchFd(fds[0]);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  int64_t deadline = clock_.MonotonicMs() + 30;
  loop_.WaitForLine(deadline);
  EXPECT_GE(clock_.MonotonicMs(), deadline) << "blocked to its deadline";
  EXPECT_EQ(display_.flushes, 1);
  // The line's receiver (or a signal) ends it.
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    NotifyInput();
  });
  loop_.WaitForLine(clock_.MonotonicMs() + 5000);
  waker.join();
  EXPECT_FALSE(Readable(InputWakeFd()));
  EXPECT_EQ(keyboard_->ReadKey(), 'b');
  loop_.UnwatchFd(fds[0]);
  close(fds[0]);
  close(fds[1]);
}

// A tune's wait: the sysop's keys are read into the keyboard's queue as they come, so a hot key
// shows there at once, and keys queued there end no turn.
TEST_F(EventLoopKeysTest, AWaitThatQueuesKeysTakesThemInAsTheyComeAndBlocksWithThemQueued) {
  pty_.Type("a");
  ASSERT_TRUE(WaitUntilReadable(terminal_->Fd()));
  loop_.WaitForLineQueueingKeys(clock_.MonotonicMs() + 5000);  // ended by the key
  EXPECT_FALSE(keyboard_->ExtendedKeyWaiting(scan::kF10));     // 'a' read in
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pty_.Type("\x1b[21~");  // F10, as an xterm sends it
  });
  const int64_t start = clock_.MonotonicMs();
  loop_.WaitForLineQueueingKeys(start + 5000);
  typist.join();
  EXPECT_LT(clock_.MonotonicMs() - start, 4000) << "the key's arrival ended the turn";
  EXPECT_TRUE(keyboard_->ExtendedKeyWaiting(scan::kF10));
  EXPECT_FALSE(keyboard_->ExtendedKeyWaiting(scan::kF9));
  const int64_t deadline = clock_.MonotonicMs() + 30;
  loop_.WaitForLineQueueingKeys(deadline);
  EXPECT_GE(clock_.MonotonicMs(), deadline) << "blocked with the keys queued";
  EXPECT_EQ(keyboard_->ReadKey(), 'a');
  EXPECT_EQ(keyboard_->ReadKey(), 0);
  EXPECT_EQ(keyboard_->ReadKey(), scan::kF10);
}

// A sysop who leans on a key for the whole tune: the queue takes its share, the rest stays in
// the kernel, and the wait blocks to its deadline.
TEST_F(EventLoopKeysTest, AFullKeyQueueLeavesTheRestInTheTerminal) {
  pty_.Type(std::string(2000, 'x'));
  ASSERT_TRUE(WaitUntilReadable(terminal_->Fd()));
  for (int turn = 0; turn < 20 && keyboard_->QueueHasRoom(); ++turn) {
    loop_.WaitForLineQueueingKeys(clock_.MonotonicMs() + 1000);
    keyboard_->ExtendedKeyWaiting(scan::kF10);
  }
  ASSERT_FALSE(keyboard_->QueueHasRoom());
  ASSERT_TRUE(Readable(terminal_->Fd())) << "the rest is still in the terminal";
  const int64_t deadline = clock_.MonotonicMs() + 30;
  loop_.WaitForLineQueueingKeys(deadline);
  EXPECT_GE(clock_.MonotonicMs(), deadline);
}

// A line whose turn's budget was used up, with bytes still waiting for the door.
class ReadyLine final : public LineWaiter {
 public:
  void BeforeWait() override { ++turns; }
  Watch WatchNow() override {
    Watch watch;
    watch.ready = ready;
    return watch;
  }
  void Polled(short) override {}
  bool ready = true;
  int turns = 0;
};

TEST_F(EventLoopKeysTest, ATurnWithCallerBytesWaitingDoesNotBlockAndStillLooksAtTheKeys) {
  ReadyLine line;
  loop_.SetLineWaiter(&line);
  // Nothing else to wake it: only the line's waiting bytes end these turns before a minute.
  const int64_t start = clock_.MonotonicMs();
  loop_.WaitForInput(start + 60'000);
  loop_.WaitForLine(start + 60'000);
  EXPECT_LT(clock_.MonotonicMs() - start, 30'000);
  EXPECT_EQ(line.turns, 2);
  // A key typed meanwhile is seen by such a turn's poll.
  pty_.Type("k");
  ASSERT_TRUE(WaitUntilReadable(terminal_->Fd()));
  loop_.WaitForInput(std::nullopt);
  EXPECT_TRUE(keyboard_->KeyPressed());
  EXPECT_EQ(keyboard_->ReadKey(), 'k');
  loop_.SetLineWaiter(nullptr);
}

TEST_F(EventLoopTest, ATimerEndsTheTurnItIsDueInAndRunsOnce) {
  int frames = 0;
  const int64_t start = clock_.MonotonicMs();
  loop_.AddTimer(start + 20, [&frames] { ++frames; });
  const EventLoop::TimerId cancelled = loop_.AddTimer(start + 10, [&frames] { frames += 100; });
  loop_.CancelTimer(cancelled);
  loop_.WaitForInput(std::nullopt);  // no other source: the timer alone ends it
  EXPECT_GE(clock_.MonotonicMs(), start + 20);
  EXPECT_EQ(frames, 1);
  // A timer that adds the next frame, during a delay and a turn for the line.
  std::function<void()> frame = [&] {
    if (++frames < 4) loop_.AddTimer(clock_.MonotonicMs() + 5, frame);
  };
  loop_.AddTimer(clock_.MonotonicMs() + 5, frame);
  loop_.SleepUntil(clock_.MonotonicMs() + 30);
  loop_.WaitForLine(clock_.MonotonicMs() + 30);
  EXPECT_EQ(frames, 4);
}

}  // namespace
}  // namespace platform
