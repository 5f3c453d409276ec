// Who is at the other end of a Unix domain socket, as the kernel vouches for it (SO_PEERCRED).
#pragma once

#include <sys/types.h>

#include <optional>

namespace platform {

// The user id of the peer; nothing when the descriptor is not a connected Unix socket.
std::optional<uid_t> PeerUid(int fd);
// True only when the peer is known to run as uid.
bool PeerIsUser(int fd, uid_t uid);

}  // namespace platform
