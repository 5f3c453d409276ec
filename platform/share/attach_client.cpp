// The attach client: a Unix socket to the door checked for its owner, the terminal in raw mode,
// keys decoded here (so the ESC timeout is this terminal's) and sent as PC key codes.
#include "platform/share/attach_client.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "platform/keys/key_decoder.hpp"
#include "platform/keys/keyboard.hpp"
#include "platform/screen/console_fit.hpp"
#include "platform/screen/linux_terminal.hpp"
#include "platform/share/byte_boundary.hpp"
#include "platform/share/console_note.hpp"
#include "platform/share/console_share_protocol.hpp"
#include "platform/share/peer_credentials.hpp"
#include "platform/share/runtime_directory.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/error_report.hpp"
#include "platform/system/fd_write.hpp"
#include "platform/system/standard_output.hpp"
#include "platform/system/wakeup.hpp"

namespace platform {

namespace {

constexpr int kInfoWaitMs = 2000;
constexpr int kSendBudgetMs = 2000;
// A terminal that takes the door's frames this slowly is not worth waiting on longer.
constexpr int kTerminalBudgetMs = 5000;

volatile sig_atomic_t gResized = 0;

void OnResize(int) {
  gResized = 1;
  NotifyInput();
}

void Say(const std::string& text) {
  ReportOnStandardError("parleybox: " + EscapeControlBytes(text) + "\n");
}

enum class ConnectResult { kConnected, kNotRunning, kOtherUser, kFailed };

// Connects to the node's socket; only a door of this same user is believed, so nobody can show
// the sysop a screen of their own or read the keys typed into it.
ConnectResult ConnectToNode(const std::string& path, int* fdOut) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return ConnectResult::kFailed;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return ConnectResult::kFailed;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    int e = errno;
    close(fd);
    return e == ECONNREFUSED || e == ENOENT ? ConnectResult::kNotRunning : ConnectResult::kFailed;
  }
  if (!PeerIsUser(fd, getuid())) {
    close(fd);
    return ConnectResult::kOtherUser;
  }
  *fdOut = fd;
  return ConnectResult::kConnected;
}

std::optional<std::string> AskNode(const std::string& path) {
  int fd = -1;
  if (ConnectToNode(path, &fd) != ConnectResult::kConnected) return std::nullopt;
  std::string ask = share::EncodeRecord({share::kInfo});
  std::string line;
  if (send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size())) {
    int64_t deadline = ReadMonotonicMs() + kInfoWaitMs;
    char buffer[512];
    while (line.find('\n') == std::string::npos && line.size() < 4096) {
      int left = static_cast<int>(deadline - ReadMonotonicMs());
      pollfd p{fd, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) break;
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  std::size_t end = line.find('\n');
  if (end == std::string::npos) return std::nullopt;
  return line.substr(0, end);
}

// Pads to a width in characters, not bytes: names come as UTF-8.
std::string Padded(const std::string& text, std::size_t width) {
  std::size_t chars = 0;
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return text + std::string(chars < width ? width - chars : 1, ' ');
}

// The first characters (UTF-8) of a text that fill a width.
std::string CutToWidth(const std::string& text, int width) {
  int chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts && chars++ == width) return text.substr(0, i);
  }
  return text;
}

std::string CheckDirectory(const std::string& directory) {
  return CheckPrivateDirectory(directory, getuid(), false);
}

class AttachedConsole {
 public:
  AttachedConsole(LinuxTerminal& terminal, int socketFd, int node)
      : terminal_(terminal), socket_(socketFd), node_(node) {}

  // The exit code, with the reason for ending told on standard error.
  int Run();

 private:
  bool SendRecord(const share::ShareRecord& record);
  void ReadSize();
  void ShowHint();
  // What of the door's screen this terminal cannot show, or nothing when it fits.
  std::string WhatIsCut() const;
  // False once this terminal is gone or the sysop detached.
  bool TakeKeys();
  // What a turn found: go on, or how the attachment ends (the sysop detached or a signal came,
  // the door ended, this terminal went away).
  enum class Turn { kGoOn, kLeave, kDoorEnded, kTerminalGone };
  Turn RunTurn();
  // Until a held ESC becomes a key, or -1.
  int PollTimeoutMs();
  // A new window size goes to the door, and the hint is drawn again.
  void FollowResize();
  // What the door sent: its frames to this terminal, its messages to the hint.
  Turn TakeFrames();
  void TakeNotes(const std::vector<ConsoleNote>& notes);

