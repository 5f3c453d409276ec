// The door's wait loop on Linux: one epoll instance kept for the run, each source served with a
// budget.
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
//
// A descriptor stays in the kernel's set from turn to turn and is changed there only when what a
// turn asks of it changes, so the common turn (a key, a frame) is one epoll_wait. The kernel
// forgets a descriptor silently once its file is closed: an owner unwatches a descriptor before
// closing it, never after.
#pragma once

#include <poll.h>
#include <sys/epoll.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "platform/host/linux_clock.hpp"
#include "platform/screen/display.hpp"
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
      : clock_(clock), systemClock_(dynamic_cast<LinuxClock*>(&clock) != nullptr) {
    console_ = console;
    SetDisplay(display);
  }
  ~LinuxEventLoop() override;
  LinuxEventLoop(const LinuxEventLoop&) = delete;
  LinuxEventLoop& operator=(const LinuxEventLoop&) = delete;

  // The keyboard whose terminal the loop watches and whose pending ESC bounds a turn; may be
  // null.
  void SetKeyboard(LinuxKeyboard* keyboard) { keyboard_ = keyboard; }
  // The display shown at every turn, when another (one that also feeds attached consoles) takes
  // the place of the one given at construction.
  void SetDisplay(Display* display) {
    display_ = display;
    // A headless display shows nothing: a turn does not call it.
    shows_ = display != nullptr && console_ != nullptr && display->Shows();
  }
  // What starts a child for RunChild; without one, RunChild starts nothing.
  void SetSystem(LinuxSystem* system) { system_ = system; }
  // Further descriptors whose input ends a turn (a socket, ...). Their owner unwatches them
  // before closing them, and once they have hung up, or every turn would end at once.
  void WatchFd(int fd);
  void UnwatchFd(int fd);
  // True when the last turn's wait found nothing on the watched descriptors and no turn has
  // begun since: their owner need not look at them again before the next one.
  bool WatchedQuiet() const { return watchedQuiet_; }

  int64_t MonotonicMs() override { return NowMs(); }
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

 protected:
  // The line's descriptors leave the kernel's set at once: its owner closes them next.
  void LineWaiterChanged() override;

 private:
  enum class Sources { kAll, kLine, kLineQueueingKeys };
  // The sources that have one descriptor each; the watched descriptors are a list of their own.
  enum Slot : uint8_t { kWake, kKeys, kLineIn, kLineOut, kChild, kTimer, kWatched };
  // One descriptor as the kernel's set holds it. What the kernel will not hold is answered as
  // poll(2) would: a file that cannot be polled (a regular file) is always ready, a descriptor
  // that is not open is POLLNVAL.
  struct Registration {
    int fd = -1;
    uint32_t events = 0;
    uint64_t tag = 0;  // the event's data: the slot and a number new to each registration
    bool inKernel = false;
    short standIn = 0;  // the readiness given in the kernel's place
  };
  // What a turn's wait found on each source, as poll(2)'s revents.
  struct Ready {
    short wake = 0;
    short keys = 0;
    short line = 0;
    short child = 0;
    bool watched = false;  // any watched descriptor
    bool stale = false;    // an event of a descriptor closed without being unwatched
  };
  // What a turn asks of its sources.
  struct Asked;
  // What the kernel's set was last made to hold, for the common turn to see that it asks the
  // same and change nothing.
  struct Held {
    int keyFd = -2;  // -2: nothing known, the next turn looks at every source
    int inFd = -1;
    uint32_t inEvents = 0;
    int outFd = -1;
    int childFd = -1;
    bool keys = false;
    // All of it at once, with one branch: the common turn finds it unchanged.
    bool Same(const Held& o) const {
      return ((keyFd ^ o.keyFd) | (inFd ^ o.inFd) | static_cast<int>(inEvents ^ o.inEvents) |
              (outFd ^ o.outFd) | (childFd ^ o.childFd) | (keys != o.keys)) == 0;
    }
  };

  // The system's clock read in place, without a call through the Clock.
  int64_t NowMs() { return systemClock_ ? ReadMonotonicMs() : clock_.MonotonicMs(); }
  void ShowScreen();
  // A turn begins: nothing is known of the descriptors until its wait.
  void ForgetQuiet();
  // One turn: the wait, then the timers that are due.
  void Turn(std::optional<int64_t> deadlineMs, Sources sources, int childFd = -1);
  void Poll(std::optional<int64_t> deadlineMs, Sources sources, int childFd);
  // The steps of a turn, in the order they run. False when a queued key already ends the wait.
  bool WatchKeyboard(bool localInput, Asked& asked, std::optional<int64_t>& until);
  void WatchLine(Asked& asked, std::optional<int64_t>& until);
  int TimeoutMs(std::optional<int64_t> until);
  // The wait's timeout, or -1 where the deadline timer holds the deadline.
  int DeadlineTimeout(std::optional<int64_t> until);
  bool ArmTimer(int64_t atMs);
  // The kernel's set made to hold what this turn asks, changed only where it differs.
  void Register(const Asked& asked, int childFd);
  void Reregister(const Held& now);
  int Wait(int timeout, bool keys, Ready& ready);
  // What the wait's n events (and the sources answered in the kernel's place) found.
  int Sort(int n, bool standIn, bool keys, Ready& ready);
  // Whether the keyboard and the watched descriptors had nothing, for their owners to skip.
  void NoteQuiet(const Asked& asked, const Ready& ready);
  // Each source that the wait found ready is served, always in the same order.
  void ServeReady(const Asked& asked, const Ready& ready);
  // Ends a child that the run must not wait for: SIGHUP to its group, SIGKILL after the grace.
  void EndChild(pid_t pid, int pidFd, bool ownGroup);

  // The kernel's set, made at the first turn; without one (the kernel refused it) each turn
  // polls the same descriptors.
  bool OpenSet();
  void SizeEvents();
  void Want(Registration& r, Slot slot, int fd, uint32_t events);
  void Enter(Registration& r, Slot slot);
  // False when the kernel's set had already lost the descriptor (closed without leaving).
  bool Leave(Registration& r);
  // The watched descriptors into the kernel's set for a turn that reads the keys, out of it for
  // one that does not.
  void SyncWatched(bool on);
  // A stale registration cannot be taken out by its number: the set is made anew.
  void RebuildSet();
  int WaitPolled(int timeout, bool keys, Ready& ready);

  // What every turn looks at first, together (a turn runs on cold caches); the rest after it.
  Clock& clock_;
  Display* display_ = nullptr;
  Console* console_ = nullptr;
  LinuxKeyboard* keyboard_ = nullptr;
  const bool systemClock_;  // the clock is the system's: read without a virtual call
  bool shows_ = false;      // the display shows something (not headless)
  bool watchedQuiet_ = false;
  bool childReady_ = false;      // the last turn's wait found the child ended
  bool polling_ = false;         // no epoll instance: poll(2) a turn
  bool watchedOn_ = false;       // the watched descriptors are in the kernel's set
  bool watchedSynced_ = true;    // and none has been added since
  bool watchedStandIn_ = false;  // one of them is answered in the kernel's place
  bool standIn_ = false;         // a source with one descriptor is answered in its place
  int epollFd_ = -1;
  Held held_;
  // A deadline that turn after turn asks again (the watchdog's, minutes away) is a timerfd's,
  // armed once; one that changes every turn (a frame's) is the wait's own timeout.
  std::optional<int64_t> armedMs_;  // the timer's deadline, until it has been seen to pass
  std::optional<int64_t> lastUntil_;
  std::vector<epoll_event> events_;  // sized for every registration, so a turn allocates nothing
  Registration wake_, keys_, lineIn_, lineOut_, child_, timer_;

  LinuxSystem* system_ = nullptr;
  uint64_t lastTag_ = 0;
  int timerFd_ = -1;
  std::vector<Registration> watched_;
  std::vector<pollfd> fds_;  // for the turns without an epoll instance
};

}  // namespace platform
