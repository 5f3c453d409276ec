// Who holds the web server's connections: the cap on one address, the slots kept for logged-in
// WebSockets, and which idle connection gives way when a new one comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::web {

// What a connection offers the server: closing it, to make room or at the end.
class ServerConnection {
 public:
  virtual ~ServerConnection() = default;
  virtual void Close() = 0;
  // A session logged out: a WebSocket of that session closes.
  virtual void SessionEnded(const std::string& /*id*/) {}
};

inline constexpr std::size_t kDefaultMaxConnections = 64;
inline constexpr std::size_t kMinMaxConnections = 4;
inline constexpr std::size_t kMaxMaxConnections = 4096;
inline constexpr std::size_t kMaxConnectionsPerAddress = 8;

// Connections that have not yet sent a whole request cost an attacker nothing to hold, so they
// are the ones that give way: first one of the same address, else one of the address that holds
// the most. Logged-in WebSockets never give way, and a quarter of the slots is theirs alone.
class ConnectionTable {
 public:
  explicit ConnectionTable(std::size_t total = kDefaultMaxConnections);

  struct Admission {
    bool admitted = false;
    // Closed to make room (already out of the table); nullptr when none had to go.
    ServerConnection* evicted = nullptr;
  };
  // A new HTTP connection from address; exempt ones (the trusted proxy's) have no cap of their
  // own. It starts waiting for its request.
  Admission AdmitHttp(ServerConnection* connection, const std::string& address, bool exempt);
  // A logged-in WebSocket takes over its HTTP connection's slot.
  void Upgrade(ServerConnection* http, ServerConnection* webSocket);
  // Whether the connection waits for (the rest of) a request, and so may give way.
  void SetWaiting(ServerConnection* connection, bool waiting);
  void Remove(ServerConnection* connection);

  std::size_t Size() const { return entries_.size(); }
  std::size_t HttpLimit() const { return total_ - reserved_; }
  std::vector<ServerConnection*> All() const;

 private:
  struct Entry {
    std::string address;
    bool webSocket = false;
    bool waiting = false;
    bool exempt = false;
    uint64_t order = 0;
  };
  ServerConnection* OldestWaiting(const std::string* address) const;

  std::size_t total_;
  std::size_t reserved_;
  uint64_t next_ = 0;
  std::map<ServerConnection*, Entry> entries_;
};

}  // namespace platform::web
