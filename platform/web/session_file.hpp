// The web console's sessions on disk, so that a restart logs nobody out: each session as the
// SHA-256 of its identifier, its expiry and its role, in a file of mode 0600.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace platform::web {

enum class WebRole { kSysop, kViewer };

struct StoredSession {
  int64_t expiresMs = 0;  // wall-clock milliseconds since 1970
  WebRole role = WebRole::kSysop;
  bool operator==(const StoredSession&) const = default;
};

// By the SHA-256 of the session's identifier, as 64 hexadecimal digits.
using StoredSessions = std::map<std::string, StoredSession, std::less<>>;

std::string SessionHash(std::string_view id);

// $XDG_STATE_HOME/parleybox/web-sessions when that is an absolute path, else
// HOME/.local/state/parleybox/web-sessions.
std::string DefaultSessionFile(std::string_view xdgStateHome, std::string_view home);
std::string DefaultSessionFile();

// The sessions not yet expired. No file is none; a file that is not this user's, or that others
// may write, is not believed: none, with the reason in *error. Lines that make no sense are
// skipped.
StoredSessions LoadSessions(const std::string& path, int64_t nowMs, std::string* error);
// Writes the file whole (a new file renamed over the old one, mode 0600, its missing directories
// 0700); false with the reason in *error when it cannot.
bool SaveSessions(const std::string& path, const StoredSessions& sessions, std::string* error);

}  // namespace platform::web
