// Who may use the web console: sessions behind a cookie, one-time login codes, the limit on
// failed logins, and the Origin checks for WebSocket upgrades and logins.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web/session_file.hpp"

namespace platform::web {

inline constexpr std::string_view kSessionCookie = "parleybox_session";
inline constexpr int64_t kSessionLifetimeMs = 7LL * 24 * 3600 * 1000;

// The sessions that a right token or code opened, until they expire or log out. Only their
// identifiers' hashes are kept, in memory and, when given a file, on disk, so that a restart
// keeps them and the file lets nobody in. Times are wall-clock milliseconds.
class SessionRegistry {
 public:
  using Report = std::function<void(const std::string&)>;
  // No file: in memory only. Trouble with the file is reported, and the sessions kept in memory.
  explicit SessionRegistry(std::string file = "", Report report = nullptr, int64_t nowMs = 0);
  // A new session's identifier (256 random bits as hexadecimal).
  std::string Open(int64_t nowMs, WebRole role = WebRole::kSysop);
  std::optional<StoredSession> Find(std::string_view id, int64_t nowMs);
  bool Valid(std::string_view id, int64_t nowMs) { return Find(id, nowMs).has_value(); }
  void Close(std::string_view id);
  std::size_t Count() const { return sessions_.size(); }

 private:
  void Save();

  std::string file_;
  Report report_;
  StoredSessions sessions_;
};

// The codes in the login addresses that the console prints: each logs one browser in once,
// within ten minutes.
inline constexpr int64_t kLoginCodeLifetimeMs = 10 * 60'000;

class LoginCodes {
 public:
  std::string Issue(int64_t nowMs);
  // Whether the code is a live one; it is gone from then on.
  bool Take(std::string_view code, int64_t nowMs);

 private:
  std::map<std::string, int64_t, std::less<>> expiry_;  // by the code's hash
};

// More than kMaxLoginFailures wrong tokens within a minute from one address: further wrong ones
// from there are answered 429 for the rest of that minute, and every answer to a login from there
// waits kLimitedLoginDelayMs. The right token still logs in.
inline constexpr int kMaxLoginFailures = 5;
inline constexpr int64_t kFailureWindowMs = 60'000;
inline constexpr int64_t kLimitedLoginDelayMs = 1000;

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
// Whether a form posted to the console comes from its own pages: by its Origin, else (none, or
// "null") by Sec-Fetch-Site. A client that sends neither is no browser, so no other site's page.
bool PostedFromThisSite(std::string_view origin, std::string_view fetchSite, std::string_view host);

}  // namespace platform::web
