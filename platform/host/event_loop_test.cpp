// The Linux wait loop: delays that show the screen and outlast signals, and what ends a turn.
#include "platform/host/event_loop.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/host/linux_clock.hpp"
#include "platform/keys/linux_keyboard.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/display.hpp"
#include "platform/screen/linux_terminal.hpp"
#include "platform/system/linux_system.hpp"
#include "platform/system/wakeup.hpp"
#include "test_support/pty_pair.hpp"
#include "test_support/temp_directory.hpp"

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
  // A loaded machine may end the delay a frame or two early; the line's turns run the rest.
  const int64_t giveUp = clock_.MonotonicMs() + 10'000;
  while (frames < 4 && clock_.MonotonicMs() < giveUp) loop_.WaitForLine(clock_.MonotonicMs() + 30);
  EXPECT_EQ(frames, 4);
}

// A line with the watch each test sets, keeping what the waits reported on it.
class ScriptedLine final : public LineWaiter {
 public:
  void BeforeWait() override {}
  Watch WatchNow() override { return watch; }
  void Polled(short revents) override { polled.push_back(revents); }
  Watch watch;
  std::vector<short> polled;
};

void NonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void Fill(int fd) {
  NonBlocking(fd);
  const std::string chunk(4096, 'x');
  while (write(fd, chunk.data(), chunk.size()) > 0) {
  }
}

void Drain(int fd) {
  NonBlocking(fd);
  char buffer[4096];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

// Descriptors that the test owns, closed at its end.
class Fds {
 public:
  ~Fds() {
    for (int fd : fds_) close(fd);
  }
  // A pipe: [0] reads, [1] writes.
  std::array<int, 2> Pipe() {
    std::array<int, 2> p{};
    EXPECT_EQ(pipe(p.data()), 0);
    Keep(p);
    return p;
  }
  std::array<int, 2> SocketPair() {
    std::array<int, 2> p{};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, p.data()), 0);
    Keep(p);
    return p;
  }
  // The descriptor closed early, by the test.
  void Close(int fd) {
    std::erase(fds_, fd);
    close(fd);
  }
  void Keep(int fd) { fds_.push_back(fd); }

 private:
  void Keep(const std::array<int, 2>& p) {
    fds_.push_back(p[0]);
    fds_.push_back(p[1]);
  }
  std::vector<int> fds_;
};

class EventLoopLineTest : public EventLoopTest {
 protected:
  void SetUp() override {
    EventLoopTest::SetUp();
    loop_.SetLineWaiter(&line_);
  }
  void TearDown() override { loop_.SetLineWaiter(nullptr); }
  // True when the turn lasted to its deadline: nothing it watches was ready.
  bool LineTurnBlocks() {
    const int64_t deadline = clock_.MonotonicMs() + 30;
    loop_.WaitForLine(deadline);
    return clock_.MonotonicMs() >= deadline;
  }
  bool InputTurnBlocks() {
    const int64_t deadline = clock_.MonotonicMs() + 30;
    loop_.WaitForInput(deadline);
    return clock_.MonotonicMs() >= deadline;
  }
  // True when something it watches ended the turn well before its deadline.
  bool LineTurnEndsSoon() {
    const int64_t start = clock_.MonotonicMs();
    loop_.WaitForLine(start + 5000);
    return clock_.MonotonicMs() - start < 4000;
  }
  bool InputTurnEndsSoon() {
    const int64_t start = clock_.MonotonicMs();
    loop_.WaitForInput(start + 5000);
    return clock_.MonotonicMs() - start < 4000;
  }
  ScriptedLine line_;
  Fds fds_;
};

// The line's watch changes between turns: each turn watches what it asks for, no more, no less.
TEST_F(EventLoopLineTest, EachTurnWatchesWhatTheLineAsksThen) {
  auto [door, caller] = fds_.SocketPair();
  line_.watch.inFd = door;
  line_.watch.input = true;
  EXPECT_TRUE(LineTurnBlocks());
  ASSERT_EQ(write(caller, "k", 1), 1);
  // A full ring: the byte waits in the kernel and ends no turn, until there is room again.
  line_.watch.input = false;
  EXPECT_TRUE(LineTurnBlocks());
  EXPECT_TRUE(InputTurnBlocks());
  EXPECT_TRUE(line_.polled.empty());
  line_.watch.input = true;
  EXPECT_TRUE(LineTurnEndsSoon());
  ASSERT_EQ(line_.polled.size(), 1u);
  EXPECT_TRUE(line_.polled[0] & POLLIN);
  Drain(door);
  EXPECT_TRUE(InputTurnBlocks());
  // The line goes away: its descriptor ends no turn.
  ASSERT_EQ(write(caller, "k", 1), 1);
  line_.watch.inFd = -1;
  EXPECT_TRUE(InputTurnBlocks());
  EXPECT_EQ(line_.polled.size(), 1u);
}

