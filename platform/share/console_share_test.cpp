// The console share: the node's socket, attached consoles that see the screen and type local
// keys, stale sockets and busy nodes, and consoles that misbehave.
#include "platform/share/console_share.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/event_loop.hpp"
#include "platform/host/linux_clock.hpp"
#include "platform/screen/console.hpp"
#include "platform/share/console_note.hpp"
#include "platform/share/runtime_directory.hpp"
#include "platform/share/shared_console.hpp"
#include "platform/system/diagnostics.hpp"
#include "test_support/fake_platform.hpp"
#include "test_support/in_child.hpp"
#include "test_support/temp_directory.hpp"

namespace platform {
namespace {

int Connect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Send(int fd, std::string_view bytes) {
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// What the door has sent so far (nothing more arrives within a short look).
std::string Received(int fd) {
  std::string out;
  char buffer[65536];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 50) > 0) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

bool Closed(int fd) {
  char c;
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 1000) > 0 && recv(fd, &c, 1, 0) <= 0;
}

struct ShareTest : ::testing::Test {
  test_support::TempWorkingDirectory temp;
  std::string dir = (temp.path() / "parleybox").string();
  Console console;
  HeadlessDisplay headless;
  test_support::FakePlatform local;

  std::unique_ptr<ConsoleShare> Open(int node = 1) {
    std::string error;
    auto share = ConsoleShare::Open(dir, node, nullptr, &error);
    EXPECT_TRUE(share) << error;
    return share;
  }
};

TEST_F(ShareTest, SocketIsPrivateAndGoesWithTheShare) {
  std::string path = NodeSocketPath(dir, 4);
  {
    auto share = Open(4);
    ASSERT_TRUE(share);
    EXPECT_EQ(share->Path(), path);
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    lstat(dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// A door's share (one with a wait loop) costs its start nothing: the socket is made at the first
// flush of its display, after the caller's first screen, and a node taken by another door is then
// reported as a diagnostic instead of an error of Open.
TEST_F(ShareTest, ADoorsShareListensFromItsFirstFlush) {
  LinuxClock clock;
  LinuxEventLoop loop(clock, nullptr, nullptr);
  std::string path = NodeSocketPath(dir, 5);
  std::string error;
  auto share = ConsoleShare::Open(dir, 5, &loop, &error);
  ASSERT_TRUE(share) << error;
  EXPECT_EQ(share->Path(), path);
  EXPECT_NE(access(dir.c_str(), F_OK), 0) << "nothing is made before the first flush";
  SharedDisplay display(headless, *share);
  console.Write("Hello, sysop");
  display.Flush(console);
  int fd = Connect(path);
  ASSERT_GE(fd, 0);
  Send(fd, "A\x50\x19");
  display.Flush(console);
  EXPECT_NE(Received(fd).find("Hello, sysop"), std::string::npos);
  close(fd);

  std::vector<std::string> reported;
  int sink = AddDiagnosticSink([&](std::string_view m) { reported.emplace_back(m); });
  auto second = ConsoleShare::Open(dir, 5, &loop, &error);
  ASSERT_TRUE(second);
  SharedDisplay secondDisplay(headless, *second);
  secondDisplay.Flush(console);
  secondDisplay.Flush(console);
  RemoveDiagnosticSink(sink);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("not offered for attaching"), std::string::npos) << reported[0];
  EXPECT_NE(reported[0].find("another running door offers node 5"), std::string::npos);
  second.reset();
  EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the first door's socket stays";
}

TEST_F(ShareTest, StaleSocketIsReplacedButARunningNodeIsNotTaken) {
  auto first = Open(2);
  ASSERT_TRUE(first);
  std::string error;
  EXPECT_FALSE(ConsoleShare::Open(dir, 2, nullptr, &error));
  EXPECT_NE(error.find("another running door"), std::string::npos) << error;
  // A door that crashed leaves its socket with nobody listening; simulate it by a socket bound
  // in a child that then ends without removing it.
  first.reset();
  std::string child = test_support::InChild([&] {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = NodeSocketPath(dir, 2);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 1;
  });
  ASSERT_EQ(child, "exit 0");
  auto second = Open(2);
  ASSERT_TRUE(second);
  int fd = Connect(second->Path());
  EXPECT_GE(fd, 0);
  close(fd);
  // A file that is not a socket is the sysop's, not ours to remove.
  std::string other = NodeSocketPath(dir, 3);
  close(open(other.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_FALSE(ConsoleShare::Open(dir, 3, nullptr, &error));
  EXPECT_EQ(access(other.c_str(), F_OK), 0);
}

TEST_F(ShareTest, AttachedConsoleSeesTheScreenAndItsKeysJoinTheLocalOnes) {
  auto share = Open();
  ASSERT_TRUE(share);
  SharedDisplay display(headless, *share);
  SharedKeyboard keyboard(local, *share);
  console.Write("Hello, sysop\a");
  EXPECT_FALSE(display.Watched()) << "no terminal of its own and no console yet";
  int fd = Connect(share->Path());
  ASSERT_GE(fd, 0);
  Send(fd, "A\x50\x19");
  display.Flush(console);
  std::string frame = Received(fd);
  EXPECT_TRUE(display.Watched()) << "the attached console sees the screen";
  EXPECT_NE(frame.find("Hello, sysop"), std::string::npos);
  EXPECT_NE(frame.find('\a'), std::string::npos);
  EXPECT_EQ(console.TakeBells(), 1) << "the door's own terminal still rings";
  // Only what changed goes next.
  console.Write("!");
  display.Flush(console);
  frame = Received(fd);
  EXPECT_NE(frame.find('!'), std::string::npos);
  EXPECT_EQ(frame.find("Hello"), std::string::npos);

  // Keys: the local keyboard first; an extended key's two bytes come from one place; a 'K' of 0
  // is no key, and Alt+D from a console is not taken.
  local.PressExtended(scan::kF7);
  Send(fd, std::string("KxX\x44K\0X\x20Ky", 10));
  // Looked for while the keys wait for later (a tune), from either place, and none taken.
  EXPECT_TRUE(keyboard.ExtendedKeyWaiting(scan::kF10));
  EXPECT_TRUE(keyboard.ExtendedKeyWaiting(scan::kF7));
  EXPECT_FALSE(keyboard.ExtendedKeyWaiting(scan::kF9));
  ASSERT_TRUE(keyboard.KeyPressed());
  std::string keys;
  while (keyboard.KeyPressed()) keys += static_cast<char>(keyboard.ReadKey());
  EXPECT_EQ(keys, std::string("\0\x41x\0\x44y", 6));

  share->Ring();
  console.Write("?");
  display.Flush(console);
  EXPECT_NE(Received(fd).find("\a\a"), std::string::npos) << "a page rings the consoles";
  close(fd);
}

// A door without a terminal of its own: a bell rings the attached console with the frame after
// it, and not again with every frame that follows.
TEST_F(ShareTest, AHeadlessDoorsBellRingsTheConsoleOnce) {
  auto share = Open();
  ASSERT_TRUE(share);
  SharedDisplay display(headless, *share);
  int fd = Connect(share->Path());
  ASSERT_GE(fd, 0);
  Send(fd, "A\x50\x19");
  display.Flush(console);
  Received(fd);
  console.Write("Ring\a");
  display.Flush(console);
  const std::string rung = Received(fd);
  EXPECT_EQ(std::count(rung.begin(), rung.end(), '\a'), 1);
  const struct {
    const char* text;
    int bells;
  } frames[] = {{"one", 0}, {"two\a", 1}, {"three", 0}};
  for (const auto& f : frames) {
    console.Write(f.text);
    display.Flush(console);
    const std::string frame = Received(fd);
    EXPECT_NE(frame.find(f.text[0]), std::string::npos);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), '\a'), f.bells) << f.text;
  }
  close(fd);
}

TEST_F(ShareTest, InfoRequestGetsOneLineAndTheConnectionCloses) {
  auto share = Open();
  ASSERT_TRUE(share);
  share->SetDescription([] {
    return share::NodeDescription{"Grace Hopper", 3, share::NodeActivity::kPaging, "Lost", 4};
  });
  int fd = Connect(share->Path());
  Send(fd, "I");
  share->Service();
  EXPECT_EQ(Received(fd), "Grace Hopper\t3\tpaging\tLost\t4\n");
  EXPECT_TRUE(Closed(fd));
  EXPECT_EQ(share->ConsoleCount(), 0);
  close(fd);
}

// The notes in what a console received, and the screen bytes apart.
std::vector<ConsoleNote> NotesIn(const std::string& bytes, std::string* screen = nullptr) {
  ConsoleNoteReader reader;
  std::string rest;
  std::vector<ConsoleNote> notes;
  reader.Feed(bytes, &rest, &notes);
  if (screen != nullptr) *screen = rest;
  return notes;
}

TEST_F(ShareTest, ConsolesHearWhatTheNodeDoesAsTheyAttachAndAsItChanges) {
  using share::NodeActivity;
  auto share = Open();
  ASSERT_TRUE(share);
  share::NodeDescription now{"Grace Hopper", 3, NodeActivity::kIdle, "", -1};
  share->SetDescription([&] { return now; });
  SharedDisplay display(headless, *share);
  int fd = Connect(share->Path());
  Send(fd, "A\x50\x19");
  share->Service();
  console.Write("x");
  display.Flush(console);
  std::string screen;
  EXPECT_EQ(NotesIn(Received(fd), &screen),
            (std::vector<ConsoleNote>{{NoteKind::kState, "Grace Hopper\t3\tidle"}}));
  EXPECT_NE(screen.find('x'), std::string::npos);

  // Nothing changed: frames come without a state.
  console.Write("y");
  display.Flush(console);
  EXPECT_EQ(NotesIn(Received(fd)), std::vector<ConsoleNote>{});

  // A page: its state comes in the frame that rings, before the bells; the seconds that pass
  // while it waits are no news.
  now = {"Grace Hopper", 3, NodeActivity::kPaging, "Printer on fire", 0};
  share->Ring();
  console.Write("P");
  display.Flush(console);
  std::string frame = Received(fd);
  EXPECT_EQ(NotesIn(frame, &screen),
            (std::vector<ConsoleNote>{
                {NoteKind::kState, "Grace Hopper\t3\tpaging\tPrinter on fire\t0"}}));
  EXPECT_LT(frame.find("parleybox-state;"), frame.find("\a\a"));
  now.pageSeconds = 9;
  console.Write("z");
  display.Flush(console);
  EXPECT_EQ(NotesIn(Received(fd)), std::vector<ConsoleNote>{});

  // Answered, and back at the menu a minute later.
  now = {"Grace Hopper", 3, NodeActivity::kChatting, "", -1};
  display.Flush(console);
  now = {"Grace Hopper", 4, NodeActivity::kIdle, "", -1};
  console.Write("w");
  display.Flush(console);
  EXPECT_EQ(NotesIn(Received(fd)),
            (std::vector<ConsoleNote>{{NoteKind::kState, "Grace Hopper\t3\tchatting"},
                                      {NoteKind::kState, "Grace Hopper\t4\tidle"}}));
  close(fd);
}

TEST_F(ShareTest, MisbehavingConsolesNeverHoldTheDoor) {
  auto share = Open();
  ASSERT_TRUE(share);
  SharedDisplay display(headless, *share);
  // Random bytes: the connection is dropped, the door goes on.
  int garbled = Connect(share->Path());
  Send(garbled, "A\x50\x19\x01\x02garbage");
  share->Service();
  EXPECT_TRUE(Closed(garbled));
  close(garbled);

  // A console that never reads: frames stop going to it once its socket is full, and every
  // flush returns at once (the alarm of the child would end a flush that blocked).
  int silent = Connect(share->Path());
  Send(silent, "A\x50\x19");
  int healthy = Connect(share->Path());
  Send(healthy, "A\x50\x19");
  std::string child = test_support::InChild(
      [&] {
        std::string seen;
        char buffer[65536];
        for (int i = 0; i < 2000; ++i) {
          console.Write(static_cast<uint8_t>('A' + i % 26));
          display.Invalidate();  // every frame a whole screen
          display.Flush(console);
          ssize_t n;
          while ((n = recv(healthy, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            seen.assign(buffer, static_cast<std::size_t>(n));
          }
        }
        // The one that reads has kept up, to the last frame.
        return seen.find("X") != std::string::npos ? 0 : 1;
      },
      60);
  EXPECT_EQ(child, "exit 0");
  close(silent);
  close(healthy);
}

}  // namespace
}  // namespace platform
