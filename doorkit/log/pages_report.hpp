// parleybox --pages: the pages of the door log in a table, newest first, with whether the sysop
// answered each: who paged while the sysop was away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/session/command_line.hpp"

namespace doorkit {

enum class PageOutcome { kAnswered, kNotAnswered, kOpen };

struct PageRecord {
  std::string time;  // as the log has it
  int64_t epochSeconds = 0;
  std::string node;
  std::string caller;  // UTF-8, as logged (control bytes and all)
  std::string reason;
  PageOutcome outcome = PageOutcome::kOpen;
  std::string answeredAfter;  // "12s" for an answered page
  bool operator==(const PageRecord&) const = default;
};

// The pages of a log's text, oldest first. A page is closed by the node's next answer, "not
// answered", call start or call end; a page the log never closes is still open. Lines the log
// could not have written are skipped.
std::vector<PageRecord> PagesOfLog(std::string_view logText);
// The table: newest first, only pages at or after the epoch second when one is given; caller
// and reason with their control bytes shown as escapes.
std::string PagesTable(const std::vector<PageRecord>& pages, std::optional<int64_t> fromEpoch);

// The tool: reads --log, prints the table; the exit code.
int RunPagesReport(const CommandLine& commandLine);

}  // namespace doorkit
