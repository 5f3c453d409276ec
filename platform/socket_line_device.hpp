// The caller's line on a stream socket: one the BBS handed down (--socket, DOOR32.SYS), or a
// connection the door makes to a port or Unix socket the BBS opened for it (--connect). Carrier is
// "the connection is open": end of file, a reset, EPIPE or a hang-up mean the caller is gone.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/fd_line_device.hpp"

namespace platform {

class SocketLineDevice final : public FdLineDevice {
 public:
  explicit SocketLineDevice(int fd);
  ~SocketLineDevice() override;
  // Makes the socket non-blocking for the run. False (with a reason) for a closed descriptor.
  bool Start(std::string* error);

  // Rate and format mean nothing on a socket; there is no CTS to wait for.
  void Configure(int32_t, int, int, int) override {}
  bool ClearToSend() override { return true; }

 protected:
  // Puts the descriptor's flags back (an inherited socket shares them with the BBS) and closes
  // the door's copy; the BBS's own copy keeps the caller connected.
  void Release() override;

 private:
  int fd_;
  bool started_ = false;
  int savedFlags_ = 0;
};

// The inherited socket descriptor as the caller's line; nothing, with the reason, when it is not
// an open socket.
std::unique_ptr<LineDevice> OpenSocketLine(int fd, std::string* error);

// Where --connect goes: "PORT" (this machine's loopback), "HOST:PORT" or "[IPv6]:PORT".
struct ConnectTarget {
  std::string host;  // empty: loopback
  std::string port;
  bool operator==(const ConnectTarget&) const = default;
};
std::optional<ConnectTarget> ParseConnectTarget(const std::string& text, std::string* error);

// How long a connection to the BBS may take before the door gives up.
inline constexpr int kConnectTimeoutMs = 10000;

// A target with a '/' in it is the path of a Unix domain stream socket, never a host.
inline bool IsUnixSocketPath(const std::string& target) {
  return target.find('/') != std::string::npos;
}

// Connects to the target (a Unix socket path, or an address as above) and gives the connection as
// the caller's line; nothing, with the reason, when no address of the target takes the connection
// in time.
std::unique_ptr<LineDevice> ConnectSocketLine(const std::string& target, std::string* error);

}  // namespace platform
