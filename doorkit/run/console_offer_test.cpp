// The node's line for an attach listing, as the console offer reads it from the call's activity.
#include "doorkit/run/console_offer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/session/door_session.hpp"
#include "test_support/door_fixture.hpp"

namespace doorkit {
namespace {

class ConsoleOfferTest : public test_support::DoorTest {};

TEST_F(ConsoleOfferTest, TheNodesLineSaysWhatTheCallIsDoing) {
  struct Case {
    CallActivity activity;
    std::string line;
  };
  const Case cases[] = {
      {{}, "Ada Lovelace\t0\tidle"},
      // The reason is CP437 in the record, UTF-8 in the line.
      {{.paging = true, .pageReason = "Caf\x82 on fire", .pageStartMs = 10'000},
       "Ada Lovelace\t0\tpaging\tCafé on fire\t30"},
      // A chat that answers a page still going says only that it chats.
      {{.paging = true, .chatting = true, .pageReason = "Help", .pageStartMs = 10'000},
       "Ada Lovelace\t0\tchatting"},
  };
  Session().userName = "Ada Lovelace";
  fake.Advance(40'000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Session().activity = c.activity;
    EXPECT_EQ(platform::share::FormatNodeDescription(DescribeNode()), c.line);
  }
}

}  // namespace
}  // namespace doorkit
