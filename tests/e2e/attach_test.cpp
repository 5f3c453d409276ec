// A sysop away from the machine: a door started without a terminal, watched and answered from a
// second terminal through --attach, refused to other users, and a notify program for pages.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/charset/cp437.hpp"
#include "tests/e2e/attach_console.hpp"
#include "tests/e2e/door_rig.hpp"

namespace e2e {
namespace {

using namespace platform::literals;

// chatSong 27 plays no tune, so a page goes straight to its prompt; 60 minutes for the caller;
// the door open, no password.
std::string QuietSettings() {
  std::string record = {27, 0, 0, 0, 60, 0, 1, 0, 0, 0};
  record.append(11, '\0');
  return record;
}

// A headless door on the caller's standard input and output, its console offered in the rig's
// directory unless env says otherwise, for an ANSI caller on node 1.
void StartHeadlessDoor(DoorRig& rig, std::vector<std::string> extra = {},
                       std::vector<std::pair<std::string, std::string>> env = {},
                       StandardError standardError = StandardError::kFile) {
  rig.WriteConfig("GAP");
  rig.WriteDoorSys("Grace Hopper", 10, true);
  rig.WriteFile("PrlyBox.Dat", QuietSettings());
  std::vector<std::string> args = {"door.cfg", "--speaker=none"};
  args.insert(args.end(), extra.begin(), extra.end());
  rig.Start({.sysopTerminal = false,
             .line = CallerLine::kStdio,
             .args = args,
             .env = env.empty() ? decltype(env){{"XDG_RUNTIME_DIR", rig.Dir()}} : env,
             .standardError = standardError});
  // The prompt's letters change case as it animates.
  ASSERT_TRUE(rig.WaitUntil([&] {
    for (int y = 1; y <= 25; ++y) {
      std::string row = rig.caller.Row(y);
      for (char& c : row) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (row.find("PAUSE") != std::string::npos) return true;
    }
    return false;
  })) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
}

std::string SocketPath(const DoorRig& rig) {
  return rig.Dir() + "/parleybox/node1.sock";
}

// Rows 1-23 of the attached console against the caller's screen: the first cell that differs.
std::string FirstDifference(const AttachConsole& console, const DoorRig& rig) {
  for (int y = 1; y <= 23; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if (console.screen.CharAt(x, y) != rig.caller.CharAt(x, y) ||
          console.screen.AttrAt(x, y) != rig.caller.AttrAt(x, y)) {
        return "cell (" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

void CallerPages(DoorRig& rig, std::string_view reason) {
  rig.CallerTypes("C");
  ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
  rig.CallerTypes(reason);
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Press a Key!")) << rig.Describe();
}

TEST(Attach, ShowsTheLocalScreenAndAnswersAPageWithF10) {
  DoorRig rig;
  StartHeadlessDoor(rig);
  AttachConsole console({"--attach", "1"}, rig.Dir());
  ASSERT_TRUE(console.WaitFor(rig, "Quit to")) << console.screen.Dump() << rig.Describe();
  // The same screen as the caller's, with the sysop's status line below and the detach key.
  ASSERT_TRUE(console.WaitUntil(rig, [&] { return FirstDifference(console, rig).empty(); }))
      << FirstDifference(console, rig) << "\n"
      << console.screen.Dump() << rig.Describe();
  EXPECT_NE((console.screen.Row(24) + console.screen.Row(25)).find("Grace Hopper"),
            std::string::npos)
      << console.screen.Dump();
  EXPECT_NE(console.screen.Row(26).find("Ctrl-] detaches"), std::string::npos)
      << console.screen.Dump();

  std::size_t before = console.bytes.size();
  CallerPages(rig, "Printer on fire");
  ASSERT_TRUE(console.WaitFor(rig, "Reason : Printer on fire")) << console.screen.Dump();
  ASSERT_TRUE(console.WaitUntil(rig, [&] {
    return console.bytes.find('\a', before) != std::string::npos;
  })) << "the attached console rings for the page";

  console.PressesF(10);
  ASSERT_TRUE(rig.WaitForCaller("[ Chat Mode ]")) << rig.Describe();
  console.Types("hello from afar");
  ASSERT_TRUE(rig.WaitForCaller("hello from afar")) << rig.Describe();
  ASSERT_TRUE(console.WaitFor(rig, "hello from afar")) << console.screen.Dump();
  console.Types("\x1b");
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.caller.Contains("[ Chat Mode ]"); }))
      << rig.Describe();

  console.Types("\x1d");  // Ctrl-]
  EXPECT_EQ(console.WaitForExit(rig), 0) << console.screen.Dump();
  EXPECT_TRUE(console.screen.Contains("Detached from node 1")) << console.screen.Dump();
  EXPECT_TRUE(rig.Running());

  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("Q");
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  EXPECT_FALSE(std::filesystem::exists(SocketPath(rig))) << "the socket goes with the door";
}

TEST(Attach, DetachingAndAttachingAgainListsAndShowsTheDoor) {
  DoorRig rig;
  StartHeadlessDoor(rig);
  struct stat st {};
  ASSERT_EQ(lstat(SocketPath(rig).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat((rig.Dir() + "/parleybox").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  for (int round = 0; round < 2; ++round) {
    AttachConsole console({"--attach", "1"}, rig.Dir());
    ASSERT_TRUE(console.WaitFor(rig, "Quit to")) << "round " << round << console.screen.Dump();
    console.Types("\x1d");
    EXPECT_EQ(console.WaitForExit(rig), 0);
    EXPECT_TRUE(rig.Running());
  }

  CallerPages(rig, "Are you there?");
  AttachConsole list({"--attach"}, rig.Dir());
  EXPECT_EQ(list.WaitForExit(rig), 0);
  EXPECT_TRUE(list.screen.Contains("Grace Hopper")) << list.screen.Dump();
  EXPECT_TRUE(list.screen.Contains("PAGING")) << list.screen.Dump();

  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("Q");
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  AttachConsole none({"--attach"}, rig.Dir());
  EXPECT_EQ(none.WaitForExit(rig), 0);
  EXPECT_TRUE(none.screen.Contains("No door is running.")) << none.screen.Dump();
}

// In a child that gives up root: connects to the socket, says 'A' and reads what comes.
// Exit 0: connected and got nothing but the close; 2: could not connect; 3: got bytes.
int ConnectAsNobody(const std::string& path) {
  if (setgid(65534) != 0 || setuid(65534) != 0) return 10;
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 2;
  [[maybe_unused]] ssize_t sent = send(fd, "A\x50\x19", 3, MSG_NOSIGNAL);
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0) return 4;
  char c;
  // The door closes on the unread request: an end or a reset, never a byte.
  return recv(fd, &c, 1, 0) <= 0 ? 0 : 3;
}

int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Attach, AnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  DoorRig rig;
  StartHeadlessDoor(rig);
  const std::string path = SocketPath(rig);
  // The modes alone keep another user out.
  EXPECT_EQ(InChild([&] { return ConnectAsNobody(path); }), 2);
  // With the modes opened up by mistake, the peer check still refuses, and says so only on the
  // door's standard error.
  chmod(rig.Dir().c_str(), 0755);
  chmod((rig.Dir() + "/parleybox").c_str(), 0777);
  chmod(path.c_str(), 0777);
  EXPECT_EQ(InChild([&] { return ConnectAsNobody(path); }), 0);
  ASSERT_TRUE(rig.WaitUntil([&] {
    return rig.stderrText().find("refused a console connection from uid 65534") !=
           std::string::npos;
  })) << rig.Describe();
  EXPECT_EQ(rig.callerBytes.find("refused"), std::string::npos);
  rig.CallerTypes("Q");
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
}

// The console is offered where no other user can make the directory first: a name in /tmp that
// someone else holds changes nothing. --runtime-dir names the place for a door and for --attach.
TEST(Attach, NoOtherUserCanTakeTheConsoleAway) {
  const std::string planted = "/tmp/parleybox-" + std::to_string(getuid());
  // Planted only when nobody holds the name, and as another user only where root can.
  bool plantedHere = mkdir(planted.c_str(), 0700) == 0;
  if (plantedHere && geteuid() == 0) {
    EXPECT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  }

  DoorRig rig;
  const std::string home = rig.Dir() + "/home";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  StartHeadlessDoor(rig, {}, {{"XDG_RUNTIME_DIR", ""}, {"HOME", home}});
  const std::string runUser = "/run/user/" + std::to_string(getuid());
  struct stat st {};
  const std::string expected =
      stat(runUser.c_str(), &st) == 0 ? runUser + "/parleybox" : home + "/.local/state/parleybox";
  ASSERT_EQ(lstat((expected + "/node1.sock").c_str(), &st), 0) << rig.stderrText();
  EXPECT_EQ(rig.stderrText().find("not offered"), std::string::npos) << rig.stderrText();
  {
    AttachConsole console({"--attach", "1", "--runtime-dir=" + expected}, "");
    EXPECT_TRUE(console.WaitFor(rig, "Quit to")) << console.screen.Dump();
    console.Types("\x1d");
    EXPECT_EQ(console.WaitForExit(rig), 0);
  }
  rig.CallerTypes("Q");
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  if (plantedHere) rmdir(planted.c_str());

  DoorRig service;
  const std::string chosen = service.Dir() + "/run/parleybox";
  StartHeadlessDoor(service, {"--runtime-dir=" + chosen});
  ASSERT_EQ(lstat((chosen + "/node1.sock").c_str(), &st), 0) << service.stderrText();
  AttachConsole console({"--attach", "1", "--runtime-dir=" + chosen}, "");
  EXPECT_TRUE(console.WaitFor(service, "Quit to")) << console.screen.Dump();
  console.Types("\x1d");
  EXPECT_EQ(console.WaitForExit(service), 0);
  service.CallerTypes("Q");
  EXPECT_EQ(service.WaitForExit(), 0) << service.Describe();
}

TEST(Attach, NotifyProgramGetsTheReasonUnchangedAndNothingElseRuns) {
  DoorRig rig;
  rig.WriteFile("notify.sh",
                "#!/bin/sh\n"
                "printf '%s' \"$PARLEYBOX_REASON\" > reason.txt\n"
                "printf '%s|%s|%s|%s' \"$PARLEYBOX_NODE\" \"$PARLEYBOX_CALLER\" \"$#\" "
                "\"$PARLEYBOX_URL\" > who.txt\n");
  chmod((rig.Dir() + "/notify.sh").c_str(), 0700);
  StartHeadlessDoor(
      rig, {"--notify=" + rig.Dir() + "/notify.sh", "--web-url=https://bbs.example.org/pager/"});
  const std::string reason = "'; touch a; $(touch b) `touch c` | touch d & touch e > f \"\\";
  CallerPages(rig, reason);
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.ReadFile("who.txt").empty(); })) << rig.Describe();
  EXPECT_EQ(rig.ReadFile("reason.txt"), reason);
  EXPECT_EQ(rig.ReadFile("who.txt"), "1|Grace Hopper|0|https://bbs.example.org/pager/?node=1");
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    EXPECT_FALSE(std::filesystem::exists(rig.Dir() + "/" + name)) << name;
  }
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("Q");
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
}

