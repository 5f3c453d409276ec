// Fuzzes the door's side of the console share: any bytes from an attached console, in any
// chunks, queue only whole keys (never Alt+D), and what the door sends back is only the
// painter's frames and bells; a console that leaves is let go of.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/painted_bytes_check.hpp"
#include "platform/keys/keyboard.hpp"
#include "platform/screen/console.hpp"
#include "platform/share/console_share.hpp"
#include "platform/share/console_share_protocol.hpp"

namespace {

std::string gDir;
std::unique_ptr<platform::ConsoleShare> gShare;

int Connect() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, gShare->Path().c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::abort();
  }
  return fd;
}

// Everything the door has sent so far.
std::string Received(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  char pattern[] = "/tmp/pbShareFuzzXXXXXX";
  gDir = mkdtemp(pattern);
  std::string error;
  gShare = platform::ConsoleShare::Open(gDir + "/parleybox", 1, nullptr, &error);
  if (!gShare) std::abort();
  std::atexit([] {
    gShare.reset();
    std::error_code ignored;
    std::filesystem::remove_all(gDir, ignored);
  });
  // The door reports every console it drops on standard error; keep libFuzzer's own output and
  // crash reports, and close the target's.
  static std::vector<char*> args(*argv, *argv + *argc);
  static char quiet[] = "-close_fd_mask=2";
  args.push_back(quiet);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  platform::Console console;
  int fd = Connect();
  std::string received;
  // Each chunk: a length byte, then what the console sends; after it, the door looks, changes a
  // cell and sends a frame, with a bell when the length byte is odd.
  std::size_t i = 0;
  while (i < size) {
    const uint8_t control = data[i++];
    std::size_t length = std::min<std::size_t>(control % 32, size - i);
    if (length > 0 && send(fd, data + i, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
      break;  // the door let go of a console that broke the protocol
    }
    i += length;
    gShare->Service();
    console.Write(static_cast<uint8_t>('A' + control % 26));
    gShare->SendFrames(console, control & 1);
    received += Received(fd);
    // Keys come whole: an extended key is 0 and its scan code, and Alt+D never comes at all.
    while (gShare->HasKey()) {
      uint8_t key = gShare->TakeKey();
      if (key == 0) {
        if (!gShare->HasKey()) std::abort();
        if (gShare->TakeKey() == platform::scan::kAltD) std::abort();
      }
    }
  }
  // An 'I' is answered with the node's description (an empty one here, where the node says
  // nothing), and the end.
  static const std::string kBlank = platform::share::FormatNodeDescription({}) + "\n";
  if (received.ends_with(kBlank)) received.resize(received.size() - kBlank.size());
  if (!fuzz_check::OnlyPainterBytes(received, 0, 0, true)) std::abort();
  close(fd);
  gShare->Service();
  if (gShare->ConsoleCount() != 0) std::abort();
  return 0;
}
