// The console share: the node's listening socket, the attached consoles with a painter each, and
// the wrappers that put them beside the door's own display and keyboard.
#include "platform/share/console_share.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/event_loop.hpp"
#include "platform/screen/console_fit.hpp"
#include "platform/share/console_note.hpp"
#include "platform/share/console_share_protocol.hpp"
#include "platform/share/peer_credentials.hpp"
#include "platform/share/runtime_directory.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/diagnostics.hpp"

namespace platform {

namespace {

// Consoles and requests at once; more are refused.
constexpr std::size_t kMaxConnections = 8;
// Keys held for the door; past this a console's further keys stay in the kernel.
constexpr std::size_t kMaxQueuedKeys = 256;
constexpr std::size_t kReadChunk = 512;
// A console that has taken none of its frame for this long is dropped.
constexpr int64_t kStallDropMs = 10'000;
constexpr int kMaxBellsPerFrame = 3;
constexpr int kPageBells = 2;

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when a door answers on the socket: then the node is taken, and its socket is not stale.
bool SomeoneListens(const sockaddr_un& address) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  int r = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  bool live = r == 0 || errno == EAGAIN || errno == EINPROGRESS;
  close(fd);
  return live;
}

}  // namespace

struct ConsoleShare::Client {
  int fd = -1;
  bool console = false;
  bool watched = false;
  bool answered = false;  // an 'I' request has had its line
  bool ring = false;
  std::string in;
  std::string out;
  ScreenPainter painter;
  ConsoleFit fit;
  std::string notes;  // waiting for the next frame
  // What the console was last told the node is doing, so that it hears of each change once.
  std::optional<share::NodeDescription> stated;
  int columns = 0;
  int rows = 0;
  int64_t stalledSinceMs = -1;
};

// Makes the directory private and listens on the node's socket there: the socket, and its
// identity for the removal at the end; or false with the reason in *error.
bool ConsoleShare::Listen(const std::string& directory, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (std::string why = CheckPrivateDirectory(directory, getuid(), true); !why.empty()) {
    return fail(why);
  }
  const std::string& path = path_;
  sockaddr_un address{};
  if (!FillAddress(path, address)) return fail(path + ": the name is too long for a socket");
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(std::string("socket: ") + strerror(errno));
  auto bindSocket = [&] {
    // The socket is born with mode 0600; the directory keeps everyone else out anyway.
    mode_t saved = umask(0177);
    int r = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int bindError = errno;
    umask(saved);
    errno = bindError;
    return r == 0;
  };
  if (!bindSocket()) {
    struct stat st {};
    if (errno != EADDRINUSE || lstat(path.c_str(), &st) != 0) {
      std::string why = path + ": " + strerror(errno);
      close(fd);
      return fail(why);
    }
    if (!S_ISSOCK(st.st_mode)) {
      close(fd);
      return fail(path + " is there and is not a socket; leaving it alone");
    }
    if (SomeoneListens(address)) {
      close(fd);
      return fail(path + ": another running door offers node " + std::to_string(node_));
    }
    // Left by a door that ended without removing it: nobody answers there any more.
    if (unlink(path.c_str()) != 0 || !bindSocket()) {
      std::string why = path + ": " + strerror(errno);
      close(fd);
      return fail(why);
    }
  }
  struct stat st {};
  if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &st) != 0 || listen(fd, 4) != 0) {
    std::string why = path + ": " + strerror(errno);
    unlink(path.c_str());
    close(fd);
    return fail(why);
  }
  listenFd_ = fd;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  Watch(listenFd_, true);
  return true;
}

std::unique_ptr<ConsoleShare> ConsoleShare::Open(const std::string& directory, int node,
                                                 LinuxEventLoop* loop, std::string* error) {
  std::unique_ptr<ConsoleShare> share(new ConsoleShare(directory, node, loop));
  if (loop != nullptr) return share;
  share->pendingDirectory_.reset();
  if (!share->Listen(directory, error)) return nullptr;
  return share;
}