// A BBS that starts the door on the caller's pty gives it that pty as standard error too: the
// door's messages then go to the system log and the attached consoles, never to the caller.
TEST(Attach, AMissingNotifyProgramIsToldToTheConsolesAndNeverOnTheCallersLine) {
  DoorRig rig;
  StartHeadlessDoor(rig, {"--notify=" + rig.Dir() + "/no-such-program"}, {},
                    StandardError::kCallerLine);
  AttachConsole console({"--attach", "1"}, rig.Dir());
  ASSERT_TRUE(console.WaitFor(rig, "Quit to")) << console.screen.Dump();
  CallerPages(rig, "Printer on fire");
  ASSERT_TRUE(
      console.WaitUntil(rig, [&] { return console.bytes.find("--notify: ") != std::string::npos; }))
      << "the console's title tells of it\n"
      << console.bytes;
  EXPECT_NE(console.screen.Row(26).find("--notify: "), std::string::npos) << console.screen.Dump();
  EXPECT_EQ(rig.callerBytes.find("parleybox"), std::string::npos) << rig.Describe();
  EXPECT_EQ(rig.callerBytes.find("no-such-program"), std::string::npos) << rig.Describe();
  console.Types("\x1d");
  EXPECT_EQ(console.WaitForExit(rig), 0);
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("Q");
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  EXPECT_EQ(rig.callerBytes.find("parleybox"), std::string::npos) << rig.Describe();
}

