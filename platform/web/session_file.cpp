// Reading and writing the sessions file.
#include "platform/web/session_file.hpp"

#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/web/web_token.hpp"

namespace platform::web {

namespace {

// Keeps the sessions as text, one line each. LoadSessions checks the file it has opened, then
// keeps the lines that ParseLine accepts and whose expiry is still ahead. SaveSessions writes a
// complete new file beside the old one and renames it into place, so a reader meets either the old
// set or the new one. Loading reads at most this many bytes; a line cut short there fails to parse
// and is skipped.
constexpr std::size_t kMaxSessionFile = 64 * 1024;

std::string Errno(const std::string& path) {
  return path + ": " + strerror(errno);
}

// Lower case only, as SessionHash writes it; a lookup would not find a hash spelled in capitals.
bool IsHash(std::string_view text) {
  if (text.size() != 2 * SHA256_DIGEST_LENGTH) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "HASH EXPIRY ROLE"; false for anything else.
bool ParseLine(std::string_view line, std::string* hash, StoredSession* session) {
  std::size_t a = line.find(' ');
  // A missing first space makes b npos too, so one check covers both.
  std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
  if (b == std::string_view::npos) return false;
  std::string_view expiry = line.substr(a + 1, b - a - 1);
  std::string_view role = line.substr(b + 1);
  auto [end, ec] =
      std::from_chars(expiry.data(), expiry.data() + expiry.size(), session->expiresMs);
  if (ec != std::errc() || end != expiry.data() + expiry.size()) return false;
  if (role != "sysop" && role != "viewer") return false;
  session->role = role == "viewer" ? WebRole::kViewer : WebRole::kSysop;
  *hash = std::string(line.substr(0, a));
  // The outputs may already be filled when this is false, so the caller must test the result
  // before using them.
  return IsHash(*hash);
}

}  // namespace

std::string SessionHash(std::string_view id) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(id.data()), id.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hash;
  for (unsigned char b : digest) {
    hash += kHex[b >> 4];
    hash += kHex[b & 15];
  }
  return hash;
}

std::string DefaultSessionFile(std::string_view xdgStateHome, std::string_view home) {
  // A relative XDG_STATE_HOME is ignored, as it would make the place depend on the working
  // directory.
  std::string base = !xdgStateHome.empty() && xdgStateHome[0] == '/'
                         ? std::string(xdgStateHome)
                         : std::string(home) + "/.local/state";
  return base + "/parleybox/web-sessions";
}

std::string DefaultSessionFile() {
  const char* xdg = getenv("XDG_STATE_HOME");
  const char* home = getenv("HOME");
  return DefaultSessionFile(xdg != nullptr ? xdg : "", home != nullptr ? home : "");
}

StoredSessions LoadSessions(const std::string& path, int64_t nowMs, std::string* error) {
  StoredSessions sessions;
  // O_NOFOLLOW refuses a symbolic link as the file itself, and O_NONBLOCK keeps a FIFO from
  // blocking the open. The checks below use the descriptor, so they concern the very file that is
  // read.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) *error = Errno(path);
    return sessions;
  }
  struct stat st {};
  std::string text;
  if (fstat(fd, &st) != 0) {
    *error = Errno(path);
  } else if (!S_ISREG(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 022) != 0) {
    // Whoever could write it could let themselves in.
    *error = path + ": not a private file of this user's; starting without its sessions";
  } else {
    text.resize(kMaxSessionFile);
    ssize_t n = read(fd, text.data(), text.size());
    if (n < 0) *error = Errno(path);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  close(fd);
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::string hash;
    StoredSession session;
    // If a hash is repeated, its last unexpired line wins.
    if (ParseLine(line, &hash, &session) && session.expiresMs > nowMs) sessions[hash] = session;
  }
  return sessions;
}

bool SaveSessions(const std::string& path, const StoredSessions& sessions, std::string* error) {
  if (!MakePrivateParents(path, error)) return false;
  std::string text;
  for (const auto& [hash, session] : sessions) {
    text += hash + " " + std::to_string(session.expiresMs) +
            (session.role == WebRole::kViewer ? " viewer\n" : " sysop\n");
  }
  std::string temporary = path + ".new";
  // A leftover from an interrupted save would make O_EXCL fail.
  unlink(temporary.c_str());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = Errno(temporary);
    return false;
  }
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The data is flushed before the rename, so that a crash does not leave the final name on a file
  // whose contents never reached the disk.
  written = fsync(fd) == 0 && written;
  // The close comes first so that the descriptor is released in every case; the rename runs only
  // if all before it succeeded, which leaves the old file in place on failure.
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
    *error = Errno(path);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace platform::web
