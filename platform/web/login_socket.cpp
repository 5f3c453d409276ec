// The login socket: the console's side that answers with an address, and the asking side.
#include "platform/web/login_socket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <boost/asio/write.hpp>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/share/peer_credentials.hpp"

namespace platform::web {

namespace asio = boost::asio;
using Stream = asio::local::stream_protocol;
using boost::system::error_code;

namespace {

// Limits each wait for more bytes, not the whole answer.
constexpr int kAnswerTimeoutMs = 5000;
constexpr std::size_t kMaxAnswer = 4096;

// One byte is kept for the terminating NUL, which AskForLoginAddress copies along with the path.
constexpr std::size_t kMaxPath = sizeof(sockaddr_un::sun_path) - 1;

// Whether a console listens at the path, as against a socket left behind by one that ended.
bool SomeoneListens(asio::io_context& io, const Stream::endpoint& endpoint) {
  Stream::socket probe(io);
  error_code ec;
  probe.connect(endpoint, ec);
  return !ec;
}

}  // namespace

std::string LoginSocketPath(const std::string& directory) {
  return directory + "/web-login.sock";
}

// Opens nothing yet: the socket appears only once Start runs.
LoginSocket::LoginSocket(asio::io_context& io, const std::string& directory, Issue issue)
    : io_(io), path_(LoginSocketPath(directory)), issue_(std::move(issue)), acceptor_(io) {}

LoginSocket::~LoginSocket() {
  Stop();
}

// Binds the name, taking it over from a dead console if need be, restricts its mode, then listens
// and begins accepting. An empty string means success.
std::string LoginSocket::Start() {
  // Lets Start be called again: an acceptor that is still open could not be opened a second time.
  Stop();
  if (path_.size() > kMaxPath) return path_ + ": the name is too long for a socket";
  Stream::endpoint endpoint(path_);
  error_code ec;
  acceptor_.open(Stream(), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  struct stat st {};
  // Only a socket is ever replaced; an ordinary file under this name stays, and the bind error is
  // reported.
  if (ec == asio::error::address_in_use && lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    if (SomeoneListens(io_, endpoint)) {
      acceptor_.close(ec);
      return path_ + ": another web console answers --web-login for this user";
    }
    // Left by a console that ended without removing it.
    unlink(path_.c_str());
    ec.clear();
    acceptor_.bind(endpoint, ec);
  }
  // Remembers that the name is ours, so a later failure removes it, while a failed bind leaves
  // what is there alone.
  bool bound = !ec;
  // The directory keeps everyone else out; the socket's own mode says the same.
  if (!ec && (chmod(path_.c_str(), 0600) != 0 || lstat(path_.c_str(), &st) != 0)) {
    ec = error_code(errno, boost::system::system_category());
  }
  // Listening comes after chmod, since nobody can connect until then and the mode is already 0600.
  if (!ec) acceptor_.listen(4, ec);
  if (ec) {
    std::string why = path_ + ": " + ec.message();
    error_code ignored;
    if (bound) unlink(path_.c_str());
    acceptor_.close(ignored);
    return why;
  }
  // Device and inode identify the file made here, so Stop can tell it from one that replaced it
  // under the same name.
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  Accept();
  return {};
}

// Does nothing once the acceptor is closed, so the destructor may follow an earlier call.
void LoginSocket::Stop() {
  if (!acceptor_.is_open()) return;
  error_code ignored;
  acceptor_.close(ignored);
  // Another console may have taken the name over since.
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) {
    unlink(path_.c_str());
  }
}

void LoginSocket::Accept() {
  acceptor_.async_accept([this](error_code ec, Stream::socket socket) {
    // Closing the acceptor ends the pending accept with operation_aborted; returning here stops
    // the loop from arming itself again.
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    // A failed accept or another user's connection gets no answer, and the loop goes on to the
    // next one.
    if (!ec && PeerIsUser(socket.native_handle(), getuid())) {
      auto peer = std::make_shared<Stream::socket>(std::move(socket));
      // The write outlives this handler, so its own handler holds the socket and the text. When it
      // finishes, the last references go and the connection closes. The newline marks the answer
      // as complete.
      auto answer = std::make_shared<std::string>(issue_() + "\n");
      asio::async_write(*peer, asio::buffer(*answer), [peer, answer](error_code, std::size_t) {});
    }
    Accept();
  });
}

std::string AskForLoginAddress(const std::string& directory, std::string* error) {
  std::string path = LoginSocketPath(directory);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that is too long leaves fd at -1, which skips the copy into sun_path and is reported as
  // no console answering.
  int fd = path.size() <= kMaxPath ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  if (fd >= 0) std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    *error = "no web console of this user answers at " + path + " (is parleybox --web running?)";
    if (fd >= 0) close(fd);
    return {};
  }
  // The peer is checked before anything is read, so an address from another user's socket is not
  // passed on.
  if (!PeerIsUser(fd, getuid())) {
    close(fd);
    *error = path + " is served by another user; not asking it";
    return {};
  }
  std::string answer;
  char buffer[512];
  pollfd waiting{fd, POLLIN, 0};
  // Stops at a newline, at the size limit, or when poll times out or fails; a closed connection or
  // a read error breaks out below.
  while (answer.find('\n') == std::string::npos && answer.size() < kMaxAnswer &&
         poll(&waiting, 1, kAnswerTimeoutMs) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  std::size_t end = answer.find('\n');
  // A line cut short before its newline counts as no answer, and so does an empty line, which is
  // what an empty string from issue_ produces.
  if (end == std::string::npos || end == 0) {
    *error = "the web console at " + path + " gave no login address";
    return {};
  }
  return answer.substr(0, end);
}

}  // namespace platform::web
