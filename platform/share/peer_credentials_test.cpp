// The peer check: the uid the kernel recorded for the other end, including a dropped-privilege one.
#include "platform/share/peer_credentials.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "test_support/in_child.hpp"
#include "test_support/temp_directory.hpp"

namespace platform {
namespace {

TEST(PeerCredentials, ConnectedSocketAndNotASocket) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // Both ends of a socketpair belong to this process, so the kernel reports our own uid as the
  // peer's.
  EXPECT_EQ(PeerUid(sv[0]), getuid());
  EXPECT_TRUE(PeerIsUser(sv[0], getuid()));
  EXPECT_FALSE(PeerIsUser(sv[0], getuid() + 1));
  close(sv[0]);
  close(sv[1]);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // On a pipe getsockopt itself fails, which PeerUid turns into nullopt.
  EXPECT_EQ(PeerUid(pipeFds[0]), std::nullopt);
  EXPECT_FALSE(PeerIsUser(pipeFds[0], getuid()));
  int unconnected = socket(AF_UNIX, SOCK_STREAM, 0);
  // Here it is the pid check in PeerUid that refuses: no peer process has been recorded.
  EXPECT_FALSE(PeerIsUser(unconnected, getuid()));
  close(unconnected);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(PeerCredentials, AnotherUserIsSeenAsSuch) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  test_support::TempWorkingDirectory temp;
  chmod(temp.path().c_str(), 0777);
  const std::string path = (temp.path() / "s.sock").string();
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Connecting needs write permission on the socket file as well as search permission on its
  // directory, hence both chmod calls.
  chmod(path.c_str(), 0777);
  ASSERT_EQ(listen(listener, 1), 0);
  std::string child = test_support::InChild([&] {
    // The group goes first: once setuid has given up root, setgid would be refused. Exit 1 means
    // the drop failed, 2 the connect.
    if (setgid(65534) != 0 || setuid(65534) != 0) return 1;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 2;
  });
  EXPECT_EQ(child, "exit 0");
  // The connection waited in the backlog; its credentials date from the connect, so the child may
  // already be gone.
  int accepted = accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  EXPECT_EQ(PeerUid(accepted), uid_t{65534});
  EXPECT_FALSE(PeerIsUser(accepted, getuid()));
  close(accepted);
  close(listener);
}

}  // namespace
}  // namespace platform
