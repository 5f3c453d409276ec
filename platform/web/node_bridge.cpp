// The node bridge: the runtime directory watched, a link per node, frames into cells.
#include "platform/web/node_bridge.hpp"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <cstring>

#include "platform/share/console_note.hpp"
#include "platform/share/console_share_protocol.hpp"
#include "platform/share/peer_credentials.hpp"
#include "platform/share/runtime_directory.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/error_report.hpp"

namespace platform::web {

namespace asio = boost::asio;
using Stream = asio::local::stream_protocol;
using boost::system::error_code;

namespace {

// A door binds its socket a moment before it listens on it.
constexpr int kConnectAttempts = 20;
constexpr auto kConnectRetry = std::chrono::milliseconds(100);
constexpr std::size_t kMaxPendingKeys = 4096;

std::pair<ino_t, int64_t> Identity(const struct stat& st) {
  return {st.st_ino, static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

void Say(const std::string& text) {
  ReportOnStandardError("parleybox --web: " + EscapeControlBytes(text) + "\n");
}

// The same node doing the same thing: the page's start may move by a second between notes.
bool SameStatus(const NodeStatus& a, const NodeStatus& b) {
  NodeStatus x = a;
  NodeStatus y = b;
  if (x.pageStartMs >= 0 && y.pageStartMs >= 0 && std::abs(x.pageStartMs - y.pageStartMs) <= 2000) {
    y.pageStartMs = x.pageStartMs;
  }
  return x == y;
}

}  // namespace

struct NodeBridge::Watch {
  explicit Watch(asio::io_context& io) : descriptor(io) {}
  asio::posix::stream_descriptor descriptor;
  alignas(inotify_event) std::array<char, 4096> buffer{};
  int directory = -1;  // the watch on the runtime directory, while it is there
  int ancestor = -1;   // else the one on the nearest directory above it that is there
};

class NodeBridge::Link : public std::enable_shared_from_this<Link> {
 public:
  Link(NodeBridge& bridge, int node, std::string path)
      : bridge_(bridge),
        node_(node),
        path_(std::move(path)),
        socket_(bridge.io_),
        retry_(bridge.io_) {}

  void Start() { Connect(0); }
  void Stop() noexcept {
    stopped_ = true;
    error_code ignored;
    socket_.close(ignored);
    // Stopping runs from the bridge's destructor too. Should the cancel fail, the retry still
    // finds the link stopped and only holds it until the wait ends.
    try {
      retry_.cancel();
    } catch (const boost::system::system_error&) {
    }
  }

  bool Known() const { return known_; }
  bool Attached() const { return attached_; }
  bool EverAttached() const { return everAttached_; }
  const NodeStatus& Status() const { return status_; }
  const ScreenFrameReader& Screen() const { return screen_; }

  void Send(const std::string& records) {
    if (!attached_ || pending_.size() + records.size() > kMaxPendingKeys) return;
    pending_ += records;
    Write();
  }

 private:
  void Connect(int attempt) {
    auto self = shared_from_this();
    socket_.async_connect(Stream::endpoint(path_), [this, self, attempt](error_code ec) {
      if (stopped_) return;
      if (ec) {
        error_code ignored;
        socket_.close(ignored);
        if (attempt + 1 >= kConnectAttempts) return End();
        retry_.expires_after(kConnectRetry);
        retry_.async_wait([this, self, attempt](error_code waited) {
          if (!waited && !stopped_) Connect(attempt + 1);
        });
        return;
      }
      // Only a door of this same user is believed, as --attach believes it.
      if (!PeerIsUser(socket_.native_handle(), getuid())) {
        Say("node " + std::to_string(node_) + " is served by another user; not showing it");
        return End();
      }
      attached_ = true;
      everAttached_ = true;
      pending_ = share::EncodeRecord({share::kAttach, 80, 25}) + pending_;
      Write();
      Read();
    });
  }

  void End() {
    if (stopped_) return;
    Stop();
    attached_ = false;
    bridge_.LinkEnded(node_);
  }

  void Write() {
    if (writing_ || pending_.empty()) return;
    writing_ = true;
    sending_ = std::move(pending_);
    pending_.clear();
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(sending_), [this, self](error_code ec, std::size_t) {
      writing_ = false;
      if (stopped_) return;
      if (ec) return End();
      Write();
    });
  }

  void Read() {
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(buffer_), [this, self](error_code ec, std::size_t n) {
      if (stopped_) return;
      if (ec) return End();
      std::string frame;
      std::vector<ConsoleNote> notes;
      notes_.Feed(std::string_view(buffer_.data(), n), &frame, &notes);
      // A page's state comes before its screen and its bells, so the ring knows the reason.
      for (const ConsoleNote& note : notes) {
        if (note.kind == NoteKind::kState) {
          TakeState(note.text);
        } else {
          for (Listener* l : std::vector(bridge_.listeners_)) l->Noted(node_, note.text);
        }
      }
      screen_.Feed(frame);
      uint32_t rows = screen_.TakeChangedRows();
      std::array<int, 3> cursor = {screen_.CursorX(), screen_.CursorY(),
                                   screen_.CursorVisible() ? 1 : 0};
      if (rows != 0 || cursor != cursor_) {
        cursor_ = cursor;
        for (Listener* l : std::vector(bridge_.listeners_)) l->ScreenChanged(node_, rows);
      }
      if (screen_.TakeBells() > 0) {
        for (Listener* l : std::vector(bridge_.listeners_)) l->Rang(node_);
      }
      Read();
    });
  }

