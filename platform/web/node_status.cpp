// A node's status from the door's description, and the node list written as JSON.
#include "platform/web/node_status.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/charset/utf8.hpp"

namespace platform::web {

// Turns a door's description into a node's status and writes statuses as JSON. A page's age
// becomes a start time here and an age again in NodeJson, so both need nowMs from the same clock.
// NodeListJson orders the nodes and has NodeJson write each one, with its strings quoted and
// escaped by JsonString.
NodeStatus NodeStatusOf(int node, const share::NodeDescription& d, int64_t nowMs) {
  NodeStatus s;
  s.node = node;
  s.caller = d.caller;
  s.minutes = std::max(d.minutes, 0);
  switch (d.activity) {
    case share::NodeActivity::kPaging:
      s.state = "paging";
      s.reason = d.reason;
      // A page 40 s old at 100000 ms starts at 60000; a negative age counts as 0.
      s.pageStartMs = nowMs - static_cast<int64_t>(std::max(d.pageSeconds, 0)) * 1000;
      break;
    case share::NodeActivity::kChatting:
      s.state = "chatting";
      break;
    case share::NodeActivity::kIdle:
      s.state = "menu";
      break;
  }
  return s;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  while (!utf8.empty()) {
    std::size_t n = DecodeUtf8(utf8).length;
    // Only one byte is dropped, so decoding resumes at the very next: C0 AF gives two
    // replacements.
    if (n == 0) {
      out += "\\ufffd";
      utf8.remove_prefix(1);
      continue;
    }
    // The first byte is enough to choose: a longer UTF-8 character starts above 0x7F, so it falls
    // through to the last branch whole.
    unsigned char c = static_cast<unsigned char>(utf8[0]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c == '<') {
      out += "\\u003c";  // never "</script>" in a page that embeds it
    } else {
      out.append(utf8.substr(0, n));
    }
    utf8.remove_prefix(n);
  }
  return out + "\"";
}

std::string NodeJson(const NodeStatus& s, int64_t nowMs) {
  std::string paging = s.pageStartMs < 0
                           ? "null"
                           : std::to_string(std::max<int64_t>(0, nowMs - s.pageStartMs) / 1000);
  return "{\"node\":" + std::to_string(s.node) + ",\"caller\":" + JsonString(s.caller) +
         ",\"minutes\":" + std::to_string(s.minutes) + ",\"state\":" + JsonString(s.state) +
         ",\"reason\":" + JsonString(s.reason) + ",\"pagingSeconds\":" + paging + "}";
}

std::string NodeListJson(const std::vector<NodeStatus>& nodes, int64_t nowMs) {
  // Sorting pointers leaves the caller's order alone and copies no strings.
  std::vector<const NodeStatus*> sorted;
  sorted.reserve(nodes.size());
  for (const NodeStatus& n : nodes) sorted.push_back(&n);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->node < b->node; });
  std::string out = "{\"nodes\":[";
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0) out += ',';
    out += NodeJson(*sorted[i], nowMs);
  }
  return out + "]}";
}

}  // namespace platform::web
