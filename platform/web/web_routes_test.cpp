// Who gets in: the login with its cookie, every path refused without it, the Origin of an
// upgrade, the limit on wrong tokens, and the node list behind the login.
#include "platform/web/web_routes.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "test_support/temp_directory.hpp"

namespace platform::web {
namespace {

// Drives WebRoutes through Handle with hand-made requests and invented times, so expiry and rate
// limits are tested without waiting. Get builds the basic request and Login turns it into a form
// post; the fixture's LogIn goes one step further and returns the cookie that later requests
// carry. Each fixture test starts with fresh routes that keep sessions in memory only. The tests
// outside the fixture build their own routes, for viewer tokens and for sessions kept in a file
// across a restart.
constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

// Gives the first header of that exact name, or an empty string when there is none, so comparing
// with "" is how the tests say that a header is absent.
std::string HeaderOf(const WebReply& reply, std::string_view name) {
  for (const auto& [n, v] : reply.headers) {
    if (n == name) return v;
  }
  return {};
}

// The host is the one that origins in the tests are measured against, port included. Origin and
// fetchSite stay empty, as from a client that is not a browser, unless a test sets them.
WebRequest Get(std::string target, std::string cookie = "") {
  WebRequest r;
  r.method = "GET";
  r.target = std::move(target);
  r.host = "bbs.example:8443";
  r.cookie = std::move(cookie);
  r.peer = "192.0.2.7";
  return r;
}

// The extra text is appended as it stands, so it has to start with "&" and be encoded already. The
// peer matters because failures are counted by address.
WebRequest Login(std::string_view token, std::string peer = "192.0.2.7", std::string extra = "") {
  WebRequest r = Get("/login");
  r.method = "POST";
  r.contentType = "application/x-www-form-urlencoded";
  r.body = "token=" + std::string(token) + extra;
  r.peer = std::move(peer);
  return r;
}

class WebRoutesTest : public testing::Test {
 protected:
  // The cookie header a browser sends back after logging in.
  std::string LogIn(int64_t now = 1000) {
    // Fails the calling test if the login does not succeed. Only the name=value part before the
    // first ";" is returned, since a browser does not send the attributes back.
    WebReply reply = routes.Handle(Login(kToken), now);
    EXPECT_EQ(reply.status, 303);
    std::string cookie = HeaderOf(reply, "Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
  }

  // The node list puts the time it was given into its JSON, so a test can see that Handle passes
  // its own nowMs on.
  WebRoutes routes{std::string(kToken), false,
                   [](int64_t now) { return "{\"nodes\":[],\"at\":" + std::to_string(now) + "}"; }};
};

TEST_F(WebRoutesTest, TheRightTokenGivesASessionCookie) {
  WebReply reply = routes.Handle(Login(kToken, "192.0.2.7", "&node=3"), 1000);
  EXPECT_EQ(reply.status, 303);
  EXPECT_EQ(HeaderOf(reply, "Location"), "./?node=3");
  std::string cookie = HeaderOf(reply, "Set-Cookie");
  EXPECT_TRUE(cookie.starts_with("parleybox_session=")) << cookie;
  EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos) << cookie;
  EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "not without TLS: " << cookie;
  // 18 is the length of "parleybox_session=", so this cuts out the bare identifier.
  std::string id = cookie.substr(18, cookie.find(';') - 18);
  EXPECT_EQ(id.size(), 64u);

  // Another cookie comes first in the header, so the session has to be found by name and not by
  // position.
  WebReply page = routes.Handle(Get("/?node=3", "theme=dark; parleybox_session=" + id), 2000);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("console.js"), std::string::npos);
  EXPECT_NE(HeaderOf(page, "Content-Security-Policy"), "");