// On the usual 80 x 24 terminal the window scrolls and both status rows stay; the node list
// shows a chat as one.
TEST(Attach, An80By24TerminalShowsBothStatusRowsAndTheListShowsAChat) {
  DoorRig rig;
  StartHeadlessDoor(rig);
  AttachConsole console({"--attach", "1"}, rig.Dir(), 24);
  ASSERT_TRUE(console.WaitFor(rig, "Quit to")) << console.screen.Dump();
  ASSERT_TRUE(console.WaitUntil(rig, [&] {
    return console.screen.Row(23).find("Grace Hopper") != std::string::npos &&
           console.screen.Row(24).find("Security Level") != std::string::npos;
  })) << console.screen.Dump();
  EXPECT_NE(console.screen.Row(24).find("Time Left"), std::string::npos) << console.screen.Dump();
  // Smaller still: the status rows stay at the foot, and the title says what is cut.
  AttachConsole small({"--attach", "1"}, rig.Dir(), 20);
  ASSERT_TRUE(small.WaitUntil(rig, [&] {
    return small.screen.Row(19).find("Grace Hopper") != std::string::npos &&
           small.screen.Row(20).find("Security Level") != std::string::npos;
  })) << small.screen.Dump();
  EXPECT_NE(small.bytes.find("80x20, smaller than 80x24: 18 of the window's 23 rows show"),
            std::string::npos)
      << small.bytes;
  small.Types("\x1d");
  EXPECT_EQ(small.WaitForExit(rig), 0);

  CallerPages(rig, "Are you there?");
  console.PressesF(10);
  ASSERT_TRUE(rig.WaitForCaller("[ Chat Mode ]")) << rig.Describe();
  ASSERT_TRUE(console.WaitFor(rig, "[ Chat Mode ]")) << console.screen.Dump();
  AttachConsole list({"--attach"}, rig.Dir());
  EXPECT_EQ(list.WaitForExit(rig), 0);
  EXPECT_TRUE(list.screen.Contains("CHATTING")) << list.screen.Dump();
  EXPECT_FALSE(list.screen.Contains("PAGING")) << list.screen.Dump();
  console.Types("\x1b");
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.caller.Contains("[ Chat Mode ]"); }))
      << rig.Describe();
  console.Types("\x1d");
  EXPECT_EQ(console.WaitForExit(rig), 0);
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("Q");
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
}

}  // namespace
}  // namespace e2e
