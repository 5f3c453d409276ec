// Reading the door's description line and writing the node list as JSON.
#include "platform/web/node_status.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/charset/utf8.hpp"

namespace platform::web {

namespace {

std::string_view Field(std::string_view line, int index) {
  for (int i = 0; i < index; ++i) {
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    line.remove_prefix(tab + 1);
  }
  return line.substr(0, line.find('\t'));
}

int Number(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return std::max(value, 0);
}

}  // namespace

NodeStatus ParseNodeDescription(int node, std::string_view line, int64_t nowMs) {
  NodeStatus s;
  s.node = node;
  s.caller = std::string(Field(line, 0));
  s.minutes = Number(Field(line, 1));
  std::string_view state = Field(line, 2);
  if (state == "paging") {
    s.state = "paging";
    s.reason = std::string(Field(line, 3));
    s.pageStartMs = nowMs - static_cast<int64_t>(Number(Field(line, 4))) * 1000;
  } else if (state == "chatting") {
    s.state = "chatting";
  } else {
    s.state = "menu";
  }
  return s;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  while (!utf8.empty()) {
    std::size_t n = DecodeUtf8(utf8).length;
    if (n == 0) {
      out += "\\ufffd";
      utf8.remove_prefix(1);
      continue;
    }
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
  std::vector<const NodeStatus*> sorted;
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