  // A second login is a second session; a node that is not a number is not carried along.
  WebReply other = routes.Handle(Login(kToken, "192.0.2.7", "&node=..%2Fx"), 3000);
  // 82 is 18 for the name and "=" plus 64 for the identifier. The attributes after that are left
  // out, as both logins share them.
  EXPECT_NE(HeaderOf(other, "Set-Cookie").substr(0, 82), cookie.substr(0, 82));
  // "..%2Fx" decodes to "../x", which is not all digits, so the redirect has no node.
  EXPECT_EQ(HeaderOf(other, "Location"), "./");
}

TEST_F(WebRoutesTest, UnderTlsTheCookieIsSecure) {
  // The second argument says that the server itself uses TLS, which is enough for the attribute
  // although the request's own secure flag is false.
  WebRoutes secure{std::string(kToken), true, nullptr};
  std::string cookie = HeaderOf(secure.Handle(Login(kToken), 0), "Set-Cookie");
  EXPECT_TRUE(cookie.ends_with("; Secure")) << cookie;
}

TEST_F(WebRoutesTest, WithoutTheCookieOnlyTheLoginPageIsServed) {
  WebReply login = routes.Handle(Get("/login?node=2"), 0);
  EXPECT_EQ(login.status, 200);
  EXPECT_NE(login.body.find("name=\"token\""), std::string::npos);
  EXPECT_NE(login.body.find("value=\"2\""), std::string::npos);
  // Its script runs by the nonce that this answer alone carries.
  std::string csp = HeaderOf(login, "Content-Security-Policy");
  // Skips the 7 characters of "'nonce-" and takes the 32 of the nonce, then looks for the same
  // text in the page, since the header and the markup must agree.
  std::string nonce = csp.substr(csp.find("'nonce-") + 7, 32);
  EXPECT_NE(login.body.find("nonce=\"" + nonce + "\""), std::string::npos) << csp;
  // No "{{" may remain, which shows that every placeholder in the template was filled in, the
  // empty message included.
  EXPECT_EQ(login.body.find("{{"), std::string::npos);

  // The login must not lose the node asked for, and the redirect's body must give away nothing of
  // the console page.
  WebReply root = routes.Handle(Get("/?node=2"), 0);
  EXPECT_EQ(root.status, 303);
  EXPECT_EQ(HeaderOf(root, "Location"), "login?node=2");
  EXPECT_EQ(root.body.find("console.js"), std::string::npos);

  WebRequest upgrade = Get("/ws");
  upgrade.upgrade = true;
  upgrade.origin = "https://bbs.example:8443";
  WebRequest logout = Get("/logout");
  logout.method = "POST";
  // Among these are an invented session identifier, the real token under another cookie's name,
  // and an upgrade with the right origin. All must give 401, which shows that the session is
  // checked before the path, the method or the origin.
  for (const WebRequest& r :
       {Get("/api/nodes"), Get("/console.js"), Get("/console.css"), Get("/console.html"),
        Get("/nothing"), Get("/api/nodes", "parleybox_session=made-up"),
        Get("/api/nodes", "other=" + std::string(kToken)), upgrade, logout}) {
    SCOPED_TRACE(r.target + " " + r.cookie);
    WebReply reply = routes.Handle(r, 0);
    EXPECT_EQ(reply.status, 401);
    EXPECT_FALSE(reply.acceptUpgrade);
  }
}

TEST_F(WebRoutesTest, WrongTokensAreRefusedAndLimited) {
  // An empty token, the right one without its last character, and one that differs only in the
  // case of its last letter. They are also the first three failures counted against this address,
  // all at time 1000.
  for (std::string_view wrong : {std::string_view(""), kToken.substr(0, 31),
                                 std::string_view("0123456789abcdef0123456789abcdeF")}) {
    WebReply reply = routes.Handle(Login(wrong), 1000);
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(HeaderOf(reply, "Set-Cookie"), "");
  }
  routes.Handle(Login("nope"), 2000);
  routes.Handle(Login("nope"), 3000);  // five failures in this minute
  // Past the limit wrong tokens get 429 and every answer waits, which slows guessing down...
  WebReply sixth = routes.Handle(Login("nope"), 4000);
  EXPECT_EQ(sixth.status, 429);
  EXPECT_EQ(sixth.delayMs, kLimitedLoginDelayMs);
  // Attempts made while limited are refused in the same way; the next lines rely on them not
  // extending the wait beyond the minute.
  EXPECT_EQ(routes.Handle(Login("nope"), 4500).status, 429);
  // ... but the right token still logs in, so nobody can lock the sysop out.
  WebReply right = routes.Handle(Login(kToken), 5000);
  EXPECT_EQ(right.status, 303);
  EXPECT_EQ(right.delayMs, kLimitedLoginDelayMs);
  // The first failures came at 1000, so 60'999 is one millisecond short of a full minute and the
  // address is still limited.
  EXPECT_EQ(routes.Handle(Login("nope"), 60'999).status, 429);
  // Another address is not held up at all; the minute over, neither is this one.
  EXPECT_EQ(routes.Handle(Login(kToken, "198.51.100.1"), 5000).delayMs, 0);
  // Exactly 60'000 ms after the first failures. The token is still wrong, so 403 in place of 429
  // shows that the limit is over.
  EXPECT_EQ(routes.Handle(Login("nope"), 61'000).status, 403);
  EXPECT_EQ(routes.Handle(Login(kToken), 61'000).delayMs, 0);
  // Wrong forms are no logins at all.
  WebRequest json = Login(kToken, "203.0.113.9");
  // The token is right and the address is new, so the 400 can only come from the content type.
  json.contentType = "application/json";
  EXPECT_EQ(routes.Handle(json, 62'000).status, 400);
}

TEST_F(WebRoutesTest, FailuresBelowTheLimitLeaveTheDoorOpen) {
  // One failure fewer than the limit, a millisecond apart, so they all fall within the same
  // minute.
  for (int i = 0; i < kMaxLoginFailures - 1; ++i) routes.Handle(Login("nope"), 1000 + i);
  EXPECT_EQ(routes.Handle(Login(kToken), 2000).status, 303);
}

TEST_F(WebRoutesTest, UpgradesNeedTheirOwnOrigin) {
  std::string cookie = LogIn();
  struct Case {
    std::string origin;
    bool accepted;
  };
  // The scheme and the letter case of the host do not matter, but the port does, and the host must
  // match as a whole, not just at its start. An empty origin is refused here, unlike for a login,
  // because browsers send one with every WebSocket handshake.
  const Case cases[] = {
      {"https://bbs.example:8443", true},
      {"http://BBS.example:8443", true},
      {"https://bbs.example", false},
      {"https://evil.example", false},
      {"https://bbs.example:8443.evil.example", false},
      {"null", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    // The cookie is valid in each case, so a refusal comes from the origin check as 403 and not
    // from the session check as 401.
    WebRequest r = Get("/ws", cookie);
    r.upgrade = true;
    r.origin = c.origin;
    WebReply reply = routes.Handle(r, 2000);
    EXPECT_EQ(reply.acceptUpgrade, c.accepted);
    // An accepted upgrade keeps the reply's default status of 200; acceptUpgrade is what tells the
    // caller to go on with the handshake.
    EXPECT_EQ(reply.status, c.accepted ? 200 : 403);
  }
  // Not an upgrade at all.
  EXPECT_FALSE(routes.Handle(Get("/ws", cookie), 2000).acceptUpgrade);
}

TEST_F(WebRoutesTest, NodeListAndTheSessionsEnd) {
  std::string cookie = LogIn(1000);
  WebReply nodes = routes.Handle(Get("/api/nodes", cookie), 5000);
  EXPECT_EQ(nodes.status, 200);
  EXPECT_EQ(nodes.contentType, "application/json");
  EXPECT_EQ(nodes.body, "{\"nodes\":[],\"at\":5000}");
  EXPECT_EQ(HeaderOf(nodes, "Cache-Control"), "no-store");
  // With a session an unknown path gives 404; without one the same path gives 401, so an outsider
  // cannot tell which paths exist.
  EXPECT_EQ(routes.Handle(Get("/nothing", cookie), 5000).status, 404);
  WebRequest post = Get("/api/nodes", cookie);
  post.method = "POST";
  EXPECT_EQ(routes.Handle(post, 5000).status, 405);

  // A week on the session is over.
  EXPECT_EQ(routes.Handle(Get("/api/nodes", cookie), 1000 + kSessionLifetimeMs).status, 401);

  // Time steps back to 2000 after the expiry check. That works because the routes know only the
  // time passed to them.
  std::string second = LogIn(2000);
  WebRequest logout = Get("/logout", second);
  logout.method = "POST";
  WebReply out = routes.Handle(logout, 3000);
  EXPECT_EQ(out.status, 303);
  EXPECT_NE(HeaderOf(out, "Set-Cookie").find("Max-Age=0"), std::string::npos);
  // The old cookie is sent again on purpose: the session must be gone on the server, not merely
  // cleared in the browser.
  EXPECT_EQ(routes.Handle(Get("/api/nodes", second), 3001).status, 401);
}

TEST_F(WebRoutesTest, LoginAndLogoutOnlyFromTheConsolesOwnPages) {
  struct Case {
    std::string origin;
    std::string fetchSite;
    bool accepted;
  };
  // An origin that names a host decides by itself. When it is empty or "null", fetchSite decides,
  // and only "same-origin" passes: "same-site" would let in a page on a sibling subdomain. With
  // both empty the request is accepted; with "null" and no fetchSite it is refused.
  const Case cases[] = {
      {"https://bbs.example:8443", "", true},
      {"", "same-origin", true},
      {"", "", true},  // no browser sent it
      {"https://evil.example", "", false},
      {"https://sub.bbs.example:8443", "same-site", false},
      {"null", "", false},
      {"null", "same-origin", true},  // a page with no-referrer
      {"null", "cross-site", false},
      {"", "same-site", false},
      {"", "cross-site", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin + " " + c.fetchSite);
    WebRequest login = Login(kToken, "192.0.2." + std::to_string(&c - cases));
    login.origin = c.origin;
    login.fetchSite = c.fetchSite;
    WebReply in = routes.Handle(login, 1000);
    EXPECT_EQ(in.status, c.accepted ? 303 : 403);
    EXPECT_EQ(HeaderOf(in, "Set-Cookie").empty(), !c.accepted);

    // A separate login without an origin, so there is a session to log out of even in the cases
    // where the login above was refused.
    std::string cookie = LogIn();
    WebRequest logout = Get("/logout", cookie);
    logout.method = "POST";
    logout.origin = c.origin;
    logout.fetchSite = c.fetchSite;
    WebReply out = routes.Handle(logout, 2000);
    EXPECT_EQ(out.status, c.accepted ? 303 : 403);
    EXPECT_EQ(out.endedSession.empty(), !c.accepted);
    // Checks the effect and not just the status: after a refused logout the session must still
    // work.
    EXPECT_EQ(routes.Handle(Get("/api/nodes", cookie), 2001).status, c.accepted ? 401 : 200);
  }
}

TEST_F(WebRoutesTest, ALoginCodeWorksOnceWithinTenMinutes) {
  std::string code = routes.IssueLoginCode(1000);
  // This code is never tried before its time runs out, so its refusal below is due to age alone
  // and not to use. At exactly kLoginCodeLifetimeMs after issue it is already too old.
  std::string stale = routes.IssueLoginCode(1000);
  // The token field is sent empty, so the code alone opens the session.
  WebReply first = routes.Handle(Login("", "192.0.2.7", "&code=" + code), 2000);
  EXPECT_EQ(first.status, 303);
  EXPECT_TRUE(HeaderOf(first, "Set-Cookie").starts_with("parleybox_session="));
  EXPECT_EQ(routes.Handle(Login("", "192.0.2.7", "&code=" + code), 3000).status, 403);
  EXPECT_EQ(
      routes.Handle(Login("", "192.0.2.7", "&code=" + stale), 1000 + kLoginCodeLifetimeMs).status,
      403);
  // A code is no token, and the token is no code.
  EXPECT_EQ(routes.Handle(Login(routes.IssueLoginCode(5000)), 5000).status, 403);
  // The four refused logins in this test share one address and stay under the limit of five
  // failures, so each gives 403 and not 429.
  EXPECT_EQ(routes.Handle(Login("", "192.0.2.7", "&code=" + std::string(kToken)), 5000).status,
            403);
}

TEST(WebRoutesAccess, TheViewerTokenGivesAViewerSession) {
  WebAccess access;
  access.token = kToken;
  access.viewerToken = "fedcba9876543210fedcba9876543210";
  WebRoutes routes{access, nullptr};
  // Takes the whole way from token to role: logs in, opens a WebSocket with the cookie received,
  // and returns the role in the upgrade's reply, which is where the caller learns it.
  auto roleOf = [&](std::string_view token) {
    WebReply in = routes.Handle(Login(token), 1000);
    EXPECT_EQ(in.status, 303);
    std::string cookie = HeaderOf(in, "Set-Cookie");
    WebRequest upgrade = Get("/ws", cookie.substr(0, cookie.find(';')));
    upgrade.upgrade = true;
    upgrade.origin = "https://bbs.example:8443";
    WebReply reply = routes.Handle(upgrade, 2000);
    EXPECT_TRUE(reply.acceptUpgrade);
    // The reply must name the very session the login opened; the socket is tied to it by this
    // identifier.
    EXPECT_EQ(reply.session, cookie.substr(18, cookie.find(';') - 18));
    return reply.role;
  };
  EXPECT_EQ(roleOf("fedcba9876543210fedcba9876543210"), WebRole::kViewer);
  EXPECT_EQ(roleOf(kToken), WebRole::kSysop);
  // Without a viewer token, an empty one opens nothing.
  WebRoutes sysopOnly{std::string(kToken), false, nullptr};
  // These routes have an empty viewer token, and an empty token is sent. The two must not count as
  // a match.
  EXPECT_EQ(sysopOnly.Handle(Login(""), 1000).status, 403);
}

TEST(WebRoutesAccess, SessionsOutliveARestartUntilTheyEnd) {
  test_support::TempWorkingDirectory dir;
  // The test creates neither "state" nor "parleybox" inside the directory; the file is still
  // expected to exist after the logins.
  std::string file = (dir.path() / "state" / "parleybox" / "web-sessions").string();
  std::vector<std::string> reports;
  // Gives each WebRoutes its own settings, while all of them share the one file and the one list
  // of reports. Building a new WebRoutes from it stands for a restart.
  auto access = [&] {
    WebAccess kept;
    kept.token = kToken;
    kept.sessionFile = file;
    kept.report = [&](const std::string& why) { reports.push_back(why); };
    return kept;
  };
  std::string kept;
  std::string ended;
  {
    // Lives only inside this block, so it is gone before the next routes read the file.
    WebRoutes before{access(), nullptr, 0};
    auto logIn = [&] {
      std::string cookie = HeaderOf(before.Handle(Login(kToken), 1000), "Set-Cookie");
      return cookie.substr(0, cookie.find(';'));
    };
    kept = logIn();
    ended = logIn();
    WebRequest logout = Get("/logout", ended);
    logout.method = "POST";
    EXPECT_EQ(before.Handle(logout, 2000).status, 303);
  }
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(file);
  std::stringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  // Searches for the identifier without the cookie's name, since the name would never be in the
  // file and the check would pass for the wrong reason.
  EXPECT_EQ(text.find(kept.substr(18)), std::string::npos) << "only hashes are kept";
  // Two sessions were opened and one was ended, so one line must be left.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;

  WebRoutes after{access(), nullptr, 3000};
  EXPECT_EQ(after.Handle(Get("/api/nodes", kept), 3000).status, 200);
  EXPECT_EQ(after.Handle(Get("/api/nodes", ended), 3000).status, 401);
  // Expired, the session is gone from the file too.
  EXPECT_EQ(after.Handle(Get("/api/nodes", kept), 1000 + kSessionLifetimeMs).status, 401);
  // At 4000 the session would still be within its lifetime, so the 401 shows that the expiry above
  // removed it from the file and not only from memory.
  EXPECT_EQ(WebRoutes(access(), nullptr, 0).Handle(Get("/api/nodes", kept), 4000).status, 401);
  EXPECT_TRUE(reports.empty());

  // A file that others could write lets nobody in, and says so.
  WebRoutes again{access(), nullptr, 5000};
  std::string cookie = HeaderOf(again.Handle(Login(kToken), 5000), "Set-Cookie");
  // 0622 gives group and others write permission. The file holds a live session at this point, so
  // the refusal that follows is due to the mode and not to an empty file.
  chmod(file.c_str(), 0622);
  WebRoutes wary{access(), nullptr, 6000};
  EXPECT_EQ(wary.Handle(Get("/api/nodes", cookie.substr(0, cookie.find(';'))), 6000).status, 401);
  // One report for the one file refused; the earlier check that the list was empty makes this
  // count exact.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("not a private file"), std::string::npos) << reports[0];
}

TEST(WebForms, FieldsAndNodes) {
  // "%2B" becomes a plus and stays one, the bare "+" becomes a space, and "%zz" is kept because z
  // is not a hex digit.
  EXPECT_EQ(FormField("a=1&token=ab%2Bc+d%zz&b=", "token"), "ab+c d%zz");
  // The field's name can be encoded too: %65 is 6 * 16 + 5 = 101, the letter e.
  EXPECT_EQ(FormField("tok%65n=x", "token"), "x");
  EXPECT_EQ(FormField("token", "token"), "");
  EXPECT_EQ(FormField("b=%", "b"), "%");
  EXPECT_EQ(QueryNode("node=12"), "12");
  // The minus sign is no digit, so the whole value is dropped and not trimmed to 1.
  EXPECT_EQ(QueryNode("x=1&node=-1"), "");
  EXPECT_EQ(QueryNode("node=123456"), "");
  EXPECT_EQ(QueryNode(""), "");
}

}  // namespace
}  // namespace platform::web
