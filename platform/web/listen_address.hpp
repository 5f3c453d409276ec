// Where the web console listens: [ADDR:]PORT, and whether that address is this machine's alone.
#pragma once

#include <optional>
#include <string>

namespace platform::web {

struct ListenAddress {
  std::string host = "127.0.0.1";  // an IPv4 or IPv6 address, without brackets
  int port = 0;
  bool operator==(const ListenAddress&) const = default;
};

// "8080", "0.0.0.0:8443", "[::1]:8080"; nothing, with the reason in *error, for anything else.
std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error);
// True for 127.0.0.0/8 and ::1 (and ::ffff:127.x.y.z), which no other machine can reach.
bool IsLoopback(const std::string& host);
// host:port as a URL writes it, IPv6 in brackets.
std::string HostForUrl(const std::string& host, int port);

}  // namespace platform::web
