// Sessions, the login limit, cookies and the Origin check.
#include "platform/web/web_auth.hpp"

#include <algorithm>
#include <cctype>

#include "platform/web/web_token.hpp"

namespace platform::web {

namespace {

// Logins are rare; past this many open sessions the one closest to expiry goes.
constexpr std::size_t kMaxSessions = 64;
// Addresses remembered at once; an attacker with many addresses cannot fill memory.
constexpr std::size_t kMaxWindows = 4096;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string SessionRegistry::Open(int64_t nowMs) {
  for (auto it = expiry_.begin(); it != expiry_.end();) {
    it = it->second <= nowMs ? expiry_.erase(it) : std::next(it);
  }
  if (expiry_.size() >= kMaxSessions) {
    expiry_.erase(std::min_element(expiry_.begin(), expiry_.end(),
                                   [](auto& a, auto& b) { return a.second < b.second; }));
  }
  std::string id = NewToken() + NewToken();
  expiry_[id] = nowMs + kSessionLifetimeMs;
  return id;
}

bool SessionRegistry::Valid(std::string_view id, int64_t nowMs) {
  auto it = expiry_.find(id);
  if (it == expiry_.end()) return false;
  if (it->second > nowMs) return true;
  expiry_.erase(it);
  return false;
}

void SessionRegistry::Close(std::string_view id) {
  if (auto it = expiry_.find(id); it != expiry_.end()) expiry_.erase(it);
}

void LoginLimiter::Forget(int64_t nowMs) {
  for (auto it = windows_.begin(); it != windows_.end();) {
    it = nowMs - it->second.startMs >= kFailureWindowMs ? windows_.erase(it) : std::next(it);
  }
}

bool LoginLimiter::Limited(const std::string& address, int64_t nowMs) {
  auto it = windows_.find(address);
  if (it == windows_.end()) return false;
  if (nowMs - it->second.startMs >= kFailureWindowMs) {
    windows_.erase(it);
    return false;
  }
  return it->second.failures >= kMaxLoginFailures;
}

void LoginLimiter::Failed(const std::string& address, int64_t nowMs) {
  if (Limited(address, nowMs)) return;
  auto it = windows_.find(address);
  if (it != windows_.end()) {
    ++it->second.failures;
    return;
  }
  if (windows_.size() >= kMaxWindows) Forget(nowMs);
  // Still full of live windows: the oldest one gives way.
  if (windows_.size() >= kMaxWindows) {
    windows_.erase(std::min_element(windows_.begin(), windows_.end(), [](auto& a, auto& b) {
      return a.second.startMs < b.second.startMs;
    }));
  }
  windows_[address] = Window{nowMs, 1};
}

std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    std::size_t end = header.find(';');
    std::string_view pair = Trim(header.substr(0, end));
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && Trim(pair.substr(0, eq)) == name) {
      return std::string(Trim(pair.substr(eq + 1)));
    }
  }
  return std::nullopt;
}

std::string SessionCookieHeader(const std::string& id, bool secure) {
  return std::string(kSessionCookie) + "=" + id +
         "; Path=/; Max-Age=" + std::to_string(kSessionLifetimeMs / 1000) +
         "; HttpOnly; SameSite=Strict" + (secure ? "; Secure" : "");
}

std::string ClearedSessionCookieHeader(bool secure) {
  return std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
         (secure ? "; Secure" : "");
}

bool OriginMatches(std::string_view origin, std::string_view host) {
  std::string o = Lower(Trim(origin));
  std::string h = Lower(Trim(host));
  if (h.empty()) return false;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (o.starts_with(scheme)) return o.substr(scheme.size()) == h;
  }
  return false;
}

}  // namespace platform::web
