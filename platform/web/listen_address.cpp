// Parsing the web console's listening address.
#include "platform/web/listen_address.hpp"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

#include "platform/system/error_report.hpp"

namespace platform::web {

namespace {

// inet_pton takes numeric addresses only, so "localhost" fails here without a name lookup. The
// buffer has the size of an IPv6 address and so holds either family.
bool IsIpAddress(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

// Splits the text at the brackets or at the last colon, then checks host and port apart. With
// neither, the whole text is the port and the host keeps its default, 127.0.0.1. On success *error
// is left as it was.
std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ListenAddress> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  ListenAddress address;
  std::string portText = text;
  if (!text.empty() && text[0] == '[') {
    std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return fail("write an IPv6 address as [ADDR]:PORT, not '" + EscapeControlBytes(text) + "'");
    }
    // In "[::1]:80" the bracket closes at index 4, so the host is the 3 characters from 1 and the
    // port starts at 6.
    address.host = text.substr(1, close - 1);
    portText = text.substr(close + 2);
  } else if (std::size_t colon = text.rfind(':'); colon != std::string::npos) {
    address.host = text.substr(0, colon);
    // "::1:80" could be an address and a port, or an address alone.
    if (address.host.find(':') != std::string::npos) {
      return fail("write an IPv6 address as [ADDR]:PORT, not '" + EscapeControlBytes(text) + "'");
    }
    portText = text.substr(colon + 1);
  }
  if (!IsIpAddress(address.host)) {
    return fail("the address is an IP address such as 127.0.0.1 or [::1], not '" +
                EscapeControlBytes(address.host) + "'");
  }
  int port = -1;
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // from_chars stops at the first character it cannot use, so "80x" is caught by end; empty or
  // overflowing text is caught by ec, and "-1" parses but fails the range.
  if (ec != std::errc() || end != portText.data() + portText.size() || port < 0 || port > 65535) {
    return fail("the port is a number from 0 to 65535, not '" + EscapeControlBytes(portText) + "'");
  }
  address.port = port;
  return address;
}

bool IsLoopback(const std::string& host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  // A mapped address carries its IPv4 part in bytes 12 to 15, so byte 12 is the first octet.
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// Takes the host without brackets, as ListenAddress keeps it; a colon in it is what marks IPv6.
std::string HostForUrl(const std::string& host, int port) {
  bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace platform::web
