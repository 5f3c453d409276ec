// The token file and the constant-time comparison of tokens.
#include "platform/web/web_token.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::web {

namespace {

// Keeps the login token in a private file and compares tokens without leaking where they differ.
// LoadOrCreateToken opens the file and checks owner and mode on the open descriptor before
// reading; only when the file does not exist does Create make the directories, draw a token with
// NewToken and write it. Failures come back as nullopt with the reason in *error.
constexpr std::size_t kMinTokenLength = 16;
// One read takes at most this much. The token is the first line, so whatever follows is ignored.
constexpr std::size_t kMaxTokenFile = 4096;

std::string Errno(const std::string& path) {
  return path + ": " + strerror(errno);
}

std::optional<LoadedToken> Create(const std::string& path, std::string* error) {
  if (!MakePrivateParents(path, error)) return std::nullopt;
  // O_EXCL makes this fail if the file has appeared since the caller looked, so an existing token
  // is not overwritten.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = Errno(path);
    return std::nullopt;
  }
  LoadedToken loaded{NewToken(), true};
  std::string text = loaded.token + "\n";
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  written = fsync(fd) == 0 && written;
  // close comes first in the test so that it runs even after a failed write.
  if (close(fd) != 0 || !written) {
    *error = Errno(path);
    // A partly written file would otherwise be read, or refused as too short, on the next start.
    unlink(path.c_str());
    return std::nullopt;
  }
  return loaded;
}

}  // namespace

bool MakePrivateParents(const std::string& path, std::string* error) {
  // The search starts at 1 to pass over a leading slash: "/a/b/f" makes "/a" and then "/a/b", but
  // not "f".
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    std::string dir = path.substr(0, at);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = Errno(dir);
      return false;
    }
  }
  return true;
}

std::string DefaultTokenFile(std::string_view xdgConfigHome, std::string_view home) {
  std::string base = !xdgConfigHome.empty() && xdgConfigHome[0] == '/'
                         ? std::string(xdgConfigHome)
                         : std::string(home) + "/.config";
  return base + "/parleybox/web-token";
}

std::string DefaultTokenFile() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  return DefaultTokenFile(xdg != nullptr ? xdg : "", home != nullptr ? home : "");
}

std::string NewToken() {
  unsigned char bits[16];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for, or be interrupted by a signal, so it is
  // repeated until all 16 are filled.
  while (got < sizeof bits) {
    ssize_t n = getrandom(bits + got, sizeof bits - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // The kernel's generator does not fail once it is seeded; there is no weaker one to use.
    if (n < 0) abort();
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bits) {
    // High half first: 0xA7 gives "a", then "7".
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

std::optional<LoadedToken> LoadOrCreateToken(const std::string& path, std::string* error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  // O_NONBLOCK keeps a FIFO at this path from blocking the open; the file type check then refuses
  // it.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return Create(path, error);
  if (fd < 0) {
    *error = Errno(path);
    return std::nullopt;
  }
  struct stat st {};
  std::string text;
  if (fstat(fd, &st) != 0) {
    *error = Errno(path);
  } else if (!S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    *error = path + ": not a plain file of this user's; refusing it as the web token";
  } else if ((st.st_mode & 077) != 0) {
    *error = path + ": others may read the web token; make it private with chmod 600";
  } else {
    char buffer[kMaxTokenFile];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) *error = Errno(path);
    if (n > 0) text.assign(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  // Text in *error is the sign of failure, so the caller must pass it in empty.
  if (!error->empty()) return std::nullopt;
  std::size_t end = text.find_first_of("\r\n");
  // Without a line end, end is npos and the whole text is kept.
  text = text.substr(0, end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (text.size() < kMinTokenLength) {
    *error = path + ": the web token is shorter than 16 characters; delete the file for a new one";
    return std::nullopt;
  }
  return LoadedToken{text, false};
}

bool TokenMatches(std::string_view expected, std::string_view given) {
  // Hashing first gives both sides the same length, so the comparison's time tells nothing.
  unsigned char a[SHA256_DIGEST_LENGTH];
  unsigned char b[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(expected.data()), expected.size(), a);
  SHA256(reinterpret_cast<const unsigned char*>(given.data()), given.size(), b);
  return CRYPTO_memcmp(a, b, sizeof a) == 0;
}

}  // namespace platform::web
