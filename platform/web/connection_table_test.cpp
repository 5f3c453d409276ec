// The connection table: one address cannot hold more than its share, idle connections make room
// for new ones, and logged-in WebSockets keep slots of their own.
#include "platform/web/connection_table.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace platform::web {
namespace {

struct Fake : ServerConnection {
  void Close() override {}
};

class ConnectionTableTest : public testing::Test {
 protected:
  ServerConnection* New() { return &fakes.emplace_back(); }
  std::deque<Fake> fakes;
};

TEST_F(ConnectionTableTest, OneAddressPastItsCapLosesItsOwnOldestIdleConnection) {
  ConnectionTable table;
  std::vector<ServerConnection*> attacker;
  for (std::size_t i = 0; i < kMaxConnectionsPerAddress; ++i) {
    attacker.push_back(New());
    EXPECT_EQ(table.AdmitHttp(attacker.back(), "192.0.2.66", false).evicted, nullptr);
  }
  ServerConnection* other = New();
  EXPECT_TRUE(table.AdmitHttp(other, "192.0.2.7", false).admitted);
  ConnectionTable::Admission next = table.AdmitHttp(New(), "192.0.2.66", false);
  EXPECT_TRUE(next.admitted);
  EXPECT_EQ(next.evicted, attacker[0]);
  EXPECT_EQ(table.Size(), kMaxConnectionsPerAddress + 1);

  // Connections busy with a request do not give way: the newcomer is refused instead.
  ConnectionTable busy;
  for (std::size_t i = 0; i < kMaxConnectionsPerAddress; ++i) {
    ServerConnection* c = New();
    busy.AdmitHttp(c, "192.0.2.66", false);
    busy.SetWaiting(c, false);
  }
  EXPECT_FALSE(busy.AdmitHttp(New(), "192.0.2.66", false).admitted);
  EXPECT_TRUE(busy.AdmitHttp(New(), "192.0.2.7", false).admitted);
}

TEST_F(ConnectionTableTest, WhenFullTheAddressHoldingMostIdleConnectionsGivesWay) {
  ConnectionTable table(16);  // 12 for HTTP, 4 kept for WebSockets
  EXPECT_EQ(table.HttpLimit(), 12u);
  ServerConnection* first = nullptr;
  for (int a = 0; a < 3; ++a) {
    for (int i = 0; i < 4; ++i) {
      ServerConnection* c = New();
      EXPECT_TRUE(table.AdmitHttp(c, "10.0.0." + std::to_string(a), false).admitted);
      if (a == 1 && i == 0) first = c;
      if (a != 1) table.SetWaiting(c, false);
    }
  }
  ConnectionTable::Admission admission = table.AdmitHttp(New(), "10.0.0.9", false);
  EXPECT_TRUE(admission.admitted);
  EXPECT_EQ(admission.evicted, first);
  EXPECT_EQ(table.Size(), 12u);
}

TEST_F(ConnectionTableTest, LoggedInWebSocketsKeepTheirSlots) {
  ConnectionTable table(16);
  // Busy HTTP connections take 12 slots at most; the other 4 are kept for WebSockets.
  std::vector<ServerConnection*> http;
  for (int i = 0; i < 12; ++i) {
    http.push_back(New());
    ASSERT_TRUE(table.AdmitHttp(http.back(), "10.0.0." + std::to_string(i), false).admitted);
    table.SetWaiting(http.back(), false);
  }
  EXPECT_FALSE(table.AdmitHttp(New(), "10.0.0.99", false).admitted);
  // An upgrade keeps its slot as a WebSocket and frees an HTTP one.
  std::vector<ServerConnection*> sockets;
  for (int i = 0; i < 4; ++i) {
    sockets.push_back(New());
    table.Upgrade(http[i], sockets.back());
    ServerConnection* next = New();
    ASSERT_TRUE(table.AdmitHttp(next, "10.0.1." + std::to_string(i), false).admitted);
    table.SetWaiting(next, false);
  }
  EXPECT_EQ(table.Size(), 16u);
  EXPECT_FALSE(table.AdmitHttp(New(), "10.0.0.99", false).admitted);
  // HTTP still has no more than its 12 once a WebSocket ends; the slot waits for an upgrade.
  table.Remove(sockets[0]);
  EXPECT_FALSE(table.AdmitHttp(New(), "10.0.0.99", false).admitted);
  table.Remove(http[4]);
  EXPECT_TRUE(table.AdmitHttp(New(), "10.0.0.99", false).admitted);
}

TEST_F(ConnectionTableTest, TheTrustedProxyHasNoCapOfItsOwn) {
  ConnectionTable table;
  for (std::size_t i = 0; i < 3 * kMaxConnectionsPerAddress; ++i) {
    ConnectionTable::Admission admission = table.AdmitHttp(New(), "127.0.0.1", true);
    EXPECT_TRUE(admission.admitted);
    EXPECT_EQ(admission.evicted, nullptr);
  }
  ServerConnection* c = New();
  table.AdmitHttp(c, "127.0.0.1", true);
  table.Remove(c);
  EXPECT_EQ(table.Size(), 3 * kMaxConnectionsPerAddress);
}

}  // namespace
}  // namespace platform::web