  // The door says what the node is doing as a console attaches and whenever that changes.
  void TakeState(std::string_view line) {
    NodeStatus status = NodeStatusOf(node_, share::ParseNodeDescription(line), ReadMonotonicMs());
    if (known_ && SameStatus(status, status_)) return;
    status_ = status;
    known_ = true;
    bridge_.NotifyNodes();
  }

  NodeBridge& bridge_;
  int node_;
  std::string path_;
  Stream::socket socket_;
  asio::steady_timer retry_;
  std::array<char, 16384> buffer_{};
  std::string pending_;
  std::string sending_;
  ConsoleNoteReader notes_;
  ScreenFrameReader screen_;
  std::array<int, 3> cursor_{};
  NodeStatus status_;
  bool stopped_ = false;
  bool attached_ = false;
  bool everAttached_ = false;
  bool known_ = false;
  bool writing_ = false;
};

NodeBridge::NodeBridge(asio::io_context& io, std::string directory)
    : io_(io), directory_(std::move(directory)) {}

NodeBridge::~NodeBridge() {
  Stop();
}

void NodeBridge::Stop() {
  for (auto& [node, link] : links_) link->Stop();
  links_.clear();
  if (watch_) {
    error_code ignored;
    watch_->descriptor.close(ignored);
  }
}

std::string NodeBridge::Start() {
  if (std::string why = CheckPrivateDirectory(directory_, getuid(), true); !why.empty()) {
    return why;
  }
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return std::string("inotify: ") + strerror(errno);
  watch_ = std::make_unique<Watch>(io_);
  watch_->descriptor.assign(fd);
  if (!AddDirectoryWatch()) {
    std::string why = directory_ + ": " + strerror(errno);
    Stop();
    watch_.reset();
    return why;
  }
  WatchDirectory();
  Rescan();
  return {};
}

bool NodeBridge::AddDirectoryWatch() {
  watch_->directory = inotify_add_watch(watch_->descriptor.native_handle(), directory_.c_str(),
                                        IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                                            IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  return watch_->directory >= 0;
}

void NodeBridge::WatchDirectory() {
  watch_->descriptor.async_read_some(
      asio::buffer(watch_->buffer), [this](error_code ec, std::size_t n) {
        if (ec == asio::error::operation_aborted) return;
        if (ec) {
          Say("cannot watch " + directory_ + ": " + ec.message());
          return;
        }
        bool changed = false;
        bool gone = false;
        bool above = false;
        for (std::size_t at = 0; at + sizeof(inotify_event) <= n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(watch_->buffer.data() + at);
          if (event->wd == watch_->directory) {
            // Which names changed matters little: the directory is looked at again.
            changed = true;
            gone = gone || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
          } else if (event->wd == watch_->ancestor) {
            above = true;
          }
          at += sizeof(inotify_event) + event->len;
        }
        if (gone) {
          DirectoryGone();
        } else if (changed) {
          Rescan();
        }
        if (above) WatchAncestor();
        WatchDirectory();
      });
}

// The directory went (as /run/user/UID goes at a logout): the next door makes it again, so the
// nearest directory above it that is still there is watched until it is back.
void NodeBridge::DirectoryGone() {
  int fd = watch_->descriptor.native_handle();
  if (watch_->directory >= 0) inotify_rm_watch(fd, watch_->directory);
  watch_->directory = -1;
  Say(directory_ + " is gone; watching for it to be made again");
  WatchAncestor();
}

void NodeBridge::WatchAncestor() {
  int fd = watch_->descriptor.native_handle();
  if (watch_->ancestor >= 0) inotify_rm_watch(fd, watch_->ancestor);
  watch_->ancestor = -1;
  struct stat st {};
  std::string above = directory_;
  while (stat(directory_.c_str(), &st) != 0) {
    std::size_t slash = above.find_last_of('/');
    above = slash == std::string::npos ? "." : slash == 0 ? "/" : above.substr(0, slash);
    watch_->ancestor = inotify_add_watch(fd, above.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    if (watch_->ancestor >= 0) {
      // Made between the look and the watch, it is found now; else its making is seen.
      if (stat(directory_.c_str(), &st) != 0) return;
      break;
    }
    if (above == "/" || above == ".") return;
  }
  DirectoryBack();
}

void NodeBridge::DirectoryBack() {
  int fd = watch_->descriptor.native_handle();
  if (watch_->ancestor >= 0) inotify_rm_watch(fd, watch_->ancestor);
  watch_->ancestor = -1;
  if (std::string why = CheckPrivateDirectory(directory_, getuid(), false); !why.empty()) {
    Say(why + "; not watching it");
    return;
  }
  if (!AddDirectoryWatch()) {
    Say("cannot watch " + directory_ + ": " + strerror(errno));
    return;
  }
  Say("watching " + directory_ + " again");
  Rescan();
  if (directoryBack_) directoryBack_();
}

void NodeBridge::Rescan() {
  DIR* dir = opendir(directory_.c_str());
  if (dir == nullptr) return;
  std::vector<int> found;
  while (dirent* entry = readdir(dir)) {
    int node = share::NodeOfSocketName(entry->d_name);
    if (node >= 0) found.push_back(node);
  }
  closedir(dir);
  for (int node : found) {
    if (links_.count(node) != 0) continue;
    struct stat st {};
    std::string path = NodeSocketPath(directory_, node);
    if (lstat(path.c_str(), &st) != 0) continue;
    // Left by a door that ended without removing it: tried again once a door replaces it.
    if (auto stale = givenUp_.find(node);
        stale != givenUp_.end() && stale->second == Identity(st)) {
      continue;
    }
    givenUp_.erase(node);
    auto link = std::make_shared<Link>(*this, node, NodeSocketPath(directory_, node));
    links_[node] = link;
    link->Start();
  }
}

void NodeBridge::LinkEnded(int node) {
  auto it = links_.find(node);
  if (it == links_.end()) return;
  bool known = it->second->Known();
  bool everAttached = it->second->EverAttached();
  // The handler that called here still holds the link.
  links_.erase(it);
  if (known) NotifyNodes();
  if (!everAttached) {
    struct stat st {};
    if (lstat(NodeSocketPath(directory_, node).c_str(), &st) == 0) givenUp_[node] = Identity(st);
    return;
  }
  // A new door may have taken the node's name while the old link was ending.
  asio::post(io_, [this] { Rescan(); });
}

void NodeBridge::NotifyNodes() {
  for (Listener* l : std::vector(listeners_)) l->NodesChanged();
}

std::vector<NodeStatus> NodeBridge::Nodes() const {
  std::vector<NodeStatus> nodes;
  for (const auto& [node, link] : links_) {
    if (link->Known()) nodes.push_back(link->Status());
  }
  return nodes;
}

const ScreenFrameReader* NodeBridge::Screen(int node) const {
  auto it = links_.find(node);
  return it != links_.end() && it->second->Attached() ? &it->second->Screen() : nullptr;
}

void NodeBridge::SendKeys(int node, const std::string& records) {
  if (auto it = links_.find(node); it != links_.end()) it->second->Send(records);
}

void NodeBridge::AddListener(Listener* listener) {
  listeners_.push_back(listener);
}

void NodeBridge::RemoveListener(Listener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace platform::web
