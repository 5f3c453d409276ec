// The peer check: the credentials the kernel recorded when the connection was made.
#include "platform/share/peer_credentials.hpp"

#include <sys/socket.h>

namespace platform {

std::optional<uid_t> PeerUid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred ||
      cred.pid <= 0) {  // an unconnected socket reports no process
    return std::nullopt;
  }
  return cred.uid;
}

bool PeerIsUser(int fd, uid_t uid) {
  std::optional<uid_t> peer = PeerUid(fd);
  return peer && *peer == uid;
}

}  // namespace platform
