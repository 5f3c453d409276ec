// The web console's HTTP routes, apart from the sockets: the login page and POST /login, the
// session cookie that every other path needs, the node list, the page's files, and the checks
// on a WebSocket upgrade.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/web_auth.hpp"

namespace platform::web {

// The routes' clock: wall-clock milliseconds, since sessions outlive the process.
int64_t WallNowMs();

struct WebRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query
  std::string host;
  std::string cookie;
  std::string origin;
  std::string contentType;
  std::string body;
  std::string fetchSite;  // Sec-Fetch-Site
  bool upgrade = false;   // a WebSocket upgrade
  std::string peer;       // the client's address (behind a trusted proxy, the one it names)
  bool secure = false;    // came over HTTPS (to this server, or to a trusted proxy)
};

struct WebReply {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool acceptUpgrade = false;  // go on with the WebSocket handshake
  // With acceptUpgrade: the session's identifier and what it may do.
  std::string session;
  WebRole role = WebRole::kSysop;
  // A session that logged out: its WebSockets close.
  std::string endedSession;
  // The answer waits this long (logins from an address with too many failures).
  int64_t delayMs = 0;
};

// Who may log in, and where the sessions are kept.
struct WebAccess {
  std::string token;
  std::string viewerToken;  // empty: no viewer logins
  bool secure = false;      // served over TLS
  std::string sessionFile;  // empty: sessions in memory only
  SessionRegistry::Report report;
};

inline constexpr std::size_t kMaxLoginBody = 4096;

class WebRoutes {
 public:
  // The node list as JSON, when asked for at that moment.
  using NodeList = std::function<std::string(int64_t nowMs)>;
  // Times are wall-clock milliseconds; nowMs is when the kept sessions are read.
  WebRoutes(WebAccess access, NodeList nodeList, int64_t nowMs = 0);
  WebRoutes(std::string token, bool secure, NodeList nodeList)
      : WebRoutes(WebAccess{std::move(token), "", secure, "", nullptr}, std::move(nodeList)) {}

  WebReply Handle(const WebRequest& request, int64_t nowMs);
  // Whether the request carries a live session's cookie.
  bool Authorised(const WebRequest& request, int64_t nowMs);
  // The live session of that identifier.
  std::optional<StoredSession> Session(std::string_view id, int64_t nowMs) {
    return sessions_.Find(id, nowMs);
  }
  // A new one-time code for a login address.
  std::string IssueLoginCode(int64_t nowMs) { return codes_.Issue(nowMs); }

 private:
  WebReply Login(const WebRequest& request, int64_t nowMs);
  WebReply LoginPage(int status, const std::string& message, const std::string& node);
  WebReply Logout(const WebRequest& request);
  bool Secure(const WebRequest& request) const { return access_.secure || request.secure; }
  WebReply Authorised(const WebRequest& request, const std::string& path, int64_t nowMs);

  WebAccess access_;
  NodeList nodeList_;
  SessionRegistry sessions_;
  LoginCodes codes_;
  LoginLimiter limiter_;
};

// A form field of an application/x-www-form-urlencoded body, decoded.
std::string FormField(std::string_view body, std::string_view name);
// The node named in a query ("node=3"), as digits only; empty when there is none.
std::string QueryNode(std::string_view query);

}  // namespace platform::web
