// The local console offered to the sysop's other terminals: a Unix socket per node in the private
// runtime directory, its attached consoles, their frames and their keys.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/event_loop.hpp"
#include "platform/keys/keyboard.hpp"
#include "platform/screen/display.hpp"
#include "platform/screen/screen_painter.hpp"
#include "platform/share/console_share_protocol.hpp"

namespace platform {

class Console;

class ConsoleShare {
 public:
  // Listens on the node's socket in the directory (made private first, created when missing). A
  // socket left by a door that crashed is replaced; one that a running door answers on is not.
  // Nothing, with the reason in *error, when the console cannot be offered.
  // The wait loop, when given, watches the socket and the connections, so a turn wakes for them;
  // a door's share (one with a loop) listens at its display's first flush instead, after the
  // caller's first screen has gone out, so the directory and the socket cost the start nothing,
  // and a failure there is reported as a diagnostic.
  static std::unique_ptr<ConsoleShare> Open(const std::string& directory, int node,
                                            LinuxEventLoop* loop, std::string* error);
  // Closes every connection and removes the socket, if it is still the one this door made.
  ~ConsoleShare();
  ConsoleShare(const ConsoleShare&) = delete;
  ConsoleShare& operator=(const ConsoleShare&) = delete;

  const std::string& Path() const { return path_; }
  int ConsoleCount() const;

  // What the node is doing, for the line that answers an 'I' request and for the attached
  // consoles, which hear of it as they attach and again whenever it changes (with the next
  // frame); a node that has not said what it is doing answers with blanks and tells nothing.
  void SetDescription(std::function<share::NodeDescription()> describe) {
    describe_ = std::move(describe);
  }
  // Every attached console rings with its next frame.
  void Ring();
  // A message for the sysops at the attached consoles, sent with the next frame.
  void Note(std::string_view text);

  // Takes new connections, reads what the consoles sent, and lets go of those that hung up or
  // broke the protocol, looking first (one poll) where there is anything. Never blocks; true
  // when it queued new keys. Asked at every key wait and every turn: when the wait that just
  // ended found nothing here, it answers without a call.
  bool Service() {
    if (listenFd_ < 0 || Quiet()) return false;
    return Look();
  }
  // Listens now when that was left for later (a door's share); does nothing after the first call.
  void ListenOnce() {
    if (pendingDirectory_) ListenNow();
  }
  // Nothing to do this turn: listening already, no connection, and the wait loop's last poll
  // found nothing on the socket.
  bool Quiet() const {
    return !pendingDirectory_ && clients_.empty() && loop_ != nullptr && loop_->WatchedQuiet();
  }
  // Paints the console for every attached console and sends what it takes without waiting.
  void SendFrames(const Console& console, int bells);
  void InvalidateFrames();

  bool HasKey() const { return !keys_.empty(); }
  uint8_t TakeKey();
  bool HoldsExtendedKey(uint8_t scanCode) const {
    return platform::HoldsExtendedKey(keys_, scanCode);
  }

 private:
  struct Client;

  ConsoleShare(const std::string& directory, int node, LinuxEventLoop* loop);
  bool Listen(const std::string& directory, std::string* error);
  // Service once there may be something to look at.
  bool Look();
  void ListenNow();
  void Accept();
  // False when the client is to be dropped.
  bool Read(Client& client);
  bool Parse(Client& client);
  bool SendPending(Client& client, int64_t nowMs);
  // The state note the console is to get with its next frame: on attaching, and whenever what the
  // node is doing changes. described holds the node's description once asked for.
  std::string StateNote(Client& client, std::optional<share::NodeDescription>& described);
  void Watch(int fd, bool watch);
  void Drop(std::size_t index);
  void Report(const std::string& text) const;

  std::optional<std::string> pendingDirectory_;  // until it listens
  int listenFd_ = -1;
  std::string path_;
  int node_;
  LinuxEventLoop* loop_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  uid_t uid_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::deque<uint8_t> keys_;
  std::vector<pollfd> looks_;
  std::function<share::NodeDescription()> describe_;
};

}  // namespace platform
