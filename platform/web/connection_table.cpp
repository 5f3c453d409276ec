// The connection table: admission, the per-address cap and the choice of who gives way.
#include "platform/web/connection_table.hpp"

#include <algorithm>

namespace platform::web {

// Decides which connections get a slot and which waiting one is given up for a newcomer. AdmitHttp
// recounts the entries on each call, and OldestWaiting picks the victim by the rising order
// number. Upgrade moves an entry out of the HTTP count, which frees room under HttpLimit. With a
// total of 64, 16 slots are reserved and HTTP connections may hold 48.
ConnectionTable::ConnectionTable(std::size_t total)
    : total_(std::max(total, kMinMaxConnections)),
      reserved_(std::max<std::size_t>(1, total_ / 4)) {}

ServerConnection* ConnectionTable::OldestWaiting(const std::string* address) const {
  ServerConnection* oldest = nullptr;
  uint64_t order = UINT64_MAX;
  for (const auto& [connection, entry] : entries_) {
    if (entry.webSocket || !entry.waiting || entry.order >= order) continue;
    if (address != nullptr && entry.address != *address) continue;
    oldest = connection;
    order = entry.order;
  }
  return oldest;
}

ConnectionTable::Admission ConnectionTable::AdmitHttp(ServerConnection* connection,
                                                      const std::string& address, bool exempt) {
  std::size_t http = 0;
  std::size_t mine = 0;
  std::map<std::string, std::size_t> waiting;
  for (const auto& [held, entry] : entries_) {
    if (entry.webSocket) continue;
    ++http;
    if (!entry.exempt && entry.address == address) ++mine;
    if (entry.waiting) ++waiting[entry.address];
  }
  ServerConnection* victim = nullptr;
  // The cap is tested before the overall limit, so an address with 8 connections can displace only
  // its own, even when the table is full.
  if (!exempt && mine >= kMaxConnectionsPerAddress) {
    // An address at its cap makes room only among its own.
    victim = OldestWaiting(&address);
    if (victim == nullptr) return {};
  } else if (http >= HttpLimit() || entries_.size() >= total_) {
    // Full: the address that holds the most waiting connections gives one up.
    auto most = std::max_element(waiting.begin(), waiting.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    // Nothing is waiting, so the newcomer is refused rather than a request in progress cut off.
    if (most == waiting.end()) return {};
    // If one address has 5 waiting and another 3, the first loses its oldest.
    victim = OldestWaiting(&most->first);
  }
  if (victim != nullptr) entries_.erase(victim);
  entries_[connection] = Entry{address, false, true, exempt, next_++};
  return {true, victim};
}

void ConnectionTable::Upgrade(ServerConnection* http, ServerConnection* webSocket) {
  auto it = entries_.find(http);
  if (it == entries_.end()) return;
  // Copied before the erase, which would leave the iterator dangling; address, exemption and order
  // carry over to the new key.
  Entry entry = it->second;
  entries_.erase(it);
  entry.webSocket = true;
  entry.waiting = false;
  entries_[webSocket] = entry;
}

void ConnectionTable::SetWaiting(ServerConnection* connection, bool waiting) {
  if (auto it = entries_.find(connection); it != entries_.end()) it->second.waiting = waiting;
}

void ConnectionTable::Remove(ServerConnection* connection) {
  entries_.erase(connection);
}

std::vector<ServerConnection*> ConnectionTable::All() const {
  std::vector<ServerConnection*> all;
  for (const auto& [connection, entry] : entries_) all.push_back(connection);
  return all;
}

}  // namespace platform::web
