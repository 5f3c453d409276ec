// The listening address: the forms --web takes, and which addresses only this machine reaches.
#include "platform/web/listen_address.hpp"

#include <gtest/gtest.h>

namespace platform::web {
namespace {

TEST(ListenAddress, Forms) {
  struct Case {
    std::string text;
    std::optional<ListenAddress> address;
  };
  // The refused forms each reach a different check: a host name, an ambiguous IPv6 address, a
  // missing colon after the bracket, an empty port, a port one past 65535, a negative one and
  // trailing text.
  const Case cases[] = {
      {"8080", ListenAddress{"127.0.0.1", 8080}},
      {"0", ListenAddress{"127.0.0.1", 0}},
      {"0.0.0.0:8443", ListenAddress{"0.0.0.0", 8443}},
      {"[::1]:80", ListenAddress{"::1", 80}},
      {"[::]:443", ListenAddress{"::", 443}},
      {"localhost:8080", std::nullopt},
      {"::1:80", std::nullopt},
      {"[::1]80", std::nullopt},
      {"127.0.0.1:", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
      {"-1", std::nullopt},
      {"80x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(ParseListenAddress(c.text, &error), c.address);
    // A reason must be given exactly when parsing fails, so a success that writes one fails too.
    EXPECT_EQ(error.empty(), c.address.has_value()) << error;
  }
}

TEST(ListenAddress, Loopback) {
  for (const char* host : {"127.0.0.1", "127.8.9.10", "::1", "::ffff:127.0.0.1"}) {
    EXPECT_TRUE(IsLoopback(host)) << host;
  }
  for (const char* host : {"0.0.0.0", "::", "192.168.1.2", "128.0.0.1", "::ffff:10.0.0.1", ""}) {
    EXPECT_FALSE(IsLoopback(host)) << host;
  }
  EXPECT_EQ(HostForUrl("::1", 80), "[::1]:80");
  EXPECT_EQ(HostForUrl("10.0.0.1", 8080), "10.0.0.1:8080");
}

}  // namespace
}  // namespace platform::web