void ConsoleShare::ListenNow() {
  std::string directory = std::move(*pendingDirectory_);
  pendingDirectory_.reset();
  std::string error;
  if (!Listen(directory, &error)) {
    Diagnostic("the local console is not offered for attaching: " + error);
  }
}

ConsoleShare::ConsoleShare(const std::string& directory, int node, LinuxEventLoop* loop)
    : pendingDirectory_(directory),
      path_(NodeSocketPath(directory, node)),
      node_(node),
      loop_(loop),
      uid_(getuid()) {}

ConsoleShare::~ConsoleShare() {
  while (!clients_.empty()) Drop(clients_.size() - 1);
  if (listenFd_ < 0) return;
  Watch(listenFd_, false);
  close(listenFd_);
  // A later door may have taken the node over after deciding this one was gone.
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) {
    unlink(path_.c_str());
  }
}

int ConsoleShare::ConsoleCount() const {
  return static_cast<int>(
      std::count_if(clients_.begin(), clients_.end(), [](const auto& c) { return c->console; }));
}

void ConsoleShare::Ring() {
  for (auto& c : clients_) c->ring = c->console;
}

void ConsoleShare::Note(std::string_view text) {
  for (auto& c : clients_) {
    if (c->console) c->notes += EncodeConsoleNote(text);
  }
}

void ConsoleShare::Report(const std::string& text) const {
  Diagnostic("node " + std::to_string(node_) + ": " + text);
}

void ConsoleShare::Watch(int fd, bool watch) {
  if (loop_ == nullptr) return;
  if (watch) {
    loop_->WatchFd(fd);
  } else {
    loop_->UnwatchFd(fd);
  }
}

void ConsoleShare::Drop(std::size_t index) {
  Client& c = *clients_[index];
  if (c.watched) Watch(c.fd, false);
  close(c.fd);
  clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ConsoleShare::Accept() {
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN, or out of descriptors: try again at the next look
    }
    std::optional<uid_t> peer = PeerUid(fd);
    if (!peer || *peer != uid_) {
      // Said here only: the one refused learns nothing but that the connection closed.
      Report("refused a console connection from " +
             (peer ? "uid " + std::to_string(*peer) : std::string("an unknown user")));
      close(fd);
      continue;
    }
    if (clients_.size() >= kMaxConnections) {
      Report("refused a console connection: " + std::to_string(kMaxConnections) +
             " are attached already");
      close(fd);
      continue;
    }
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->watched = true;
    Watch(fd, true);
    clients_.push_back(std::move(client));
  }
}

