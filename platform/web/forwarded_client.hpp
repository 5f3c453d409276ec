// Who the client is behind a trusted reverse proxy: its address from X-Forwarded-For and whether
// it used HTTPS from X-Forwarded-Proto, believed from that proxy only.
#pragma once

#include <string>
#include <string_view>

namespace platform::web {

struct ForwardedClient {
  std::string address;
  bool https = false;
};

// The address in a canonical form ("::ffff:192.0.2.7" as "192.0.2.7"); empty when it is none.
std::string CanonicalAddress(std::string_view address);

// peer is the connection's own address; trustedProxy empty when there is none. From any other
// peer the headers are ignored, since anyone can send them.
ForwardedClient ClientBehindProxy(const std::string& peer, bool tls, std::string_view forwardedFor,
                                  std::string_view forwardedProto, const std::string& trustedProxy);

}  // namespace platform::web
