// Sessions, the login limit, cookies and the Origin check.
#include "platform/web/web_auth.hpp"

#include <algorithm>
#include <cctype>

#include "platform/web/web_token.hpp"

namespace platform::web {

namespace {

// Logins are rare; past this many open sessions the one closest to expiry goes.
constexpr std::size_t kMaxSessions = 64;
// Codes not yet used; past this many the oldest goes.
constexpr std::size_t kMaxCodes = 16;
// Addresses remembered at once; an attacker with many addresses cannot fill memory.
constexpr std::size_t kMaxWindows = 4096;

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast matters: tolower is undefined for negative values, which bytes from 0x80 up have
  // where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

SessionRegistry::SessionRegistry(std::string file, Report report, int64_t nowMs)
    : file_(std::move(file)), report_(std::move(report)) {
  if (file_.empty()) return;
  std::string error;
  // The time decides which stored sessions are still live. After a failed load the registry simply
  // starts empty.
  sessions_ = LoadSessions(file_, nowMs, &error);
  if (!error.empty() && report_) report_(error);
}

void SessionRegistry::Save() {
  if (file_.empty()) return;
  std::string error;
  if (!SaveSessions(file_, sessions_, &error) && report_) report_(error);
}

std::string SessionRegistry::Open(int64_t nowMs, WebRole role) {
  // Expired sessions go first, so that no live one is evicted while a dead one holds a place.
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    it = it->second.expiresMs <= nowMs ? sessions_.erase(it) : std::next(it);
  }
  if (sessions_.size() >= kMaxSessions) {
    sessions_.erase(std::min_element(sessions_.begin(), sessions_.end(), [](auto& a, auto& b) {
      return a.second.expiresMs < b.second.expiresMs;
    }));
  }
  std::string id = NewToken() + NewToken();
  // Only the hash is kept, so the identifier returned here cannot be had again later.
  sessions_[SessionHash(id)] = StoredSession{nowMs + kSessionLifetimeMs, role};
  Save();
  return id;
}

std::optional<StoredSession> SessionRegistry::Find(std::string_view id, int64_t nowMs) {
  auto it = sessions_.find(SessionHash(id));
  if (it == sessions_.end()) return std::nullopt;
  // A session ends at the exact millisecond of its expiry, and finding it does not extend it.
  if (it->second.expiresMs > nowMs) return it->second;
  sessions_.erase(it);
  Save();
  return std::nullopt;
}

void SessionRegistry::Close(std::string_view id) {
  if (auto it = sessions_.find(SessionHash(id)); it != sessions_.end()) {
    sessions_.erase(it);
    Save();
  }
}

std::string LoginCodes::Issue(int64_t nowMs) {
  for (auto it = expiry_.begin(); it != expiry_.end();) {
    it = it->second <= nowMs ? expiry_.erase(it) : std::next(it);
  }
  // With 16 live codes one is evicted, leaving 15 and room for the new one.
  if (expiry_.size() >= kMaxCodes) {
    expiry_.erase(std::min_element(expiry_.begin(), expiry_.end(),
                                   [](auto& a, auto& b) { return a.second < b.second; }));
  }
  std::string code = NewToken();
  expiry_[SessionHash(code)] = nowMs + kLoginCodeLifetimeMs;
  return code;
}

bool LoginCodes::Take(std::string_view code, int64_t nowMs) {
  if (code.empty()) return false;
  auto it = expiry_.find(SessionHash(code));
  if (it == expiry_.end()) return false;
  bool live = it->second > nowMs;
  // The code is erased before the answer, expired or not, so a second try with it fails.
  expiry_.erase(it);
  return live;
}

void LoginLimiter::Forget(int64_t nowMs) {
  for (auto it = windows_.begin(); it != windows_.end();) {
    it = nowMs - it->second.startMs >= kFailureWindowMs ? windows_.erase(it) : std::next(it);
  }
}

bool LoginLimiter::Limited(const std::string& address, int64_t nowMs) {
  auto it = windows_.find(address);
  if (it == windows_.end()) return false;
  // The window is fixed from its first failure and does not slide: failures at 0 and 59 seconds
  // share one, and at 60 seconds it lapses. Dropping it here lets Failed begin a new one.
  if (nowMs - it->second.startMs >= kFailureWindowMs) {
    windows_.erase(it);
    return false;
  }
  return it->second.failures >= kMaxLoginFailures;
}

void LoginLimiter::Failed(const std::string& address, int64_t nowMs) {
  // This call must come first: it removes a lapsed window, so one found below is live. It also
  // stops the count at five, and further failures do not prolong the window.
  if (Limited(address, nowMs)) return;
  auto it = windows_.find(address);
  if (it != windows_.end()) {
    ++it->second.failures;
    return;
  }
  // The sweep over all addresses is made only when the map is full.
  if (windows_.size() >= kMaxWindows) Forget(nowMs);
  // Still full of live windows: the oldest one gives way.
  if (windows_.size() >= kMaxWindows) {
    windows_.erase(std::min_element(windows_.begin(), windows_.end(), [](auto& a, auto& b) {
      return a.second.startMs < b.second.startMs;
    }));
  }
  windows_[address] = Window{nowMs, 1};
}

// The first pair of that name wins, and names are compared with case. Only the first equals sign
// splits a pair, so "a=x=y" gives "x=y" for a; pieces without one are skipped.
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
  // Max-Age is in seconds: 604800000 ms becomes 604800, so the cookie lasts as long as the session
  // does.
  return std::string(kSessionCookie) + "=" + id +
         "; Path=/; Max-Age=" + std::to_string(kSessionLifetimeMs / 1000) +
         "; HttpOnly; SameSite=Strict" + (secure ? "; Secure" : "");
}

std::string ClearedSessionCookieHeader(bool secure) {
  // Browsers replace a cookie only when name and path agree, so the path must stay the same as in
  // SessionCookieHeader.
  return std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
         (secure ? "; Secure" : "");
}

bool PostedFromThisSite(std::string_view origin, std::string_view fetchSite,
                        std::string_view host) {
  std::string o = Lower(Trim(origin));
  // A page whose referrer policy is no-referrer posts with "Origin: null", its own site's
  // included; Sec-Fetch-Site, which no page can set, tells then.
  if (!o.empty() && o != "null") return OriginMatches(origin, host);
  std::string site = Lower(Trim(fetchSite));
  // With neither header the post passes; "Origin: null" without Sec-Fetch-Site is refused.
  if (site.empty()) return o.empty();
  // A "same-site" post is refused, since it may come from a sibling host; "none" means the user
  // started the request, not a page.
  return site == "same-origin" || site == "none";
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
