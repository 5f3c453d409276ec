// The line layout: word wrap at column 80, both sides' special keys, the once-a-minute status
// refresh, the silent end on carrier loss, and the end of the chat.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/vterm_screen.hpp"

namespace doorkit {
namespace {

std::string RowOf(const platform::Console& console, int y) {
  std::string s;
  for (int x = 1; x <= 80; ++x) s += static_cast<char>(console.CharAt(x, y));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

struct WrapCase {
  const char* name;
  std::string typed;
  std::string row1, row2;
};
// A named function, not a lambda: the test macros' own parameter would shadow a lambda's.
std::string CaseName(const ::testing::TestParamInfo<WrapCase>& info) {
  return info.param.name;
}
void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << c.name;
}

class ChatTypeWrappedTest : public test_support::DoorTest,
                            public ::testing::WithParamInterface<WrapCase> {};

TEST_P(ChatTypeWrappedTest, WrapsTheLastWordOnBothScreens) {
  const WrapCase& c = GetParam();
  StartRemote();
  Session().ansiEnabled = false;
  for (char k : c.typed) ChatTypeWrapped(static_cast<uint8_t>(k));
  EXPECT_EQ(RowTrimmed(1), c.row1);
  EXPECT_EQ(RowTrimmed(2), c.row2);
  EXPECT_EQ(RowTrimmed(3), "");
#ifdef PARLEYBOX_HAVE_VTERM
  test_support::VtermScreen terminal;
  terminal.Feed(Sent());
  EXPECT_EQ(test_support::CellDifferences(fake.console, terminal, 1, 3),
            std::vector<std::string>{});
  EXPECT_EQ(terminal.CursorRow(), fake.console.WhereY());
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatTypeWrappedTest,
    ::testing::Values(
        WrapCase{"WordCarried", std::string(73, 'a') + " hello" + "x", std::string(73, 'a'),
                 "hellox"},
        WrapCase{"NoSpaceFillsColumn80", std::string(79, 'a') + "xy", std::string(79, 'a') + "x",
                 "y"},
        // A space in column 1 does not count.
        WrapCase{"SpaceInColumn1", " " + std::string(78, 'a') + "xy",
                 " " + std::string(78, 'a') + "x", "y"},
        // Nothing to carry: the letter starts the next line, with no blank line between.
        WrapCase{"SpaceInColumn79", std::string(78, 'a') + " x", std::string(78, 'a'), "x"}),
    CaseName);

class LineChatTest : public test_support::DoorTest {
 protected:
  // A remote caller without ANSI whose terminal does not answer the query (3 s at 2400 bit/s).
  void SetUp() override {
    DoorTest::SetUp();
    StartRemote(2400);
    Session().ansiEnabled = false;
  }
  void LookAt(int64_t atMs) {
    fake.At(atMs, [this, atMs] { seen[atMs] = fake.console; });
  }
  std::map<int64_t, platform::Console> seen;
};

TEST_F(LineChatTest, BothSidesTypeIntoOneRunningText) {
  fake.TypeLocal("hi\r", 4000);
  fake.At(4500, [this] { line->Receive("yo\x1bx\b"); });
  fake.TypeLocal("ab\b", 5000);
  LookAt(5500);
  fake.TypeLocal("\x1b", 6000);
  ChatMode();
  const platform::Console& s = seen[5500];
  EXPECT_EQ(RowOf(s, 2), "Chat mode entered..........");
  EXPECT_EQ(RowOf(s, 4), "hi");
  EXPECT_EQ(RowOf(s, 5), "");  // the sysop's Enter leaves a blank line
  // The caller's ESC x is an escape sequence and dropped; a BS erases on both screens.
  EXPECT_EQ(RowOf(s, 6), "ya");
  std::string sent = Sent();
  EXPECT_NE(sent.find("yo\b \bab\b \b"), std::string::npos);
  EXPECT_NE(sent.find("Chat mode ended.........."), std::string::npos);
  EXPECT_FALSE(ChatActive());
}

// A caller's escape sequences and control bytes act on neither screen: the text around them
// runs on in the line, the same on both sides.
TEST_F(LineChatTest, ACallersControlBytesActOnNeitherScreen) {
  fake.TypeLocal("before", 4000);
  fake.At(4500, [this] {
    line->Receive(
        "\x1b[2J\x1b[31ma\x1b]0;t\x07\nf\tt\x02"
        "er");
  });
  LookAt(5000);
  fake.TypeLocal("\x1b", 6000);
  ChatMode();
  EXPECT_EQ(RowOf(seen[5000], 2), "Chat mode entered..........");
  EXPECT_EQ(RowOf(seen[5000], 4), "beforeafter");
#ifdef PARLEYBOX_HAVE_VTERM
  std::string sent = Sent();
  test_support::VtermScreen terminal;
  terminal.Feed(sent.substr(0, sent.find("\r\nChat mode ended")));
  EXPECT_EQ(test_support::CellDifferences(seen[5000], terminal, 1, 6), std::vector<std::string>{});
  EXPECT_EQ(terminal.CursorRow(), seen[5000].WhereY());
#endif
}

// The one control a caller's side acts on: a form feed clears the local window as it clears the
// caller's screen, so the two go on alike from their top left.
TEST_F(LineChatTest, ACallersFormFeedClearsBothWindows) {
  DrawStatusLine(true);
  fake.TypeLocal("before", 4000);
  fake.At(4500, [this] { line->Receive("\fafter"); });
  LookAt(5000);
  fake.TypeLocal("\x1b", 6000);
  ChatMode();
  const platform::Console& local = seen[5000];
  EXPECT_EQ(RowOf(local, 1), "after");
  for (int y = 2; y <= 23; ++y) EXPECT_EQ(RowOf(local, y), "") << y;
  EXPECT_EQ(local.WhereX(), 6);
  EXPECT_EQ(local.WhereY(), 1);
  EXPECT_NE(RowOf(local, 24), "") << "the status line stays";
  std::string sent = Sent();
  EXPECT_NE(sent.find("before\fafter"), std::string::npos) << testing::PrintToString(sent);
}

TEST_F(LineChatTest, TheStatusLineIsRefreshedOnceAMinute) {
  for (int64_t at : {30'000, 62'000, 124'000}) LookAt(at);
  fake.TypeLocal("\x1b", 125'000);
  ChatMode();
  // Nothing else draws it during the chat: the first refresh comes after 60 s, the next after 122
  // s.
  EXPECT_EQ(RowOf(seen[30'000], 24), "");
  EXPECT_EQ(RowOf(seen[62'000], 24).substr(65), "Time On  :   1");
  EXPECT_EQ(RowOf(seen[124'000], 24).substr(65), "Time On  :   2");
}

TEST_F(LineChatTest, CarrierLossEndsTheRunSilently) {
  fake.TypeLocal("hi", 4000);
  fake.At(5000, [this] { line->carrier = false; });
  EXPECT_EQ(ExpectRunEnds([] { ChatMode(); }), 0);
  for (int y = 1; y <= 23; ++y) EXPECT_EQ(RowTrimmed(y).find("Carrier"), std::string::npos);
  EXPECT_FALSE(ChatActive());
}

TEST_F(LineChatTest, TheEndShowsItsNoticeForASecondAndRepaintsTheScreenOfEntry) {
  DoorPrint("at entry");
  platform::Console atEntry = fake.console;
  fake.TypeLocal("some words", 4000);
  LookAt(5500);  // the notice is up while the door pauses
  fake.TypeLocal("\x1b", 5000);
  ChatMode();
  EXPECT_EQ(fake.MonotonicMs(), 6000);
  EXPECT_EQ(RowOf(seen[5500], 5), "Chat mode ended..........");
  for (int y = 1; y <= 22; ++y) EXPECT_EQ(RowOf(fake.console, y), RowOf(atEntry, y)) << y;
  std::string sent = Sent();
  EXPECT_EQ(sent.find("\x1b["), sent.find("\x1b[6n"));  // the query is all of ANSI it gets
}

TEST_F(LineChatTest, RandomBytesFromTheCallerAreTypedHarmlessly) {
  DoorPrint("the screen at entry");
  platform::Console atEntry = fake.console;
  std::string noise;
  uint32_t x = 777;
  for (int i = 0; i < 4000; ++i) {
    x = x * 1103515245 + 12345;
    noise += static_cast<char>(i < 256 ? i : static_cast<int>(x >> 16));
  }
  // In pieces the ring can hold, each ending in a letter: a last XOFF would hold the output.
  for (std::size_t at = 0; at < noise.size(); at += 500) {
    std::string piece = noise.substr(at, 500) + "z";
    fake.At(static_cast<int64_t>(4000 + at / 50), [this, piece] { line->Receive(piece); });
  }
  fake.TypeLocal("\x1b", 6000);
  ChatMode();
  for (int y = 1; y <= 22; ++y) EXPECT_EQ(RowOf(fake.console, y), RowOf(atEntry, y)) << y;
  EXPECT_FALSE(ChatActive());
}

}  // namespace
}  // namespace doorkit
