// The console share's records, the node's description line and the socket's name, written and
// read in one place for the door, --attach and the web console.
#include "platform/share/console_share_protocol.hpp"

#include <charconv>

namespace platform::share {

namespace {

constexpr std::string_view kSocketPrefix = "node";
constexpr std::string_view kSocketSuffix = ".sock";

std::string_view ActivityWord(NodeActivity activity) {
  switch (activity) {
    case NodeActivity::kPaging:
      return "paging";
    case NodeActivity::kChatting:
      return "chatting";
    case NodeActivity::kIdle:
      break;
  }
  return "idle";
}

// Tabs and line ends would break the description's fields and its line.
std::string OneField(std::string_view text) {
  std::string field(text);
  for (char& c : field) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return field;
}

std::string Number(int value) {
  return value < 0 ? std::string() : std::to_string(value);
}

// A whole field of digits, or -1.
int ReadNumber(std::string_view text) {
  int value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return -1;
  return value;
}

// The field at the front of *line, which then starts after its tab (or is empty).
std::string_view TakeField(std::string_view* line) {
  std::size_t tab = line->find('\t');
  std::string_view field = line->substr(0, tab);
  line->remove_prefix(tab == std::string_view::npos ? line->size() : tab + 1);
  return field;
}

}  // namespace

std::string EncodeRecord(const ShareRecord& record) {
  int size = PayloadSize(record.tag);
  if (size < 0) return {};
  std::string bytes(1, static_cast<char>(record.tag));
  if (size > 0) bytes += static_cast<char>(record.a);
  if (size > 1) bytes += static_cast<char>(record.b);
  return bytes;
}

RecordRead DecodeRecord(std::string_view* bytes, ShareRecord* record) {
  if (bytes->empty()) return RecordRead::kIncomplete;
  auto tag = static_cast<uint8_t>(bytes->front());
  int size = PayloadSize(tag);
  if (size < 0) return RecordRead::kBroken;
  if (bytes->size() < static_cast<std::size_t>(size) + 1) return RecordRead::kIncomplete;
  record->tag = tag;
  record->a = size > 0 ? static_cast<uint8_t>((*bytes)[1]) : 0;
  record->b = size > 1 ? static_cast<uint8_t>((*bytes)[2]) : 0;
  bytes->remove_prefix(static_cast<std::size_t>(size) + 1);
  return RecordRead::kRecord;
}

std::string FormatNodeDescription(const NodeDescription& d) {
  std::string line = OneField(d.caller) + "\t" + Number(d.minutes) + "\t";
  line += ActivityWord(d.activity);
  if (d.activity == NodeActivity::kPaging) {
    line += "\t" + OneField(d.reason) + "\t" + Number(d.pageSeconds);
  }
  return line;
}

NodeDescription ParseNodeDescription(std::string_view line) {
  NodeDescription d;
  d.caller = std::string(TakeField(&line));
  d.minutes = ReadNumber(TakeField(&line));
  std::string_view activity = TakeField(&line);
  if (activity == "paging") {
    d.activity = NodeActivity::kPaging;
    d.reason = std::string(TakeField(&line));
    d.pageSeconds = ReadNumber(TakeField(&line));
  } else if (activity == "chatting") {
    d.activity = NodeActivity::kChatting;
  }
  return d;
}

bool SameActivity(const NodeDescription& a, const NodeDescription& b) {
  return a.caller == b.caller && a.minutes == b.minutes && a.activity == b.activity &&
         a.reason == b.reason;
}

std::string NodeSocketName(int node) {
  return std::string(kSocketPrefix) + std::to_string(node) + std::string(kSocketSuffix);
}

int NodeOfSocketName(std::string_view name) {
  if (name.size() <= kSocketPrefix.size() + kSocketSuffix.size() ||
      !name.starts_with(kSocketPrefix) || !name.ends_with(kSocketSuffix)) {
    return -1;
  }
  std::string_view digits =
      name.substr(kSocketPrefix.size(), name.size() - kSocketPrefix.size() - kSocketSuffix.size());
  // One name for each node: no leading zero (and ReadNumber takes no sign).
  if (digits.size() > 1 && digits.front() == '0') return -1;
  return ReadNumber(digits);
}

}  // namespace platform::share
