// The web console's HTTP routes, apart from the sockets: the login page and POST /login, the
// session cookie that every other path needs, the node list, the page's files, and the checks
// on a WebSocket upgrade.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/web_auth.hpp"

namespace platform::web {

struct WebRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query
  std::string host;
  std::string cookie;
  std::string origin;
  std::string contentType;
  std::string body;
  bool upgrade = false;  // a WebSocket upgrade
  std::string peer;      // the client's address
};

struct WebReply {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool acceptUpgrade = false;  // go on with the WebSocket handshake
};

inline constexpr std::size_t kMaxLoginBody = 4096;

class WebRoutes {
 public:
  // The node list as JSON, when asked for at that moment.
  using NodeList = std::function<std::string(int64_t nowMs)>;
  WebRoutes(std::string token, bool secure, NodeList nodeList);

  WebReply Handle(const WebRequest& request, int64_t nowMs);
  // Whether the request carries a live session's cookie.
  bool Authorised(const WebRequest& request, int64_t nowMs);

 private:
  WebReply Login(const WebRequest& request, int64_t nowMs);
  WebReply LoginPage(int status, const std::string& message, const std::string& node);
  WebReply Logout(const WebRequest& request);
  WebReply Authorised(const WebRequest& request, const std::string& path, int64_t nowMs);

  std::string token_;
  bool secure_;
  NodeList nodeList_;
  SessionRegistry sessions_;
  LoginLimiter limiter_;
};

// A form field of an application/x-www-form-urlencoded body, decoded.
std::string FormField(std::string_view body, std::string_view name);
// The node named in a query ("node=3"), as digits only; empty when there is none.
std::string QueryNode(std::string_view query);

}  // namespace platform::web
