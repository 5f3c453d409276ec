// The client behind a trusted proxy: its headers believed from that proxy and from no one else.
#include "platform/web/forwarded_client.hpp"

#include <gtest/gtest.h>

namespace platform::web {
namespace {

TEST(ForwardedClient, OnlyTheTrustedProxyIsBelieved) {
  struct Case {
    std::string peer;
    std::string forwardedFor;
    std::string proto;
    std::string trusted;
    std::string address;
    bool https;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", "198.51.100.4", "https", "127.0.0.1", "198.51.100.4", true},
      // nginx's $proxy_add_x_forwarded_for: what the client claimed, then what nginx saw
      {"127.0.0.1", "10.9.9.9, 198.51.100.4", "http", "127.0.0.1", "198.51.100.4", false},
      {"::ffff:127.0.0.1", " 2001:db8::7 ", "https", "127.0.0.1", "2001:db8::7", true},
      // from anyone else, or with no proxy named, the headers change nothing
      {"192.0.2.9", "198.51.100.4", "https", "127.0.0.1", "192.0.2.9", false},
      {"127.0.0.1", "198.51.100.4", "https", "", "127.0.0.1", false},
      // a header that names no address leaves the proxy's own
      {"127.0.0.1", "unknown", "", "127.0.0.1", "127.0.0.1", false},
      {"127.0.0.1", "", "https", "127.0.0.1", "127.0.0.1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peer + " / " + c.forwardedFor);
    ForwardedClient client = ClientBehindProxy(c.peer, false, c.forwardedFor, c.proto, c.trusted);
    EXPECT_EQ(client.address, c.address);
    EXPECT_EQ(client.https, c.https);
  }
  EXPECT_TRUE(ClientBehindProxy("192.0.2.9", true, "", "http", "127.0.0.1").https);
}

}  // namespace
}  // namespace platform::web