// Output waits: room on the line ends the turn, and is not handed to the line as input. Once
// nothing waits, a line with room ends no turn.
TEST_F(EventLoopLineTest, RoomForWaitingOutputEndsTheTurnOnlyWhileOutputWaits) {
  struct Case {
    const char* name;
    bool sameFd;  // a socket both ways, or a pipe for the output
  };
  for (const Case& c : {Case{"socket", true}, Case{"pipe out", false}}) {
    SCOPED_TRACE(c.name);
    auto [door, caller] = fds_.SocketPair();
    auto [outReader, outWriter] = fds_.Pipe();
    const int out = c.sameFd ? door : outWriter;
    const int peer = c.sameFd ? caller : outReader;
    line_.polled.clear();
    line_.watch = {};
    line_.watch.inFd = door;
    line_.watch.input = true;
    line_.watch.outFd = out;
    EXPECT_TRUE(LineTurnBlocks()) << "room, but no output waits";
    Fill(out);
    line_.watch.room = true;
    EXPECT_TRUE(LineTurnBlocks()) << "output waits, the line is full";
    std::thread reader([peer] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Drain(peer);
    });
    EXPECT_TRUE(LineTurnEndsSoon());
    reader.join();
    EXPECT_TRUE(line_.polled.empty()) << "room alone is no input";
    line_.watch.room = false;
    EXPECT_TRUE(LineTurnBlocks()) << "written: room ends no turn";
    EXPECT_TRUE(InputTurnBlocks());
  }
}

// The caller hangs up while the door reads neither the line nor the keys (a full ring, a turn
// for the line alone): the hang-up still ends the turn, and the line is told.
TEST_F(EventLoopLineTest, AHangUpEndsATurnThatReadsNoInput) {
  for (bool input : {false, true}) {
    SCOPED_TRACE(input ? "ring with room" : "ring full");
    auto [door, caller] = fds_.SocketPair();
    line_.polled.clear();
    line_.watch = {};
    line_.watch.inFd = door;
    line_.watch.input = input;
    EXPECT_TRUE(LineTurnBlocks());
    std::thread hangUp([&fds = fds_, caller = caller] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      fds.Close(caller);
    });
    EXPECT_TRUE(LineTurnEndsSoon());
    hangUp.join();
    ASSERT_FALSE(line_.polled.empty());
    EXPECT_TRUE(line_.polled.back() & (POLLRDHUP | POLLHUP));
  }
}

// The port is closed and opened again, its new descriptor under the old one's number: the new
// line is watched, not the closed one's leftovers.
TEST_F(EventLoopLineTest, ALineOpenedAgainUnderTheSameNumberIsWatched) {
  auto [door, caller] = fds_.SocketPair();
  line_.watch.inFd = door;
  line_.watch.input = true;
  EXPECT_TRUE(LineTurnBlocks());
  loop_.SetLineWaiter(nullptr);
  fds_.Close(door);
  auto [again, againCaller] = fds_.SocketPair();
  ASSERT_EQ(dup2(again, door), door);
  fds_.Keep(door);
  ScriptedLine reopened;
  reopened.watch = line_.watch;
  loop_.SetLineWaiter(&reopened);
  ASSERT_EQ(write(againCaller, "k", 1), 1);
  EXPECT_TRUE(LineTurnEndsSoon());
  ASSERT_EQ(reopened.polled.size(), 1u);
  EXPECT_TRUE(reopened.polled[0] & POLLIN);
  loop_.SetLineWaiter(&line_);
}

