// What the web console knows of a running node, from the door's description, and the node list
// as JSON for the page and for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/share/console_share_protocol.hpp"

namespace platform::web {

struct NodeStatus {
  int node = 0;
  std::string caller;        // UTF-8
  int minutes = 0;           // time on
  std::string state;         // "menu", "paging" or "chatting"
  std::string reason;        // while paging
  int64_t pageStartMs = -1;  // on this server's monotonic clock; -1 when not paging
  bool operator==(const NodeStatus&) const = default;
};

// The node's status from the door's description, taken at nowMs.
NodeStatus NodeStatusOf(int node, const share::NodeDescription& description, int64_t nowMs);

// A JSON string literal, quotes included; bytes that are not valid UTF-8 become U+FFFD.
std::string JsonString(std::string_view utf8);
// One node as a JSON object: node, caller, minutes, state, reason, pagingSeconds (null when
// not paging).
std::string NodeJson(const NodeStatus& status, int64_t nowMs);
// {"nodes":[...]} in node order.
std::string NodeListJson(const std::vector<NodeStatus>& nodes, int64_t nowMs);

}  // namespace platform::web
