// The routes: what each request is answered with, given its cookie, its address and the time.
#include "platform/web/web_routes.hpp"

#include <cctype>
#include <chrono>

#include "platform/web/node_status.hpp"
#include "platform/web/web_assets.hpp"
#include "platform/web/web_token.hpp"

namespace platform::web {

namespace {

// Turns one parsed request into one reply, with no socket work and no clock reading of its own:
// the caller passes the time in. Handle splits the target, answers /login itself, and lets other
// paths go on to the replying Authorised only once the session cookie has proved valid. Login
// opens sessions and Logout closes them in the same registry that this check consults, so a change
// there takes effect on the next request. Every reply leaves Handle through Finished, which adds
// the common headers; a new route must return through it too.
constexpr std::string_view kPageCsp =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self' data:; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes are kept as they are instead of failing the field. The bound i + 2 < size
// leaves a cut-off "%2" at the end literal, while "%2B" gives 2 * 16 + 11 = 43, a plus sign that
// is not then read as a space.
std::string FormDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The single quote passes through unchanged, so the result suits element text and double-quoted
// attributes.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The search resumes after the inserted value, so a value that contains its own placeholder cannot
// make this loop forever.
void Replace(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

WebReply Plain(int status, std::string body) {
  WebReply reply;
  reply.status = status;
  reply.contentType = "text/plain; charset=utf-8";
  reply.body = std::move(body) + "\n";
  return reply;
}

// Callers give relative locations: "./" seen from /login leads to "/", and "login" seen from "/"
// or "/logout" leads to "/login". The text is built from location before location is moved into
// the header; the other order would leave it empty.
WebReply SeeOther(std::string location) {
  WebReply reply = Plain(303, "See " + location);
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

WebReply Asset(const WebAsset& asset) {
  WebReply reply;
  reply.contentType = std::string(asset.contentType);
  reply.body = std::string(asset.body);
  // Only HTML gets the page policy. The login page does not pass through here, since it needs a
  // policy with its own nonce.
  if (reply.contentType.starts_with("text/html")) {
    reply.headers.emplace_back("Content-Security-Policy", std::string(kPageCsp));
  }
  return reply;
}

// Every answer: not cached (the node list and the pages behind the login), not framed, its
// type as stated.
WebReply Finished(WebReply reply) {
  reply.headers.emplace_back("Cache-Control", "no-store");
  reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
  reply.headers.emplace_back("X-Frame-Options", "DENY");
  reply.headers.emplace_back("Referrer-Policy", "no-referrer");
  return reply;
}

}  // namespace

int64_t WallNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Names are decoded before they are compared, and the first match wins. A missing field, a name
// without "=" and an empty value all give the empty string, so callers cannot tell them apart.
std::string FormField(std::string_view body, std::string_view name) {
  while (!body.empty()) {
    std::size_t end = body.find('&');
    std::string_view pair = body.substr(0, end);
    // Each round drops one pair from the front. A trailing "&" leaves an empty view, which ends
    // the loop.
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    std::size_t eq = pair.find('=');
    if (FormDecode(pair.substr(0, eq)) == name) {
      return eq == std::string_view::npos ? "" : FormDecode(pair.substr(eq + 1));
    }
  }
  return {};
}

// One to five digits or nothing: "12" passes, "-1" and "123456" give an empty string. Login,
// LoginPage and Handle put the result into a Location header and into HTML without escaping, so
// loosening this check means adding escapes there.
std::string QueryNode(std::string_view query) {
  std::string node = FormField(query, "node");
  if (node.empty() || node.size() > 5) return {};
  for (char c : node) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  }
  return node;
}

// The session registry is built from access_, not from the parameter, which has been moved from by
// then. This works because access_ is declared before sessions_ in the class.
WebRoutes::WebRoutes(WebAccess access, NodeList nodeList, int64_t nowMs)
    : access_(std::move(access)),
      nodeList_(std::move(nodeList)),
      sessions_(access_.sessionFile, access_.report, nowMs) {}

// The yes-or-no check. The overload that takes a path builds the reply and relies on this one
// having passed.
bool WebRoutes::Authorised(const WebRequest& request, int64_t nowMs) {
  std::optional<std::string> id = CookieValue(request.cookie, kSessionCookie);
  return id && sessions_.Valid(*id, nowMs);
}

WebReply WebRoutes::LoginPage(int status, const std::string& message, const std::string& node) {
  const WebAsset* asset = FindAsset("login.html");
  WebReply reply;
  reply.status = status;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = asset != nullptr ? std::string(asset->body) : "";
  // The page's own script and style, and nothing else, may run.
  std::string nonce = NewToken();
  // The same fresh nonce goes into the page and into the policy header below; if the two differed,
  // the browser would block the page's script and style.
  Replace(reply.body, "{{nonce}}", nonce);
  Replace(reply.body, "{{message}}", HtmlEscape(message));
  Replace(reply.body, "{{node}}", node);
  reply.headers.emplace_back("Content-Security-Policy",
                             "default-src 'none'; script-src 'nonce-" + nonce +
                                 "'; style-src 'nonce-" + nonce +
                                 "'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
  return reply;
}

WebReply WebRoutes::Login(const WebRequest& request, int64_t nowMs) {
  // Another site's page could otherwise log the sysop's browser into a session of its choosing.
  if (!PostedFromThisSite(request.origin, request.fetchSite, request.host)) {
    return Plain(403, "Log in from the console's own login page.");
  }
  // Size and type are checked before anything is parsed. These refusals, like the one above for a
  // foreign page, do not count as failed logins.
  if (request.body.size() > kMaxLoginBody ||
      !request.contentType.starts_with("application/x-www-form-urlencoded")) {
    return Plain(400, "Log in with the form's token field.");
  }
  std::string node = QueryNode(request.body);
  std::string code = FormField(request.body, "code");
  std::string token = FormField(request.body, "token");
  std::optional<WebRole> role;
  // A code that is present decides alone: the token is not looked at, even if the code is wrong.
  // The role stays unset unless one of the branches accepts.
  if (!code.empty()) {
    if (codes_.Take(code, nowMs)) role = WebRole::kSysop;
  } else if (TokenMatches(access_.token, token)) {
    // An empty viewerToken means no viewer logins, so it is never compared; otherwise a form
    // without a token could match it.
    role = WebRole::kSysop;
  } else if (!access_.viewerToken.empty() && TokenMatches(access_.viewerToken, token)) {
    role = WebRole::kViewer;
  }
  // Failures slow the guesses from their address, but never lock the right token out.
  bool limited = limiter_.Limited(request.peer, nowMs);
  WebReply reply;
  if (role) {
    reply = SeeOther(node.empty() ? "./" : "./?node=" + node);
    reply.headers.emplace_back("Set-Cookie",
                               SessionCookieHeader(sessions_.Open(nowMs, *role), Secure(request)));
  } else {
    // The limit was read before this failure is recorded, so the attempt that reaches the limit
    // still gets 403 and the next one gets 429.
    limiter_.Failed(request.peer, nowMs);
    reply = limited
                ? LoginPage(429, "Too many wrong tokens from your address: wait a minute.", node)
            : !code.empty()
                ? LoginPage(403, "That login code is used or too old: ask for a new one.", node)
                : LoginPage(403, "That is not the token.", node);
  }
  // Applies to successful logins as well, so a right token from a limited address is answered late
  // but still answered.
  if (limited) reply.delayMs = kLimitedLoginDelayMs;
  return reply;
}

WebReply WebRoutes::Logout(const WebRequest& request) {
  // Another site's page must not log the sysop out either.
  if (!PostedFromThisSite(request.origin, request.fetchSite, request.host)) {
    return Plain(403, "Log out from the console's own page.");
  }
  // No session check here: Handle has already refused requests without a live one. The session is
  // closed on the server as well as in the browser, so a copied cookie stops working too.
  WebReply reply = SeeOther("login");
  if (std::optional<std::string> id = CookieValue(request.cookie, kSessionCookie)) {
    sessions_.Close(*id);
    reply.endedSession = *id;
  }
  reply.headers.emplace_back("Set-Cookie", ClearedSessionCookieHeader(Secure(request)));
  return reply;
}

// Handle calls this only after the cookie check, with the same nowMs. /ws and /logout come before
// the general method test because each has its own rule: an upgrade must be GET, not HEAD, and a
// logout must be POST.
WebReply WebRoutes::Authorised(const WebRequest& request, const std::string& path, int64_t nowMs) {
  bool get = request.method == "GET" || request.method == "HEAD";
  if (path == "/ws") {
    if (!request.upgrade || request.method != "GET") return Plain(400, "WebSocket only.");
    // A page of another site cannot reach the console through the sysop's browser.
    if (!OriginMatches(request.origin, request.host)) return Plain(403, "Wrong origin.");
    WebReply reply;
    reply.acceptUpgrade = true;
    reply.session = CookieValue(request.cookie, kSessionCookie).value_or("");
    // The role was fixed when the session was opened, so it is read back from the registry and not
    // from the request.
    if (std::optional<StoredSession> session = sessions_.Find(reply.session, nowMs)) {
      reply.role = session->role;
    }
    return reply;
  }
  if (path == "/logout") {
    return request.method == "POST" ? Logout(request) : Plain(405, "POST only.");
  }
  if (!get) return Plain(405, "Not here.");
  if (path == "/api/nodes") {
    WebReply reply;
    reply.contentType = "application/json";
    reply.body = nodeList_ ? nodeList_(nowMs) : "{\"nodes\":[]}";
    return reply;
  }
  std::string name = path == "/" ? "console.html" : path.substr(1);
  // login.html is a template whose placeholders only LoginPage fills in, so asking for it by name
  // gives 404.
  const WebAsset* asset = name == "login.html" ? nullptr : FindAsset(name);
  return asset != nullptr ? Asset(*asset) : Plain(404, "No such page.");
}

WebReply WebRoutes::Handle(const WebRequest& request, int64_t nowMs) {
  std::size_t question = request.target.find('?');
  std::string path = request.target.substr(0, question);
  std::string query = question == std::string::npos ? "" : request.target.substr(question + 1);
  // Must stay ahead of the session check, or nobody without a session could log in.
  if (path == "/login") {
    if (request.method == "POST") return Finished(Login(request, nowMs));
    if (request.method == "GET" || request.method == "HEAD") {
      return Finished(LoginPage(200, "", QueryNode(query)));
    }
    return Finished(Plain(405, "GET or POST only."));
  }
  if (!Authorised(request, nowMs)) {
    // The console's own address leads to the login page; nothing else is served.
    if (path == "/" && request.method == "GET" && !request.upgrade) {
      // Keeps the wanted node through the login: "/?node=2" leads to "login?node=2", the page
      // carries the 2 in its form, and Login sends the browser on to "./?node=2".
      std::string node = QueryNode(query);
      return Finished(SeeOther(node.empty() ? "login" : "login?node=" + node));
    }
    return Finished(Plain(401, "Log in first."));
  }
  return Finished(Authorised(request, path, nowMs));
}

}  // namespace platform::web
