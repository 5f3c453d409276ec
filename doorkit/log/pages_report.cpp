// Reading the pages back out of the door log and showing them.
#include "doorkit/log/pages_report.hpp"

#include <algorithm>
#include <map>

#include "doorkit/log/door_log_line.hpp"
#include "platform/system/error_report.hpp"
#include "platform/system/local_calendar.hpp"
#include "platform/system/log_appender.hpp"
#include "platform/system/standard_output.hpp"

namespace doorkit {

namespace {

// Reads the whole log, pairs pages with their outcomes and prints them as a table. RunPagesReport
// passes the text to PagesOfLog, which walks it once from the top, so the order of lines in the
// log decides which event closes which page; PagesTable then filters, sorts and lays out. Records
// keep values as logged, control bytes included, and escaping happens just before display, so a
// new column of logged text needs EscapeForTerminal as well.
constexpr std::size_t kCallerColumnMax = 30;

// Characters as a terminal shows them: UTF-8 sequences count once.
std::size_t DisplayWidth(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx and are passed over, so the two bytes of é count as
  // one.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Padded(std::string text, std::size_t width) {
  std::size_t shown = DisplayWidth(text);
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

// At most width characters, the last one an ellipsis when cut.
std::string Cut(const std::string& text, std::size_t width) {
  if (DisplayWidth(text) <= width) return text;
  std::string out;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Stops at the first byte of character number width: for 30, 29 whole characters stay and the
    // ellipsis is the 30th.
    if ((text[i] & 0xC0) != 0x80 && ++shown == width) break;
    out += text[i];
  }
  return out + "\u2026";
}

std::string OutcomeText(const PageRecord& page) {
  switch (page.outcome) {
    case PageOutcome::kAnswered:
      if (page.answeredAfter.empty()) return "yes";
      return "yes (after " + EscapeForTerminal(page.answeredAfter) + ")";
    case PageOutcome::kNotAnswered:
      return "no";
    case PageOutcome::kOpen:
      break;
  }
  return "no (still paging?)";
}

}  // namespace

std::vector<PageRecord> PagesOfLog(std::string_view logText) {
  std::vector<PageRecord> pages;
  // An index, not a pointer, because pages may move its records as it grows.
  std::map<std::string, std::size_t> openByNode;  // node -> index of its open page
  auto close = [&](const std::string& node, PageOutcome outcome, std::string after) {
    auto open = openByNode.find(node);
    // A node with no open page is left alone, so a call-end after page-answered does not turn the
    // answer into a no.
    if (open == openByNode.end()) return;
    pages[open->second].outcome = outcome;
    pages[open->second].answeredAfter = std::move(after);
    openByNode.erase(open);
  };
  while (!logText.empty()) {
    std::size_t end = logText.find('\n');
    std::string_view text = logText.substr(0, end);
    logText.remove_prefix(end == std::string_view::npos ? logText.size() : end + 1);
    std::optional<LogLine> line = ParseLogLine(text);
    if (!line) continue;
    std::string node = line->Get("node").value_or("-");
    std::string event = line->Get("event").value_or("");
    if (event == "page") {
      // A node has at most one open page, so a new page ends the one before it as unanswered.
      close(node, PageOutcome::kNotAnswered, "");
      PageRecord page;
      page.time = line->time;
      page.epochSeconds = LogTimeToEpoch(line->time).value_or(0);
      page.node = node;
      page.caller = line->Get("caller").value_or("");
      page.reason = line->Get("reason").value_or("");
      openByNode[node] = pages.size();
      pages.push_back(std::move(page));
    } else if (event == "page-answered") {
      close(node, PageOutcome::kAnswered, line->Get("after").value_or(""));
    } else if (event == "page-not-answered" || event == "call-start" || event == "call-end") {
      // A call-start gets here with a page still open when the node's earlier run logged no end.
      close(node, PageOutcome::kNotAnswered, "");
    }
  }
  return pages;
}

std::string PagesTable(const std::vector<PageRecord>& pages, std::optional<int64_t> fromEpoch) {
  // Points into pages, which must stay unchanged until the table is built.
  std::vector<const PageRecord*> shown;
  for (const PageRecord& page : pages) {
    if (!fromEpoch || page.epochSeconds >= *fromEpoch) shown.push_back(&page);
  }
  if (shown.empty()) return fromEpoch ? "No pages in that time.\n" : "No pages in the log.\n";
  // Newest first; pages of the same second, or of nodes whose clocks disagree, later in the log
  // first.
  std::reverse(shown.begin(), shown.end());
  // Compares instants, not the text: 10:30+02:00 is 08:30 UTC and so comes above 09:00+01:00,
  // which is 08:00 UTC.
  std::stable_sort(shown.begin(), shown.end(), [](const PageRecord* a, const PageRecord* b) {
    return a->epochSeconds > b->epochSeconds;
  });
  // The starting widths are those of the headings Node, Caller and Answered.
  std::size_t nodeWidth = 4, callerWidth = 6, answeredWidth = 8;
  for (const PageRecord* page : shown) {
    nodeWidth = std::max(nodeWidth, DisplayWidth(EscapeForTerminal(page->node)));
    // Measured after escaping and cutting, as printed: one ESC byte takes four columns as \x1b.
    callerWidth =
        std::max(callerWidth, DisplayWidth(Cut(EscapeForTerminal(page->caller), kCallerColumnMax)));
    answeredWidth = std::max(answeredWidth, DisplayWidth(OutcomeText(*page)));
  }
  auto row = [&](std::string when, std::string node, std::string caller, std::string answered,
                 const std::string& reason) {
    return Padded(std::move(when), 25) + "  " + Padded(std::move(node), nodeWidth) + "  " +
           Padded(std::move(caller), callerWidth) + "  " +
           Padded(std::move(answered), answeredWidth) + "  " + reason + "\n";
  };
  std::string table = row("When", "Node", "Caller", "Answered", "Reason");
  for (const PageRecord* page : shown) {
    // The time of a record from PagesOfLog needs no escaping, since ParseLogLine lets in nothing
    // but digits and fixed punctuation there.
    table += row(page->time, EscapeForTerminal(page->node),
                 Cut(EscapeForTerminal(page->caller), kCallerColumnMax), OutcomeText(*page),
                 EscapeForTerminal(page->reason));
  }
  return table;
}

int RunPagesReport(const CommandLine& commandLine) {
  std::string text, error;
  if (!platform::ReadWholeFile(commandLine.logFile, &text, &error)) {
    platform::ReportOnStandardError("parleybox: --pages: " + commandLine.logFile + ": " + error +
                                    "\n");
    return 1;
  }
  std::optional<int64_t> from;
  if (commandLine.sinceSeconds) from = platform::EpochSecondsNow() - *commandLine.sinceSeconds;
  // A failed write also gives exit code 1, so a truncated table does not pass for success.
  return platform::WriteStandardOutput(PagesTable(PagesOfLog(text), from)) ? 0 : 1;
}

}  // namespace doorkit