  LinuxTerminal& terminal_;
  int socket_;
  int node_;
  KeyDecoder decoder_;
  ByteBoundary boundary_;
  ConsoleNoteReader notes_;
  std::string lastNote_;  // the door's last message, shown with the hint
  bool bellDue_ = false;  // rung with it, between two characters of the door's frames
  int columns_ = 80;
  int rows_ = 25;
  bool hintDue_ = true;
  bool detached_ = false;
};

bool AttachedConsole::SendRecord(const share::ShareRecord& record) {
  return WriteWithin(socket_, share::EncodeRecord(record), kSendBudgetMs) == WriteOutcome::kDone;
}

void AttachedConsole::ReadSize() {
  winsize ws{};
  if (ioctl(terminal_.Fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    columns_ = std::min<int>(ws.ws_col, 255);
    rows_ = std::min<int>(ws.ws_row, 255);
  }
}

std::string AttachedConsole::WhatIsCut() const {
  if (columns_ >= kScreenColumns && rows_ >= kScreenRows - 1) return {};
  std::string cut = "this terminal is " + std::to_string(columns_) + "x" + std::to_string(rows_) +
                    ", smaller than 80x24:";
  if (columns_ < kScreenColumns) {
    cut += " columns " + std::to_string(columns_ + 1) + "-80 are cut;";
  }
  int shown = ConsoleFit::WindowRowsShown(rows_);
  if (shown < kWindowRows) {
    cut += " " + std::to_string(shown) + " of the window's 23 rows show, following the cursor;";
  }
  if (rows_ < kScreenRows - kWindowRows) cut += " the status line's first row is cut;";
  cut.back() = '.';
  return cut;
}

void AttachedConsole::ShowHint() {
  std::string hint = AttachHint(node_);
  std::string cut = WhatIsCut();
  std::string title = hint;
  if (!cut.empty()) title += " \xc2\xb7 " + cut;
  if (!lastNote_.empty()) title += " \xc2\xb7 " + lastNote_;
  // The title always; the row under the door's 25 when the terminal has one, with the door's
  // last message in place of the hint.
  std::string out = "\x1b]0;" + title + "\x07";
  if (bellDue_) out += '\a';
  bellDue_ = false;
  if (rows_ > kScreenRows) {
    // Cut to the terminal's width: a character in its last column would scroll the terminal.
    std::string row = CutToWidth(lastNote_.empty() ? hint : lastNote_, columns_ - 3);
    out +=
        "\x1b"
        "7\x1b[26;1H\x1b[0;30;47m " +
        row +
        " \x1b[0m\x1b[K\x1b"
        "8";
  }
  terminal_.Send(out);
  hintDue_ = false;
}

bool AttachedConsole::TakeKeys() {
  char buffer[256];
  ssize_t n = read(terminal_.Fd(), buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK)) {
    return false;
  }
  int64_t now = ReadMonotonicMs();
  if (n > 0) decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), now);
  decoder_.Advance(now);
  while (decoder_.HasKey()) {
    uint8_t k = decoder_.TakeKey();
    if (k == 0) {
      uint8_t scan = decoder_.TakeKey();
      // Alt+D would start a shell on the door's own terminal, where nobody may be sitting.
      if (scan == scan::kAltD) continue;
      if (!SendRecord({share::kExtendedKey, scan})) return false;
    } else if (k == share::kDetachKey) {
      detached_ = true;
      return false;
    } else if (!SendRecord({share::kKey, k})) {
      return false;
    }
  }
  return true;
}

int AttachedConsole::Run() {
  ReadSize();
  if (!SendRecord({share::kAttach, static_cast<uint8_t>(columns_), static_cast<uint8_t>(rows_)})) {
    Say("node " + std::to_string(node_) + " closed the connection");
    return 1;
  }
  Turn turn = Turn::kGoOn;
  while (turn == Turn::kGoOn) turn = RunTurn();
  terminal_.Restore();
  std::string node = "node " + std::to_string(node_);
  if (turn == Turn::kDoorEnded) {
    WriteStandardOutput("The door on " + node + " has ended.\n");
  } else if (turn == Turn::kLeave) {
    WriteStandardOutput("Detached from " + node + "; the door goes on.\n");
  }
  return 0;
}

AttachedConsole::Turn AttachedConsole::RunTurn() {
  if (TerminateReceived() || HangupReceived()) return Turn::kLeave;
  pollfd fds[3] = {{InputWakeFd(), POLLIN, 0}, {terminal_.Fd(), POLLIN, 0}, {socket_, POLLIN, 0}};
  int r = poll(fds, 3, PollTimeoutMs());
  if (r < 0 && errno != EINTR) return Turn::kLeave;
  if (fds[0].revents & POLLIN) DrainInputWake();
  FollowResize();
  if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
    if (Turn turn = TakeFrames(); turn != Turn::kGoOn) return turn;
  }
  if (hintDue_ && boundary_.Ground()) ShowHint();
  if (!TakeKeys()) return detached_ ? Turn::kLeave : Turn::kTerminalGone;
  return Turn::kGoOn;
}

