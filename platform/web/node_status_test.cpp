// The node list: the door's description made a node's status, and the JSON that the page and
// scripts get.
#include "platform/web/node_status.hpp"

#include <gtest/gtest.h>

namespace platform::web {
namespace {

TEST(NodeStatus, FromTheDoorsDescription) {
  struct Case {
    std::string line;
    NodeStatus status;
  };
  const Case cases[] = {
      {"Grace Hopper\t12\tidle", {2, "Grace Hopper", 12, "menu", "", -1}},
      {"Grace Hopper\t3\tpaging\tPrinter on fire\t40",
       {2, "Grace Hopper", 3, "paging", "Printer on fire", 100'000 - 40'000}},
      {"Ada\t0\tchatting", {2, "Ada", 0, "chatting", "", -1}},
      // What is not known shows as nothing yet: no minutes, a page that starts now.
      {"Ada\t1\tpaging", {2, "Ada", 1, "paging", "", 100'000}},
      {"\t\t", {2, "", 0, "menu", "", -1}},
      {"Ada\t-5\tpaging\tx\tlots", {2, "Ada", 0, "paging", "x", 100'000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(NodeStatusOf(2, share::ParseNodeDescription(c.line), 100'000), c.status);
  }
}

TEST(NodeStatus, JsonOfTheNodeList) {
  std::vector<NodeStatus> nodes = {
      {7, "Ada", 1, "menu", "", -1},
      {2, "Grace \"G\" Hopper", 3, "paging", "Printer\ton <fire>\\", 10'000},
  };
  EXPECT_EQ(NodeListJson(nodes, 52'500),
            "{\"nodes\":["
            "{\"node\":2,\"caller\":\"Grace \\\"G\\\" Hopper\",\"minutes\":3,\"state\":\"paging\","
            "\"reason\":\"Printer\\u0009on \\u003cfire>\\\\\",\"pagingSeconds\":42},"
            "{\"node\":7,\"caller\":\"Ada\",\"minutes\":1,\"state\":\"menu\",\"reason\":\"\","
            "\"pagingSeconds\":null}]}");
  EXPECT_EQ(NodeListJson({}, 0), "{\"nodes\":[]}");
}

TEST(NodeStatus, JsonStringsAreAlwaysValid) {
  EXPECT_EQ(JsonString("caf\xc3\xa9 \xe2\x98\xba"), "\"caf\xc3\xa9 \xe2\x98\xba\"");
  // Broken, overlong and surrogate forms never reach the page as they are.
  EXPECT_EQ(JsonString("a\xff"
                       "b\xc3"),
            "\"a\\ufffdb\\ufffd\"");
  EXPECT_EQ(JsonString("\xc0\xaf"), "\"\\ufffd\\ufffd\"");
  EXPECT_EQ(JsonString("\xed\xa0\x80"), "\"\\ufffd\\ufffd\\ufffd\"");
  EXPECT_EQ(JsonString(std::string_view("\0\x7f", 2)), "\"\\u0000\\u007f\"");
}

}  // namespace
}  // namespace platform::web
