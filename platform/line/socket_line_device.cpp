// Socket lines: an inherited descriptor, or a connection to the BBS's port.
#include "platform/line/socket_line_device.hpp"
#include "platform/system/clock.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace platform {

namespace {

// Makes a caller's line out of a stream socket, either one already open or one connected here by
// TCP or by a Unix domain path. Both ways end in a SocketLineDevice that takes over the
// descriptor, and its Start must succeed before the device is handed out. The TCP way parses the
// target, resolves it and tries the addresses in turn. ConnectOne and ConnectUnix report errno
// values, which their callers turn into text.
std::string Reason(int error) {
  return std::strerror(error);
}

// from_chars must stop exactly at the end, so "23x" and an empty port fail; "65536" parses but is
// out of range.
bool ValidPort(const std::string& port) {
  int value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  return ec == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

// One address: a non-blocking connect, waited for in poll until the deadline. The descriptor,
// or -1 with errno's reason in *error.
int ConnectOne(const addrinfo& a, int64_t deadlineMs, int* error) {
  int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (connect(fd, a.ai_addr, a.ai_addrlen) == 0) return fd;
  // An interrupted connect carries on in the kernel, so EINTR is waited for just like EINPROGRESS.
  if (errno != EINPROGRESS && errno != EINTR) {
    *error = errno;
    close(fd);
    return -1;
  }
  for (;;) {
    int64_t left = deadlineMs - ReadMonotonicMs();
    if (left <= 0) {
      *error = ETIMEDOUT;
      close(fd);
      return -1;
    }
    pollfd p = {fd, POLLOUT, 0};
    int n = poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;  // the deadline is looked at again above
    // Writable only says that the connect has ended; SO_ERROR says how, with 0 for success.
    int soError = 0;
    socklen_t len = sizeof soError;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    if (soError == 0) return fd;
    *error = soError;
    close(fd);
    return -1;
  }
}

// A Unix domain stream socket the BBS listens on. A local connect is made or refused at once.
int ConnectUnix(const std::string& path, int* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Refusing an equal length too keeps a zero byte after the path in the zeroed address.
  if (path.size() >= sizeof address.sun_path) {
    *error = ENAMETOOLONG;
    return -1;
  }
  path.copy(address.sun_path, path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  int rc;
  do {
    rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

SocketLineDevice::SocketLineDevice(int fd) : FdLineDevice(fd, fd), fd_(fd) {}

// A virtual call from the base destructor would no longer reach this class's Release, so Close is
// called here.
SocketLineDevice::~SocketLineDevice() {
  Close();
}

bool SocketLineDevice::Start(std::string* error) {
  savedFlags_ = fcntl(fd_, F_GETFL);
  if (savedFlags_ < 0) {
    if (error) *error = Reason(errno);
    return false;
  }
  // Writes must give up at their deadline, which a blocking socket could not.
  fcntl(fd_, F_SETFL, savedFlags_ | O_NONBLOCK);
  fcntl(fd_, F_SETFD, FD_CLOEXEC);  // the sysop's shell needs no copy of the caller
  started_ = true;
  return true;
}

// The flags go back before the close because they belong to the open file description, which
// another process holding the same socket shares. Without a successful Start there are no saved
// flags to restore, and fd_ at -1 makes a second call do nothing.
void SocketLineDevice::Release() {
  if (fd_ < 0) return;
  if (started_) fcntl(fd_, F_SETFL, savedFlags_);
  close(fd_);
  fd_ = -1;
}

// A descriptor refused by the checks below stays open and remains the caller's; ownership passes
// only when the device is made.
std::unique_ptr<LineDevice> OpenSocketLine(int fd, std::string* error) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (error) *error = "descriptor " + std::to_string(fd) + " is not open";
    return nullptr;
  }
  int type = 0;
  socklen_t len = sizeof type;
  // S_ISSOCK comes first, so that the socket type is asked of sockets only.
  if (!S_ISSOCK(st.st_mode) || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 ||
      type != SOCK_STREAM) {
    if (error) *error = "descriptor " + std::to_string(fd) + " is not a connected stream socket";
    return nullptr;
  }
  auto device = std::make_unique<SocketLineDevice>(fd);
  if (!device->Start(error)) return nullptr;
  return device;
}

// "[::1]:2323" gives host "::1" and port "2323", "localhost:23" splits at its colon, and "2323"
// alone leaves the host empty. The port is checked in all three forms.
std::optional<ConnectTarget> ParseConnectTarget(const std::string& text, std::string* error) {
  ConnectTarget target;
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    // The length test must precede the index: in "[::1]" nothing follows the bracket.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      if (error) *error = "'" + text + "' is not [ADDRESS]:PORT";
      return std::nullopt;
    }
    target.host = text.substr(1, close - 1);
    target.port = text.substr(close + 2);
  } else if (size_t colon = text.rfind(':'); colon != std::string::npos) {
    target.host = text.substr(0, colon);
    target.port = text.substr(colon + 1);
    // The split is at the last colon, so "::1:2323" leaves "::1" as host; a colon still in it
    // means an address without brackets.
    if (target.host.find(':') != std::string::npos) {
      if (error) *error = "an IPv6 address goes in brackets, as in [::1]:2323";
      return std::nullopt;
    }
  } else {
    target.port = text;
  }
  if (!ValidPort(target.port)) {
    if (error) *error = "'" + target.port + "' is not a port number from 1 to 65535";
    return std::nullopt;
  }
  return target;
}

namespace {

// A connection to HOST:PORT (or the loopback port), or -1 with the reason in error.
int ConnectTcp(const std::string& text, std::string* error) {
  std::optional<ConnectTarget> target = ParseConnectTarget(text, error);
  if (!target) return -1;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;  // no host name: the loopback addresses
  addrinfo* found = nullptr;
  int rc = getaddrinfo(target->host.empty() ? nullptr : target->host.c_str(), target->port.c_str(),
                       &hints, &found);
  if (rc != 0) {
    if (error) *error = gai_strerror(rc);
    return -1;
  }
  // One deadline covers the whole list, so a name with many addresses does not multiply the wait.
  const int64_t deadline = ReadMonotonicMs() + kConnectTimeoutMs;
  int fd = -1;
  int lastError = ECONNREFUSED;
  // Stops at the first address that connects; if none does, lastError holds the reason of the last
  // one tried.
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ConnectOne(*a, deadline, &lastError);
  }
  freeaddrinfo(found);
  if (fd < 0 && error) *error = Reason(lastError);
  return fd;
}

}  // namespace

// ConnectUnix gives a blocking descriptor and ConnectTcp a non-blocking one; Start sets O_NONBLOCK
// on either.
std::unique_ptr<LineDevice> ConnectSocketLine(const std::string& text, std::string* error) {
  int fd = -1;
  if (IsUnixSocketPath(text)) {
    int lastError = 0;
    fd = ConnectUnix(text, &lastError);
    if (fd < 0 && error) *error = Reason(lastError);
  } else {
    fd = ConnectTcp(text, error);
  }
  if (fd < 0) return nullptr;
  auto device = std::make_unique<SocketLineDevice>(fd);
  if (!device->Start(error)) return nullptr;
  return device;
}

}  // namespace platform
