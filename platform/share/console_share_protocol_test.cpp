// The console share's protocol: records, the node's description and the socket's name, written
// and read back, and what is made of broken input.
#include "platform/share/console_share_protocol.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace platform::share {
namespace {

TEST(ConsoleShareProtocol, RecordsComeBackAsTheyWentInEveryChunking) {
  const std::vector<ShareRecord> sent = {
      {kAttach, 132, 50}, {kKey, 'x'}, {kExtendedKey, 0x44}, {kWindowSize, 80, 24}, {kInfo}};
  std::string bytes;
  for (const ShareRecord& r : sent) bytes += EncodeRecord(r);
  EXPECT_EQ(bytes, std::string("A\x84\x32Kx"
                               "X\x44W\x50\x18I"));
  for (std::size_t chunk = 1; chunk <= bytes.size(); ++chunk) {
    std::vector<ShareRecord> got;
    std::string held;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      held += bytes.substr(at, chunk);
      std::string_view rest = held;
      ShareRecord r;
      while (DecodeRecord(&rest, &r) == RecordRead::kRecord) got.push_back(r);
      held.erase(0, held.size() - rest.size());
    }
    EXPECT_EQ(got, sent) << chunk;
    EXPECT_EQ(held, "") << chunk;
  }
}

TEST(ConsoleShareProtocol, BrokenRecords) {
  struct Case {
    std::string bytes;
    RecordRead read;
    std::size_t left;  // bytes still there after the read
  };
  const Case cases[] = {
      {"", RecordRead::kIncomplete, 0},    {"A\x50", RecordRead::kIncomplete, 2},
      {"K", RecordRead::kIncomplete, 1},   {std::string("\0K", 2), RecordRead::kBroken, 2},
      {"garbage", RecordRead::kBroken, 7}, {"Ikx", RecordRead::kRecord, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    std::string_view rest = c.bytes;
    ShareRecord r;
    EXPECT_EQ(DecodeRecord(&rest, &r), c.read);
    EXPECT_EQ(rest.size(), c.left);
  }
  // A tag that is none writes nothing rather than a record the door would refuse.
  EXPECT_EQ(EncodeRecord({'?', 1, 2}), "");
}

TEST(ConsoleShareProtocol, DescriptionsRoundTrip) {
  const NodeDescription cases[] = {
      {"Grace Hopper", 12, NodeActivity::kIdle, "", -1},
      {"Grace Hopper", 3, NodeActivity::kPaging, "Printer on fire", 40},
      {"Ada", 0, NodeActivity::kChatting, "", -1},
      {"caf\xc3\xa9", 1, NodeActivity::kPaging, "", 0},
      {"", -1, NodeActivity::kIdle, "", -1},
  };
  for (const NodeDescription& d : cases) {
    SCOPED_TRACE(FormatNodeDescription(d));
    EXPECT_EQ(ParseNodeDescription(FormatNodeDescription(d)), d);
  }
  EXPECT_EQ(FormatNodeDescription(cases[1]), "Grace Hopper\t3\tpaging\tPrinter on fire\t40");
  EXPECT_EQ(FormatNodeDescription(cases[2]), "Ada\t0\tchatting");
  EXPECT_EQ(FormatNodeDescription({}), "\t\tidle");
  // Tabs and line ends in the texts would cut the line into other fields, or end it.
  EXPECT_EQ(FormatNodeDescription({"A\tB\n", 2, NodeActivity::kPaging, "x\r\ty", 5}),
            "A B \t2\tpaging\tx  y\t5");
  // Only a page has a reason and an age.
  EXPECT_EQ(FormatNodeDescription({"Ada", 2, NodeActivity::kChatting, "old", 7}),
            "Ada\t2\tchatting");
}

TEST(ConsoleShareProtocol, DescriptionLinesAsTheyMayCome) {
  struct Case {
    std::string line;
    NodeDescription description;
  };
  const Case cases[] = {
      // An older door says only "paging"; a newer one may add fields after the ones known here.
      {"Ada\t1\tpaging", {"Ada", 1, NodeActivity::kPaging, "", -1}},
      {"Ada\t1\tidle\tsomething new", {"Ada", 1, NodeActivity::kIdle, "", -1}},
      {"Ada\t1\tpaging\tx\t9\tmore", {"Ada", 1, NodeActivity::kPaging, "x", 9}},
      {"Ada\t1\tdancing", {"Ada", 1, NodeActivity::kIdle, "", -1}},
      // What a share without a door answers, and nothing at all.
      {"\t\t", {"", -1, NodeActivity::kIdle, "", -1}},
      {"", {"", -1, NodeActivity::kIdle, "", -1}},
      // Numbers that are none, negative, partly or too large are not known.
      {"Ada\t-5\tpaging\tx\tlots", {"Ada", -1, NodeActivity::kPaging, "x", -1}},
      {"Ada\t12abc\tidle", {"Ada", -1, NodeActivity::kIdle, "", -1}},
      {"Ada\t99999999999\tpaging\tx\t+3", {"Ada", -1, NodeActivity::kPaging, "x", -1}},
      {"Ada", {"Ada", -1, NodeActivity::kIdle, "", -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ParseNodeDescription(c.line), c.description);
  }
}

TEST(ConsoleShareProtocol, ThePassingSecondsOfAPageAreNoNewActivity) {
  NodeDescription paging{"Ada", 1, NodeActivity::kPaging, "x", 3};
  NodeDescription later = paging;
  later.pageSeconds = 30;
  EXPECT_TRUE(SameActivity(paging, later));
  later.minutes = 2;
  EXPECT_FALSE(SameActivity(paging, later));
  EXPECT_FALSE(SameActivity(paging, {"Ada", 1, NodeActivity::kChatting, "", -1}));
  EXPECT_FALSE(SameActivity(paging, {"Ada", 1, NodeActivity::kPaging, "y", 3}));
}

TEST(ConsoleShareProtocol, SocketNames) {
  EXPECT_EQ(NodeSocketName(7), "node7.sock");
  for (int node : {0, 1, 65535}) EXPECT_EQ(NodeOfSocketName(NodeSocketName(node)), node);
  for (const char* name :
       {"node.sock", "node01.sock", "node1.sock.tmp", "node-1.sock", "node+1.sock", "x",
        "node1.socket", "node99999999999.sock", "node", ".sock", "nodex.sock", "node 1.sock"}) {
    EXPECT_EQ(NodeOfSocketName(name), -1) << name;
  }
}

}  // namespace
}  // namespace platform::share
