// Starts the built parleybox as a BBS would: a pty as the sysop's terminal, a pty pair as the
// caller's line, a configuration and a drop file in a scratch directory. The rig plays both the
// sysop and the caller and reads both screens through a terminal emulator.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/terminal_screen.hpp"

namespace e2e {

enum class CallerLine {
  kNone,     // a local logon: nobody on the line
  kCom1,     // a pty pair; the door opens its side through --com1=
  kStdio,    // the caller on the door's standard input and output
  kSocket,   // a socketpair; the door inherits its end as descriptor kDoorSocketFd
  kConnect,  // the rig listens (ListenPort or ListenPath) and the door connects to it
};

// Where the door's standard error goes: a file the rig reads (stderrText), or the terminal a BBS
// started the door on, the caller's on a kStdio line or the sysop's.
enum class StandardError { kFile, kCallerLine, kSysopTerminal };

// Where the door finds its end of a kSocket line.
inline constexpr int kDoorSocketFd = 3;

struct DoorOptions {
  bool sysopTerminal = true;
  CallerLine line = CallerLine::kCom1;
  std::vector<std::string> args;  // after the binary's name
  // Set in the door's environment (XDG_RUNTIME_DIR for its console socket, ...). Unless set
  // here, XDG_RUNTIME_DIR is the scratch directory, so doors of tests run at once never meet.
  std::vector<std::pair<std::string, std::string>> env = {};
  // The COM port (1-4) whose --comN= names a kCom1 line, for drop files that name another port.
  int comPort = 1;
  // A kStdio line stays open in the rig as well, as a BBS that hands the door its own terminal
  // keeps it: the door shares the open file and must leave it as it found it (ParentLineFd).
  bool parentKeepsLine = false;
  StandardError standardError = StandardError::kFile;
  // The door runs as a shell's foreground job on the sysop's terminal: a session leader of its
  // own holds the terminal and waits, and the door is in a process group of its own, so that a
  // stop signal stops it (a lone session leader's group is orphaned, and those are not stopped).
  bool jobControl = false;
  // A kStdio line behind the pump of WWIV 5's STDIO doors, between the door's pty and the
  // caller's telnet connection: the door's output goes to the caller as it is (0xFF not doubled),
  // and of what the caller sends, every IAC is dropped with the two bytes after it.
  bool wwivStdioPump = false;
};

class DoorRig {
 public:
  DoorRig();
  ~DoorRig();
  DoorRig(const DoorRig&) = delete;
  DoorRig& operator=(const DoorRig&) = delete;

  // The scratch directory, the door's working directory.
  const std::string& Dir() const { return dir_; }
  void WriteFile(const std::string& name, std::string_view content) const;
  std::string ReadFile(const std::string& name) const;
  // The configuration for a BBS type with the drop file in Dir().
  void WriteConfig(const std::string& bbsType, int32_t lockedRate = 0) const;
  // A DOOR.SYS for a caller on COM1 at the rate.
  void WriteDoorSys(const std::string& name, int securityLevel, bool ansi,
                    int32_t rate = 2400) const;
  // A DOOR32.SYS: comm type (0 local, 1 serial, 2 socket), handle, emulation (0 ASCII, 1 ANSI).
  void WriteDoor32Sys(int commType, int handle, const std::string& name, int securityLevel,
                      int emulation, int32_t rate = 38400) const;
  // Opens the loopback listener of a kConnect line, before Start, and gives its port.
  int ListenPort();
  // Or a Unix domain socket listener in Dir(), and gives its path.
  std::string ListenPath();

  void Start(const DoorOptions& options);

  void SysopTypes(std::string_view bytes);
  void CallerTypes(std::string_view bytes);
  // A caller who sends without pause: a thread of the rig's keeps the line full of the bytes
  // (repeated) until StopFlood, the line going, or the rig's end.
  void StartFlood(std::string bytes);
  void StopFlood();
  // Keys as an xterm sends them.
  void SysopPressesF(int n);
  void SysopPressesHome();
  void SysopPressesAltD();
  void HangUp();
  // A signal to the door, as a BBS package sends SIGHUP when its caller hangs up.
  void SendSignal(int signal);
  // The sysop closes the window: the terminal hangs up, as when an SSH session drops.
  void CloseSysopTerminal();
  // For a jobControl door: a signal to its process group, and whether it is stopped now.
  void SignalJob(int signal);
  bool JobStopped() const;

  // Reads both sides until the condition holds or the seconds run out.
  bool WaitUntil(const std::function<bool()>& condition, double seconds = 10);
  bool WaitForSysop(std::string_view cp437Text, double seconds = 10);
  bool WaitForCaller(std::string_view cp437Text, double seconds = 10);
  // The title's pause prompt on the caller's screen. For an ANSI caller its word always shows
  // one moving lower-case letter: the capitals alone flash by between two frames.
  bool WaitForPausePrompt(double seconds = 10);
  // The exit code once the door has ended, or -1 when it did not end in time.
  int WaitForExit(double seconds = 10);
  bool Running();
  // The door's process, for what /proc says of it.
  pid_t Pid() const { return pid_; }

  // Both screens as text, for failure messages.
  std::string Describe() const;
  // Rows 1-23 of both screens differ in a cell's character or colour: the first difference.
  std::string FirstDifference(int fromRow = 1, int toRow = 23) const;

  TerminalScreen sysop{25, 80, Charset::kUtf8};
  TerminalScreen caller{25, 80, Charset::kCp437};
  // The same bytes on a terminal that speaks UTF-8, for callers started with --utf8.
  TerminalScreen utf8Caller{25, 80, Charset::kUtf8};
  // False: the caller stops reading, and what the door sends fills the line's buffers.
  bool callerReads = true;
  // The caller's screens show what a telnet client shows of the bytes: IAC IAC as one 0xFF, and
  // no other command. CallerTypes sends the bytes as given, as the client would put them.
  bool callerSpeaksTelnet = false;
  std::string callerBytes;  // every byte the caller received, as it came over the line
  std::string sysopBytes;   // every byte the sysop's terminal received
  std::string stderrText() const;
  bool sysopTerminalRestored() const;
  // The sysop's terminal is in raw mode: no echo, no line editing, no signal keys.
  bool sysopTerminalRaw() const;
  // The rig's copy of a kept kStdio line (parentKeepsLine), or -1.
  int ParentLineFd() const { return parentLineFd_; }
  // That line's modes as they were before the door started.
  const termios& ParentLineModesAtStart() const { return parentLineModes_; }
  // The ended door's peak memory (ru_maxrss of wait4, KiB), or -1 while it runs.
  long PeakMemoryKib() const { return peakMemoryKib_; }

 private:
  void Pump(int timeoutMs);
  // What the caller's screens get of the bytes that came over the line.
  std::string CallerShows(std::string_view bytes);

  enum class TelnetState { kData, kIac, kOption, kSub, kSubIac };
  TelnetState telnet_ = TelnetState::kData;
  bool wwivStdioPump_ = false;
  int pumpDrops_ = 0;  // bytes the host's pump still drops after an IAC from the caller

  std::string dir_;
  std::thread flood_;
  std::atomic<bool> flooding_{false};
  pid_t pid_ = -1;
  int exitCode_ = -1;
  int consoleMaster_ = -1;
  int consoleSlave_ = -1;
  int lineMaster_ = -1;
  int lineSlave_ = -1;
  int listenFd_ = -1;
  int parentLineFd_ = -1;
  termios parentLineModes_{};
  long peakMemoryKib_ = -1;
};

}  // namespace e2e