int AttachedConsole::PollTimeoutMs() {
  auto deadline = decoder_.PendingDeadline();
  if (!deadline) return -1;
  return static_cast<int>(std::max<int64_t>(0, *deadline - ReadMonotonicMs()));
}

void AttachedConsole::FollowResize() {
  if (!gResized) return;
  gResized = 0;
  ReadSize();
  SendRecord({share::kWindowSize, static_cast<uint8_t>(columns_), static_cast<uint8_t>(rows_)});
  hintDue_ = true;
}

AttachedConsole::Turn AttachedConsole::TakeFrames() {
  char buffer[16384];
  ssize_t n = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return Turn::kDoorEnded;
  if (n < 0) return Turn::kGoOn;
  std::string frame;
  std::vector<ConsoleNote> notes;
  notes_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), &frame, &notes);
  TakeNotes(notes);
  // A full redraw clears the whole terminal, the hint line too; CAN starts every one.
  if (frame.find('\x18') != std::string::npos) hintDue_ = true;
  boundary_.Feed(frame);
  if (WriteWithin(terminal_.Fd(), frame, kTerminalBudgetMs) == WriteOutcome::kFailed) {
    return Turn::kTerminalGone;
  }
  return Turn::kGoOn;
}

void AttachedConsole::TakeNotes(const std::vector<ConsoleNote>& notes) {
  // The node's state is on the door's own status line already.
  for (const ConsoleNote& note : notes) {
    if (note.kind != NoteKind::kMessage) continue;
    lastNote_ = note.text;
    hintDue_ = true;
    bellDue_ = true;
  }
}

}  // namespace

std::string AttachHint(int node) {
  return "ParleyBox node " + std::to_string(node) + " \xc2\xb7 Ctrl-] detaches";
}

int ListAttachableNodes(const std::string& directory) {
  if (std::string why = CheckDirectory(directory); !why.empty()) {
    if (access(directory.c_str(), F_OK) != 0) {
      WriteStandardOutput("No door is running.\n");
      return 0;
    }
    Say(why);
    return 1;
  }
  std::map<int, std::string> nodes;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      int node = share::NodeOfSocketName(entry->d_name);
      if (node >= 0) nodes[node] = NodeSocketPath(directory, node);
    }
    closedir(dir);
  }
  std::string out;
  for (const auto& [node, path] : nodes) {
    // A socket nobody answers on was left by a door that crashed; the next door replaces it.
    std::optional<std::string> line = AskNode(path);
    if (!line) continue;
    share::NodeDescription d = share::ParseNodeDescription(*line);
    out += Padded(std::to_string(node), 6) + Padded(d.caller, 32) +
           Padded(d.minutes < 0 ? "-" : std::to_string(d.minutes) + " min", 10) +
           (d.activity == share::NodeActivity::kPaging     ? "PAGING"
            : d.activity == share::NodeActivity::kChatting ? "CHATTING"
                                                           : "-") +
           "\n";
  }
  if (out.empty()) {
    WriteStandardOutput("No door is running.\n");
  } else {
    WriteStandardOutput(Padded("Node", 6) + Padded("Caller", 32) + Padded("Time on", 10) +
                        "Doing\n" + out);
  }
  return 0;
}

int AttachToNode(const std::string& directory, int node) {
  std::string name = "node " + std::to_string(node);
  if (std::string why = CheckDirectory(directory); !why.empty()) {
    Say(access(directory.c_str(), F_OK) != 0 ? "no door is running on " + name : why);
    return 1;
  }
  int fd = -1;
  switch (ConnectToNode(NodeSocketPath(directory, node), &fd)) {
    case ConnectResult::kConnected:
      break;
    case ConnectResult::kNotRunning:
      Say("no door is running on " + name);
      return 1;
    case ConnectResult::kOtherUser:
      Say(name + " is served by another user; not attaching");
      return 1;
    case ConnectResult::kFailed:
      Say("cannot connect to " + name + ": " + strerror(errno));
      return 1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  InstallSignalHandlers();
  std::unique_ptr<LinuxTerminal> terminal = LinuxTerminal::Open("/dev/tty");
  if (!terminal) {
    close(fd);
    Say("--attach needs a terminal to show the door's screen on");
    return 1;
  }
  struct sigaction sa = {};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);
  AttachedConsole console(*terminal, fd, node);
  int code = console.Run();
  close(fd);
  return code;
}

}  // namespace platform
