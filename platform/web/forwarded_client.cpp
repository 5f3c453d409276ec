// The client's address and scheme as a trusted proxy reports them.
#include "platform/web/forwarded_client.hpp"

#include <boost/asio/ip/address.hpp>

namespace platform::web {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string CanonicalAddress(std::string_view address) {
  boost::system::error_code ec;
  boost::asio::ip::address parsed = boost::asio::ip::make_address(std::string(address), ec);
  // An empty string stands for "not an address", so a header value such as "unknown" ends here and
  // callers test only for empty.
  if (ec) return {};
  if (parsed.is_v6() && parsed.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, parsed.to_v6()).to_string();
  }
  return parsed.to_string();
}

ForwardedClient ClientBehindProxy(const std::string& peer, bool tls, std::string_view forwardedFor,
                                  std::string_view forwardedProto,
                                  const std::string& trustedProxy) {
  ForwardedClient client{CanonicalAddress(peer), tls};
  // A peer that does not parse keeps its raw text, so the result still says who connected.
  if (client.address.empty()) client.address = peer;
  if (trustedProxy.empty() || client.address != CanonicalAddress(trustedProxy)) return client;
  // The proxy appends the address it saw: the last entry is the one it vouches for.
  std::size_t comma = forwardedFor.rfind(',');
  std::string_view last =
      Trim(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
  if (std::string address = CanonicalAddress(last); !address.empty()) client.address = address;
  std::string_view proto = Trim(forwardedProto.substr(0, forwardedProto.find(',')));
  // The header can only raise the flag: a connection that came in over TLS stays https even when
  // it says "http".
  if (proto == "https") client.https = true;
  return client;
}

}  // namespace platform::web