// What the kernel cannot watch is answered as poll(2) answers it: standard input from a
// regular file is always readable, so the door reads it to its end instead of waiting forever.
TEST_F(EventLoopLineTest, ALineFromARegularFileIsAlwaysReady) {
  test_support::TempWorkingDirectory dir;
  std::ofstream("input") << "keys";
  const int file = open("input", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  fds_.Keep(file);
  line_.watch.inFd = file;
  line_.watch.input = true;
  EXPECT_TRUE(LineTurnEndsSoon());
  ASSERT_EQ(line_.polled.size(), 1u);
  EXPECT_TRUE(line_.polled[0] & POLLIN);
  line_.watch.input = false;  // nothing asked of it: no turn ends on it
  EXPECT_TRUE(InputTurnBlocks());
}

// A watched descriptor that a turn for the line left out is watched again by the next turn that
// reads the keys, and one left out again ends no turn.
TEST_F(EventLoopLineTest, AWatchedDescriptorFollowsTheKindOfEachTurn) {
  auto [reader, writer] = fds_.Pipe();
  loop_.WatchFd(reader);
  EXPECT_TRUE(InputTurnBlocks());
  EXPECT_TRUE(loop_.WatchedQuiet());
  EXPECT_TRUE(LineTurnBlocks());
  ASSERT_EQ(write(writer, "x", 1), 1);
  EXPECT_TRUE(LineTurnBlocks());
  EXPECT_TRUE(InputTurnEndsSoon());
  EXPECT_FALSE(loop_.WatchedQuiet());
  EXPECT_TRUE(LineTurnBlocks());
  loop_.WaitForLineQueueingKeys(clock_.MonotonicMs() + 5000);
  EXPECT_FALSE(loop_.WatchedQuiet());
  Drain(reader);
  EXPECT_TRUE(InputTurnBlocks());
  EXPECT_TRUE(loop_.WatchedQuiet());
  loop_.UnwatchFd(reader);
}

// A watched descriptor's number taken by another file: only what is watched now ends a turn.
TEST_F(EventLoopLineTest, AWatchedNumberTakenByAnotherFileIsNoLongerTheOldOne) {
  auto [reader, writer] = fds_.Pipe();
  loop_.WatchFd(reader);
  EXPECT_TRUE(InputTurnBlocks());
  // Unwatched, closed, and its number given to a pipe nobody watches.
  loop_.UnwatchFd(reader);
  fds_.Close(reader);
  auto [other, otherWriter] = fds_.Pipe();
  ASSERT_EQ(dup2(other, reader), reader);
  fds_.Keep(reader);
  ASSERT_EQ(write(otherWriter, "x", 1), 1);
  EXPECT_TRUE(InputTurnBlocks());
  EXPECT_TRUE(LineTurnBlocks());
  EXPECT_TRUE(InputTurnBlocks());
  // Watched by its new owner, it ends the turn.
  loop_.WatchFd(reader);
  EXPECT_TRUE(InputTurnEndsSoon());
  loop_.UnwatchFd(reader);
}

// An owner that closes a watched descriptor without unwatching it, while its file lives on
// elsewhere (a copy of the descriptor): the kernel keeps that file's registration, which no
// number can take out. Its input may end one turn early, never every turn after it, and the
// number's new file is watched.
TEST_F(EventLoopLineTest, AWatchedDescriptorClosedWithoutUnwatchingLeavesNothingBehind) {
  auto [reader, writer] = fds_.Pipe();
  const int copy = dup(reader);
  fds_.Keep(copy);
  loop_.WatchFd(reader);
  EXPECT_TRUE(InputTurnBlocks());
  fds_.Close(reader);  // no UnwatchFd
  auto [other, otherWriter] = fds_.Pipe();
  ASSERT_EQ(dup2(other, reader), reader);
  fds_.Keep(reader);
  loop_.WatchFd(reader);                // the new owner of the number
  ASSERT_EQ(write(writer, "x", 1), 1);  // the old file: still open through the copy
  loop_.WaitForInput(clock_.MonotonicMs() + 5000);
  EXPECT_TRUE(InputTurnBlocks()) << "the old file no longer ends turns";
  EXPECT_TRUE(LineTurnBlocks());
  EXPECT_TRUE(InputTurnBlocks());
  ASSERT_EQ(write(otherWriter, "x", 1), 1);
  EXPECT_TRUE(InputTurnEndsSoon()) << "the new one does";
  loop_.UnwatchFd(reader);
}

// Turns of the line left out the closed one: forgotten, and its number is free for others.
TEST_F(EventLoopLineTest,
       AWatchedDescriptorClosedWithoutUnwatchingIsForgottenAfterATurnForTheLine) {
  auto [reader, writer] = fds_.Pipe();
  loop_.WatchFd(reader);
  EXPECT_TRUE(InputTurnBlocks());
  fds_.Close(reader);  // no UnwatchFd
  EXPECT_TRUE(LineTurnBlocks());
  auto [other, otherWriter] = fds_.Pipe();
  ASSERT_EQ(dup2(other, reader), reader);
  fds_.Keep(reader);
  ASSERT_EQ(write(otherWriter, "x", 1), 1);
  EXPECT_TRUE(InputTurnBlocks()) << "nobody watches the number now";
}

// Without an epoll instance (the process is out of descriptors when the first turn comes) the
// turns poll the same sources.
TEST_F(EventLoopLineTest, WithoutAnEpollInstanceTheTurnsStillWatchEverySource) {
  auto [door, caller] = fds_.SocketPair();
  auto [reader, writer] = fds_.Pipe();
  line_.watch.inFd = door;
  line_.watch.input = true;
  loop_.WatchFd(reader);
  {
    // A turn of another loop over the same kinds of source first: a sanitizing build checks
    // each type the first time it meets it, with descriptors of its own.
    LinuxEventLoop warm{clock_, &display_, &console_};
    ScriptedLine warmLine;
    warmLine.watch = line_.watch;
    warm.SetLineWaiter(&warmLine);
    ASSERT_EQ(write(caller, "k", 1), 1);
    warm.WaitForInput(clock_.MonotonicMs() + 5000);
    warm.SetLineWaiter(nullptr);
    Drain(door);
  }
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  EXPECT_TRUE(InputTurnBlocks());
  ASSERT_EQ(write(writer, "x", 1), 1);
  EXPECT_TRUE(LineTurnBlocks());
  EXPECT_TRUE(InputTurnEndsSoon());
  Drain(reader);
  ASSERT_EQ(write(caller, "k", 1), 1);
  EXPECT_TRUE(LineTurnEndsSoon());
  EXPECT_EQ(line_.polled.size(), 1u);
  setrlimit(RLIMIT_NOFILE, &saved);
  loop_.UnwatchFd(reader);
}

class EventLoopChildTest : public EventLoopTest {
 protected:
  void SetUp() override {
    EventLoopTest::SetUp();
    loop_.SetSystem(&system_);
    std::ofstream(dir_.path() / "child") << "#!/bin/sh\nsleep 0.05\n";
    std::filesystem::permissions(dir_.path() / "child", std::filesystem::perms::owner_all);
  }
  test_support::TempWorkingDirectory dir_;
  LinuxSystem system_;
};

// Each child's end ends its wait, the second's under the number the first one's pidfd had, and
// an ended child ends no later turn.
TEST_F(EventLoopChildTest, EachChildsEndEndsItsWait) {
  const std::string child = (dir_.path() / "child").string();
  alarm(30);  // a wait that missed its child's end would never return
  for (int run = 0; run < 2; ++run) {
    int turns = 0;
    EXPECT_TRUE(loop_.RunChild(child, [&turns] { ++turns; }));
  }
  alarm(0);
  const int64_t deadline = clock_.MonotonicMs() + 30;
  loop_.WaitForInput(deadline);
  EXPECT_GE(clock_.MonotonicMs(), deadline);
}

// The watchdog's deadline is asked turn after turn while other sources end the turns: each of
// them still ends by that deadline, one asked once it has passed returns at once, and its
// passing ends no later turn. A turn with a deadline of its own, nearer, ends at that one.
TEST_F(EventLoopTest, ADeadlineAskedTurnAfterTurnEndsTheTurnsOnTime) {
  alarm(30);  // a turn that missed its deadline would wait for ever
  int64_t deadline = clock_.MonotonicMs() + 100;
  for (int woken = 0; woken < 2; ++woken) {
    NotifyInput();
    loop_.WaitForInput(deadline);
    EXPECT_LT(clock_.MonotonicMs(), deadline) << "the wake-up ended it";
  }
  loop_.WaitForInput(deadline);
  EXPECT_GE(clock_.MonotonicMs(), deadline);
  int64_t start = clock_.MonotonicMs();
  loop_.WaitForInput(deadline);
  EXPECT_LT(clock_.MonotonicMs() - start, 1000) << "passed: at once";
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    NotifyInput();
  });
  start = clock_.MonotonicMs();
  loop_.WaitForInput(std::nullopt);
  const int64_t waited = clock_.MonotonicMs() - start;
  waker.join();
  EXPECT_GE(waited, 20) << "ended by the wake-up, not the passed deadline";
  // A deadline far off held between turns, and a nearer one of a turn's own.
  deadline = clock_.MonotonicMs() + 60'000;
  for (int woken = 0; woken < 2; ++woken) {
    NotifyInput();
    loop_.WaitForInput(deadline);
  }
  const int64_t nearer = clock_.MonotonicMs() + 30;
  loop_.WaitForLine(nearer);
  EXPECT_GE(clock_.MonotonicMs(), nearer);
  EXPECT_LT(clock_.MonotonicMs(), nearer + 20'000);
  alarm(0);
}

}  // namespace
}  // namespace platform
