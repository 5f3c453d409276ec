// The door's wait loop on Linux: one poll(2) over every source, each served with a budget.
//
// Who registers what:
//   the wake-up pipe (signals, keys queued elsewhere)   always, by the loop itself
//   the caller's line (read and write readiness)        the serial driver, as its LineWaiter
//   the sysop's keyboard                                LinuxPlatform, with SetKeyboard
//   the console share's listener and attached consoles  ConsoleShare, with WatchFd
//   a child the door waits for (the shell)              RunChild, by its pidfd
//   timers (an animation's frame, ...)                  anyone, with AddTimer
//   deadlines (of a wait, a pending ESC, a line's budget running out)
//                                                       the wait's caller and the sources above
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <vector>

#include "platform/services/event_loop.hpp"
#include "platform/system/clock.hpp"

namespace platform {

class Console;
class Display;
class LinuxKeyboard;
class LinuxSystem;

class LinuxEventLoop final : public EventLoop {
 public:
  // The display shows the console at the start of every turn (so a tune's bar moves while it
  // plays), and the caller's gathered output goes out there too; either may be null.
  LinuxEventLoop(Clock& clock, Display* display, Console* console)
      : clock_(clock), display_(display), console_(console) {}

  // The keyboard whose terminal the loop watches and whose pending ESC bounds a turn; may be
  // null.
  void SetKeyboard(LinuxKeyboard* keyboard) { keyboard_ = keyboard; }
  // The display shown at every turn, when another (one that also feeds attached consoles) takes
  // the place of the one given at construction.
  void SetDisplay(Display* display) { display_ = display; }
  // What starts a child for RunChild; without one, RunChild starts nothing.
  void SetSystem(LinuxSystem* system) { system_ = system; }
  // Further descriptors whose input ends a turn (a socket, ...). Their owner unwatches them once
  // they have hung up, or every turn would end at once.
  void WatchFd(int fd);
  void UnwatchFd(int fd);
  // True when the last turn's poll found nothing on the watched descriptors and no turn has
  // begun since: their owner need not look at them again before the next one.
  bool WatchedQuiet() const { return watchedQuiet_; }

  int64_t MonotonicMs() override { return clock_.MonotonicMs(); }
  // Restarts after signals: a delay always lasts until its deadline.
  void SleepUntil(int64_t deadlineMs) override;
  // Until a local key, a wake-up (NotifyInput, a signal), input on a watched descriptor or the
  // caller's line (or room there while output waits), the deadline, the line's own deadline, or
  // the moment a pending ESC becomes a key, whichever is first. Bytes that the line holds for
  // the door already make it a turn that does not block.
  void WaitForInput(std::optional<int64_t> deadlineMs) override;
  // The caller's line and the wake-ups (signals) alone: neither the terminal nor the watched
  // descriptors, whose input waits for later.
  void WaitForLine(int64_t deadlineMs) override;
  // The line and the wake-ups, and the terminal while the keyboard's queue has room and the
  // attached consoles, whose keys are queued and do not end the next turn.
  void WaitForLineQueueingKeys(int64_t deadlineMs) override;
  bool RunChild(const std::string& path, const std::function<void()>& eachTurn) override;

 private:
  enum class Sources { kAll, kLine, kLineQueueingKeys };
  void ShowScreen();
  // A turn begins: nothing is known of the descriptors until its poll.
  void ForgetQuiet();
  // One turn: the poll, then the timers that are due.
  void Turn(std::optional<int64_t> deadlineMs, Sources sources, int childFd = -1);
  void Poll(std::optional<int64_t> deadlineMs, Sources sources, int childFd);
  // The steps of a poll, in the order they run.
  struct PollSet;
  // False when a queued key already ends the wait.
  bool WatchKeyboard(bool localInput, PollSet& set, std::optional<int64_t>& until);
  void WatchLine(PollSet& set, std::optional<int64_t>& until);
  int TimeoutMs(std::optional<int64_t> until);
  void FillPollSet(PollSet& set, int childFd);
  // Whether the keyboard and the watched descriptors had nothing, for their owners to skip.
  void NoteQuiet(const PollSet& set);
  // Each source that the poll found ready is served, in the order of fds_.
  void ServeReady(const PollSet& set, int childFd);
  // Ends a child that the run must not wait for: SIGHUP to its group, SIGKILL after the grace.
  void EndChild(pid_t pid, int pidFd, bool ownGroup);

  Clock& clock_;
  Display* display_;
  Console* console_;
  LinuxKeyboard* keyboard_ = nullptr;
  LinuxSystem* system_ = nullptr;
  std::vector<int> watched_;
  std::vector<pollfd> fds_;  // kept, so a turn allocates nothing
  bool watchedQuiet_ = false;
  bool childReady_ = false;  // the last turn's poll found the child ended
};

}  // namespace platform
