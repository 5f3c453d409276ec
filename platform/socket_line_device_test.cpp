// Socket lines: an inherited socketpair and a loopback connection as the caller's line; the
// caller's hang-up, a reset and a caller who stopped reading; the BBS's descriptor left as it was.
#include "platform/socket_line_device.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "test_support/in_child.hpp"

namespace platform {
namespace {

// These tests run a line against real kernel sockets, with the test process holding the far end as
// the caller or the BBS. Input goes through WaitUntil, which polls the line's descriptor and
// passes the result to TakeInput; the bytes then arrive at the sink given to StartReceiver and
// collect in a Received. Output is checked at the far end with ReadSome. Listener and UnixListener
// stand for the BBS where the line connects out. Write deadlines are absolute times, NowMs() plus
// an allowance, not durations.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits on the line as the door's one wait does, taking what the kernel holds, until the
// condition holds.
bool WaitUntil(LineDevice& line, const std::function<bool()>& condition, int ms = 5000) {
  // The condition is tested before the clock, so one that already holds returns without polling,
  // and one met in the last round still counts.
  for (int64_t end = NowMs() + ms; !condition();) {
    if (NowMs() > end) return false;
    // The descriptor is asked for anew in each round because it can turn negative. Then poll gets
    // no entries and merely sleeps 10 ms, and revents stays 0.
    pollfd p = {line.InputFd(), POLLIN | POLLRDHUP, 0};
    poll(&p, p.fd >= 0 ? 1 : 0, 10);
    // TakeInput runs after an idle poll too, with revents 0.
    line.TakeInput(1024, p.revents);
  }
  return true;
}

// What the line delivered.
struct Received {
  std::string bytes;
  // The sink holds a pointer to this object, so the Received must not be moved or destroyed while
  // the line can still deliver.
  std::function<void(uint8_t)> Sink() {
    return [this](uint8_t b) { bytes += static_cast<char>(b); };
  }
  std::string Get() const { return bytes; }
};

// Waits up to 5 s and then reads once, at most 255 bytes plus one. End of stream, a timeout and an
// error all come back as an empty string.
std::string ReadSome(int fd) {
  pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0) return "";
  char buf[256];
  ssize_t n = read(fd, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// The port stays 0 in the bind, so the kernel picks a free one and getsockname reads it back; no
// fixed port can clash with another process.
struct Listener {
  int fd = -1;
  int port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The backlog lets a connect complete before Accept is called, so one thread can play both
    // ends in turn.
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
  int Accept() const {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

// A BBS's connect-back socket at a path in a directory of its own.
struct UnixListener : Listener {
  std::string dir;
  std::string path;
  UnixListener() {
    // The base constructor has already opened a TCP socket. It is closed here and fd reused, so
    // Accept and the base destructor work on the Unix socket.
    close(fd);
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/pbUnixLineXXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/node1.sock";
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Copying at most one byte less than the field keeps the terminating zero that a{} put there.
    path.copy(a.sun_path, sizeof a.sun_path - 1);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
  }
  // The socket file goes first, since rmdir removes only an empty directory. The base destructor
  // closes fd afterwards.
  ~UnixListener() {
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
};

TEST(SocketLine, AnInheritedSocketCarriesTheCallUntilTheCallerHangsUp) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // A dup shares the open file description and with it O_NONBLOCK, so a flag left set through
  // sv[0] would show on this copy in the check after Close.
  const int bbsCopy = dup(sv[0]);  // the BBS keeps its own descriptor of the caller
  std::string error;
  auto line = OpenSocketLine(sv[0], &error);
  ASSERT_TRUE(line) << error;
  EXPECT_TRUE(line->Carrier());
  EXPECT_TRUE(line->ClearToSend());
  Received got;
  line->StartReceiver(got.Sink());

  ASSERT_EQ(write(sv[1], "hello", 5), 5);
  EXPECT_TRUE(WaitUntil(*line, [&] { return got.Get() == "hello"; }));
  // 0xFF is the byte Telnet doubles as an escape. The far end must get it once, which shows the
  // line sends bytes raw.
  const uint8_t text[] = {'h', 'i', 0xFF};
  size_t n = 0;
  EXPECT_EQ(line->WriteSome(text, 3, NowMs() + 1000, &n), WriteResult::kSent);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(ReadSome(sv[1]), "hi\xFF");

  close(sv[1]);  // the caller hangs up
  EXPECT_TRUE(WaitUntil(*line, [&] { return !line->Carrier(); }));
  EXPECT_EQ(line->Write('x', NowMs() + 1000), WriteResult::kLineGone);
  line->Close();
  EXPECT_EQ(fcntl(bbsCopy, F_GETFL) & O_NONBLOCK, 0) << "the BBS's descriptor is as it was";
  close(bbsCopy);
}

TEST(SocketLine, WritesToACallerWhoStoppedReadingGiveUpAndAHangUpEndsThem) {
  EXPECT_EQ(test_support::InChild([] {
              // Writing to a closed peer raises SIGPIPE, which would end the process. Ignoring it
              // in a child leaves the other tests' signal handling alone.
              signal(SIGPIPE, SIG_IGN);  // as the door does
              int sv[2];
              if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 1;
              std::string error;
              auto line = OpenSocketLine(sv[0], &error);
              if (!line) return 2;
              std::string block(4096, 'x');
              const auto* p = reinterpret_cast<const uint8_t*>(block.data());
              WriteResult r = WriteResult::kSent;
              // Nobody reads sv[1], so the kernel's buffer fills and a write runs into its 100 ms
              // deadline. The count bounds the loop at 100000 blocks of 4096 bytes; if all were
              // sent, r would still be kSent and the child would return 3.
              for (int i = 0; i < 100000 && r == WriteResult::kSent; ++i) {
                size_t n = 0;
                r = line->WriteSome(p, block.size(), NowMs() + 100, &n);
              }
              if (r != WriteResult::kTimedOut) return 3;
              close(sv[1]);
              size_t n = 0;
              if (line->WriteSome(p, block.size(), NowMs() + 5000, &n) != WriteResult::kLineGone)
                return 4;
              if (line->Carrier()) return 5;
              return 0;
            }),
            "exit 0");
}

TEST(SocketLine, AResetIsCarrierLoss) {
  Listener listener;
  std::string error;
  auto line = ConnectSocketLine(std::to_string(listener.port), &error);
  ASSERT_TRUE(line) << error;
  int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  Received got;
  line->StartReceiver(got.Sink());
  ASSERT_EQ(write(peer, "k", 1), 1);
  ASSERT_TRUE(WaitUntil(*line, [&] { return got.Get() == "k"; }));
  ASSERT_EQ(line->Write('y', NowMs() + 1000), WriteResult::kSent);
  // Linger switched on with a time of 0 makes close abort the connection.
  linger hard{1, 0};
  setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(peer);  // RST instead of FIN
  EXPECT_TRUE(WaitUntil(*line, [&] { return !line->Carrier(); }));
}

TEST(SocketLine, ConnectsToThePortOrSocketTheBbsOpened) {
  Listener listener;
  UnixListener unixListener;
  const std::vector<std::pair<std::string, const Listener*>> targets = {
      {std::to_string(listener.port), &listener},
      {"127.0.0.1:" + std::to_string(listener.port), &listener},
      {"localhost:" + std::to_string(listener.port), &listener},
      {unixListener.path, &unixListener},
  };
  for (const auto& [target, bbs] : targets) {
    SCOPED_TRACE(target);
    std::string error;
    auto line = ConnectSocketLine(target, &error);
    ASSERT_TRUE(line) << error;
    int peer = bbs->Accept();
    ASSERT_GE(peer, 0);
    Received got;
    line->StartReceiver(got.Sink());
    ASSERT_EQ(write(peer, "in", 2), 2);
    EXPECT_TRUE(WaitUntil(*line, [&] { return got.Get() == "in"; }));
    EXPECT_EQ(line->Write('o', NowMs() + 1000), WriteResult::kSent);
    EXPECT_EQ(ReadSome(peer), "o");
    line->Close();
    EXPECT_EQ(ReadSome(peer), "") << "the door's end closes the connection";
    close(peer);
  }
}

TEST(SocketLine, RefusesWhatIsNoCallersLine) {
  std::string error;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(OpenSocketLine(fds[0], &error));
  EXPECT_EQ(error, "descriptor " + std::to_string(fds[0]) + " is not a connected stream socket");
  close(fds[0]);
  close(fds[1]);
  // The same number is now closed, so the error changes from the wrong kind of descriptor to none
  // at all.
  EXPECT_FALSE(OpenSocketLine(fds[0], &error));
  EXPECT_EQ(error, "descriptor " + std::to_string(fds[0]) + " is not open");

  int closedPort = 0;
  {
    // The listener's destructor frees the port at the end of this block, leaving a number on which
    // nothing listens.
    Listener gone;
    closedPort = gone.port;
  }
  EXPECT_FALSE(ConnectSocketLine(std::to_string(closedPort), &error));
  EXPECT_EQ(error, "Connection refused");
  UnixListener gone;
  EXPECT_FALSE(ConnectSocketLine(gone.dir + "/no-such.sock", &error));
  EXPECT_EQ(error, "No such file or directory") << "a path is never taken for a host";
  EXPECT_FALSE(ConnectSocketLine("[::1]:x", &error));
  EXPECT_EQ(error, "'x' is not a port number from 1 to 65535");
}

TEST(SocketLine, ConnectTargets) {
  struct Case {
    std::string text;
    std::optional<ConnectTarget> target;
  };
  // A bare number is a port with an empty host. An IPv6 address needs brackets, because in
  // "::1:2323" the colons do not show where the port begins. The pairs 65535 and 65536, and "2323"
  // and "0", mark the port range; a trailing space is refused too.
  const Case cases[] = {
      {"2323", ConnectTarget{"", "2323"}},
      {"bbs.example:23", ConnectTarget{"bbs.example", "23"}},
      {"127.0.0.1:65535", ConnectTarget{"127.0.0.1", "65535"}},
      {"[::1]:2323", ConnectTarget{"::1", "2323"}},
      {"::1:2323", std::nullopt},
      {"[::1]2323", std::nullopt},
      {"0", std::nullopt},
      {"65536", std::nullopt},
      {"host:", std::nullopt},
      {"telnet", std::nullopt},
      {"23 ", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ParseConnectTarget(c.text, &error), c.target) << c.text;
    // The error is set exactly when the target is refused; it is a fresh string for each case.
    EXPECT_EQ(error.empty(), c.target.has_value()) << c.text;
  }
}

}  // namespace
}  // namespace platform
