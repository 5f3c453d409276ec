// Diagnostics routed by what standard error is: a device compared with the caller's line and the
// sysop's terminal, else the system log.
#include "platform/system/diagnostics.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/system/error_report.hpp"

namespace platform {

namespace {

struct DeviceId {
  dev_t dev = 0;
  ino_t ino = 0;
  dev_t rdev = 0;
  bool character = false;
};

// One terminal reached by two names (/dev/pts/3 and a descriptor of it) is one character device.
bool SameDevice(const DeviceId& a, const DeviceId& b) {
  if (a.character || b.character) return a.character && b.character && a.rdev == b.rdev;
  return a.dev == b.dev && a.ino == b.ino;
}

DeviceId IdOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_rdev, S_ISCHR(st.st_mode)};
}

constexpr const char* kSystemLogSocket = "/dev/log";  // glibc's _PATH_LOG

struct Sink {
  DiagnosticSink take;
  SinkKeeps keeps;
};

struct State {
  std::vector<DeviceId> callerLine;
  bool screenOnTerminal = false;
  std::map<int, Sink> sinks;
  int nextSink = 1;
  bool callStarted = false;
  std::string systemLogSocket = kSystemLogSocket;
  std::vector<std::string> held;  // for the terminal once the door's screen is off it
  bool logOpen = false;
  bool inSinks = false;
};

State& Diagnostics() {
  static State state;
  return state;
}

bool StandardErrorIsCallerLine(const State& s) {
  struct stat st {};
  if (s.callerLine.empty() || fstat(STDERR_FILENO, &st) != 0) return false;
  DeviceId err = IdOf(st);
  for (const DeviceId& line : s.callerLine) {
    if (SameDevice(err, line)) return true;
  }
  return false;
}

// The controlling terminal is the sysop's, where the door's screen is drawn.
bool StandardErrorIsControllingTerminal() {
  return isatty(STDERR_FILENO) == 1 && tcgetsid(STDERR_FILENO) == getsid(0);
}

// syslog(3) says nothing of a message it could not deliver, and containers often have no
// /dev/log: whether its socket takes a connection tells.
bool SystemLogReachable(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (connected) return true;
  }
  return false;
}

bool AnySinkKeeps(const State& s) {
  for (const auto& [id, sink] : s.sinks) {
    if (sink.keeps == SinkKeeps::kEveryMessage) return true;
  }
  return false;
}

// False when the system log is not there to take the message.
bool ToSystemLog(State& s, std::string_view message) {
  if (!SystemLogReachable(s.systemLogSocket)) return false;
  if (!s.logOpen) {
    openlog("parleybox", LOG_PID, LOG_USER);
    s.logOpen = true;
  }
  syslog(LOG_WARNING, "%.*s", static_cast<int>(message.size()), message.data());
  return true;
}

}  // namespace

void Diagnostic(std::string_view message, LocalCopy local) {
  State& s = Diagnostics();
  // A message may quote what a command line, a file or a caller gave: it stays one harmless line
  // wherever it is read. The sinks have it as it is and escape it their own way.
  const std::string shown = EscapeControlBytes(message);
  std::string line = "parleybox: " + shown + "\n";
  if (StandardErrorIsCallerLine(s)) {
    // With no system log, a message of start-up that no log file keeps is written to the
    // caller's line after all: the call has not begun, so it spoils no screen, and it is the
    // one place left where anyone learns why the door stopped.
    if (!ToSystemLog(s, shown) && !AnySinkKeeps(s) && !s.callStarted) {
      ReportOnStandardError(line);
    }
  } else if (s.screenOnTerminal && StandardErrorIsControllingTerminal()) {
    // Now it would land in the middle of the door's screen.
    ToSystemLog(s, shown);
    if (local == LocalCopy::kNone) s.held.push_back(line);
  } else {
    ReportOnStandardError(line);
  }
  // What a sink reports while it takes a message goes to standard error or the log alone, so
  // no message goes round the sinks for ever.
  if (s.inSinks) return;
  s.inSinks = true;
  std::map<int, Sink> sinks = s.sinks;
  for (auto& [id, sink] : sinks) sink.take(message);
  s.inSinks = false;
}

int AddDiagnosticSink(DiagnosticSink sink, SinkKeeps keeps) {
  State& s = Diagnostics();
  int id = s.nextSink++;
  s.sinks[id] = {std::move(sink), keeps};
  return id;
}

void RemoveDiagnosticSink(int id) {
  Diagnostics().sinks.erase(id);
}

void MarkCallStarted() {
  Diagnostics().callStarted = true;
}

void SetSystemLogSocket(const std::string& path) {
  Diagnostics().systemLogSocket = path.empty() ? kSystemLogSocket : path;
}

void MarkCallerLine(int fd) {
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0) Diagnostics().callerLine.push_back(IdOf(st));
}

void MarkCallerLine(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) Diagnostics().callerLine.push_back(IdOf(st));
}

void MarkStandardIoAsCallerLine() {
  MarkCallerLine(STDIN_FILENO);
  MarkCallerLine(STDOUT_FILENO);
}

void SetScreenOnTerminal(bool shown) {
  State& s = Diagnostics();
  s.screenOnTerminal = shown;
  if (shown) return;
  std::vector<std::string> held;
  held.swap(s.held);
  for (const std::string& line : held) ReportOnStandardError(line);
}

void ResetDiagnostics() {
  State& s = Diagnostics();
  s.callerLine.clear();
  s.screenOnTerminal = false;
  s.held.clear();
  s.sinks.clear();
  s.callStarted = false;
  s.systemLogSocket = kSystemLogSocket;
}

}  // namespace platform
