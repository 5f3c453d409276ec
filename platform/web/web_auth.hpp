// Who may use the web console: sessions behind a cookie, the limit on failed logins, and the
// Origin check for WebSocket upgrades.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

inline constexpr std::string_view kSessionCookie = "parleybox_session";
inline constexpr int64_t kSessionLifetimeMs = 7LL * 24 * 3600 * 1000;

// The sessions that a right token opened, by their random identifiers, until they expire.
class SessionRegistry {
 public:
  // A new session's identifier (256 random bits as hexadecimal).
  std::string Open(int64_t nowMs);
  bool Valid(std::string_view id, int64_t nowMs);
  void Close(std::string_view id);
  std::size_t Count() const { return expiry_.size(); }

 private:
  std::map<std::string, int64_t, std::less<>> expiry_;
};

// More than kMaxLoginFailures wrong tokens within a minute from one address: every login from
// there is refused for the rest of that minute, right token or not.
inline constexpr int kMaxLoginFailures = 5;
inline constexpr int64_t kFailureWindowMs = 60'000;

class LoginLimiter {
 public:
  bool Limited(const std::string& address, int64_t nowMs);
  void Failed(const std::string& address, int64_t nowMs);

 private:
  struct Window {
    int64_t startMs;
    int failures;
  };
  void Forget(int64_t nowMs);
  std::map<std::string, Window> windows_;
};

// The value of one cookie in a Cookie header.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);
// The Set-Cookie value that hands a browser its session.
std::string SessionCookieHeader(const std::string& id, bool secure);
std::string ClearedSessionCookieHeader(bool secure);

// Whether a WebSocket upgrade comes from a page of this server: an http or https Origin whose
// host and port are the request's Host.
bool OriginMatches(std::string_view origin, std::string_view host);

}  // namespace platform::web