bool ConsoleShare::Parse(Client& c) {
  std::string_view rest = c.in;
  share::ShareRecord record;
  for (;;) {
    share::RecordRead read = share::DecodeRecord(&rest, &record);
    if (read == share::RecordRead::kIncomplete) break;
    if (read == share::RecordRead::kBroken) {
      Report("dropped a console connection that does not speak the console protocol");
      return false;
    }
    uint8_t a = record.a;
    switch (record.tag) {
      case share::kAttach:
        c.console = true;
        c.painter.Invalidate();
        c.stated.reset();
        [[fallthrough]];
      case share::kWindowSize:
        c.columns = a;
        c.rows = record.b;
        break;
      case share::kInfo: {
        std::string line =
            share::FormatNodeDescription(describe_ ? describe_() : share::NodeDescription{}) + "\n";
        // A short line into an empty socket: it goes at once, or the asker is gone.
        send(c.fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        c.answered = true;
        return false;
      }
      case share::kKey:
        if (c.console && a != 0) keys_.push_back(a);
        break;
      case share::kExtendedKey:
        // Alt+D would start a shell on the door's own terminal, away from this console, and
        // hold the door until someone there ends it.
        if (c.console && a != scan::kAltD) {
          keys_.push_back(0);
          keys_.push_back(a);
        }
        break;
    }
  }
  c.in.erase(0, c.in.size() - rest.size());
  return true;
}

bool ConsoleShare::Read(Client& c) {
  bool room = keys_.size() < kMaxQueuedKeys;
  // A full queue leaves further keys in the kernel, unwatched, until the door takes some.
  if (room != c.watched) {
    Watch(c.fd, room);
    c.watched = room;
  }
  if (!room) return true;
  char buffer[kReadChunk];
  for (;;) {
    ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      c.in.append(buffer, static_cast<std::size_t>(n));
      return Parse(c);
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

bool ConsoleShare::Look() {
  bool allWatched =
      std::all_of(clients_.begin(), clients_.end(), [](const auto& c) { return c->watched; });
  if (loop_ != nullptr && loop_->WatchedQuiet() && allWatched) return false;
  // One look at the socket and the connections: accept and read only where the kernel reports
  // something (a console whose keys do not fit is looked at again once they do).
  looks_.clear();
  looks_.push_back({listenFd_, POLLIN, 0});
  for (const auto& c : clients_)
    looks_.push_back({c->fd, static_cast<short>(c->watched ? POLLIN : 0), 0});
  if (poll(looks_.data(), looks_.size(), 0) < 0) return false;
  std::size_t before = keys_.size();
  for (std::size_t i = clients_.size(); i-- > 0;) {
    Client& c = *clients_[i];
    bool wanted = looks_[i + 1].revents != 0 || (!c.watched && keys_.size() < kMaxQueuedKeys);
    if (wanted && !Read(c)) Drop(i);
  }
  if (looks_[0].revents != 0) {
    // A console usually says what it is as it connects: read that at once.
    std::size_t known = clients_.size();
    Accept();
    for (std::size_t i = clients_.size(); i-- > known;) {
      if (!Read(*clients_[i])) Drop(i);
    }
  }
  return keys_.size() > before;
}

uint8_t ConsoleShare::TakeKey() {
  if (keys_.empty()) return 0;
  uint8_t k = keys_.front();
  keys_.pop_front();
  return k;
}

bool ConsoleShare::SendPending(Client& c, int64_t nowMs) {
  while (!c.out.empty()) {
    ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.out.erase(0, static_cast<std::size_t>(n));
      c.stalledSinceMs = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (c.stalledSinceMs < 0) c.stalledSinceMs = nowMs;
      return nowMs - c.stalledSinceMs < kStallDropMs;
    }
    return false;
  }
  c.stalledSinceMs = -1;
  return true;
}

std::string ConsoleShare::StateNote(Client& c, std::optional<share::NodeDescription>& described) {
  if (!describe_) return {};
  if (!described) described = describe_();
  if (c.stated && share::SameActivity(*c.stated, *described)) return {};
  c.stated = described;
  return EncodeStateNote(*described);
}

void ConsoleShare::SendFrames(const Console& console, int bells) {
  if (clients_.empty()) return;
  int64_t now = ReadMonotonicMs();
  std::optional<share::NodeDescription> described;  // asked for once, when a frame needs it
  for (std::size_t i = clients_.size(); i-- > 0;) {
    Client& c = *clients_[i];
    if (!c.console) continue;
    // While a frame is still going out the console skips frames; the next one it gets takes it
    // from what it last showed to what the screen is then, so it is never out of step.
    if (c.out.empty()) {
      // What the node does now comes before the screen that shows it and a page's bells.
      c.out =
          c.notes + StateNote(c, described) +
          c.painter.Paint(c.fit.Fit(console, c.rows > 0 ? c.rows : kScreenRows), c.columns, c.rows);
      c.notes.clear();
      int ring = std::min(bells, kMaxBellsPerFrame) + (c.ring ? kPageBells : 0);
      c.out.append(static_cast<std::size_t>(ring), '\a');
      c.ring = false;
    }
    if (!SendPending(c, now)) {
      if (c.stalledSinceMs >= 0) Report("dropped an attached console that took no output");
      Drop(i);
    }
  }
}

void ConsoleShare::InvalidateFrames() {
  for (auto& c : clients_) c->painter.Invalidate();
}

}  // namespace platform
