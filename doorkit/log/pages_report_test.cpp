// parleybox --pages: pages paired with their answers across nodes that share a log, the table
// newest first and --since.
#include "doorkit/log/pages_report.hpp"

#include <gtest/gtest.h>

namespace doorkit {
namespace {

// Two nodes sharing one log, a line torn by something else, a page closed by the end of its call
// and one still open.
constexpr std::string_view kLog =
    "2026-12-24T08:00:00+01:00 node=1 caller=\"Ada Lovelace\" event=call-start line=stdio "
    "rate=115200\n"
    "2026-12-24T08:01:00+01:00 node=1 caller=\"Ada Lovelace\" event=page reason=\"Printer on "
    "fire\" notify=started\n"
    "2026-12-24T08:01:30+01:00 node=2 caller=\"Bob \\x1b[2J\" event=page reason=\"hi\\nthere\" "
    "notify=off\n"
    "2026-12-24T08:01:42+01:00 node=1 caller=\"Ada Lovelace\" event=page-answered after=42s\n"
    "garbage that is no log line\n"
    "2026-12-24T08:02:30+01:00 node=2 caller=\"Bob \\x1b[2J\" event=page-not-answered "
    "waited=60s\n"
    "2026-12-24T09:00:00+01:00 node=2 caller=Carol event=page reason=again notify=off\n"
    "2026-12-24T09:00:05+01:00 node=2 caller=Carol event=call-end cause=carrier-loss exit=0\n"
    "2026-12-24T10:30:00+02:00 node=1 caller=Dave event=page reason=now notify=off\n";

TEST(PagesReport, PagesArePairedWithTheirOwnNodesAnswers) {
  std::vector<PageRecord> pages = PagesOfLog(kLog);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0], (PageRecord{"2026-12-24T08:01:00+01:00", 1798095660, "1", "Ada Lovelace",
                                  "Printer on fire", PageOutcome::kAnswered, "42s"}));
  EXPECT_EQ(pages[1].caller, "Bob \x1b[2J");
  EXPECT_EQ(pages[1].reason, "hi\nthere");
  EXPECT_EQ(pages[1].outcome, PageOutcome::kNotAnswered);
  EXPECT_EQ(pages[2].outcome, PageOutcome::kNotAnswered) << "the call ended first";
  EXPECT_EQ(pages[3].outcome, PageOutcome::kOpen);
}

TEST(PagesReport, TheTableIsNewestFirstWithControlBytesShownAsEscapes) {
  std::string table = PagesTable(PagesOfLog(kLog), std::nullopt);
  EXPECT_EQ(table,
            "When                       Node  Caller        Answered            Reason\n"
            "2026-12-24T10:30:00+02:00  1     Dave          no (still paging?)  now\n"
            "2026-12-24T09:00:00+01:00  2     Carol         no                  again\n"
            "2026-12-24T08:01:30+01:00  2     Bob \\x1b[2J   no                  hi\\nthere\n"
            "2026-12-24T08:01:00+01:00  1     Ada Lovelace  yes (after 42s)     Printer on fire\n");
  // 10:30+02:00 is 08:30 UTC, half an hour after 09:00+01:00.
  std::string since = PagesTable(PagesOfLog(kLog), 1798099200);  // 08:00 UTC
  EXPECT_EQ(since.find("Ada"), std::string::npos);
  EXPECT_NE(since.find("Carol"), std::string::npos);
  EXPECT_NE(since.find("Dave"), std::string::npos);
  EXPECT_EQ(PagesTable({}, std::nullopt), "No pages in the log.\n");
  EXPECT_EQ(PagesTable(PagesOfLog(kLog), 1898099200), "No pages in that time.\n");
}

TEST(PagesReport, ALogWrittenByAnythingElseSendsTheTerminalNoControlByte) {
  // Bare values are not escaped by whoever wrote them: a hand-edited or foreign log.
  std::string table = PagesTable(
      PagesOfLog("2026-12-24T08:01:00+01:00 node=1\x1b[2J caller=Ada event=page reason=r\n"
                 "2026-12-24T08:01:42+01:00 node=1\x1b[2J caller=Ada event=page-answered "
                 "after=42s\x0e\x1b]0;owned\x07\n"),
      std::nullopt);
  for (char c : table) {
    auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 || b == '\n') << "control byte " << int(b) << " in\n" << table;
  }
  EXPECT_NE(table.find("yes (after 42s\\x0e\\x1b]0;owned\\x07)"), std::string::npos) << table;
}

}  // namespace
}  // namespace doorkit
