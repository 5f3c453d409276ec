// The hot-key table: keys dispatched at a key wait, the ones that start a chat or a shell kept
// while a write waits for the line, and the line's budget that leaves every key wait turning.
#include "doorkit/comms/hot_keys.hpp"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "test_support/door_fixture.hpp"

namespace doorkit {
namespace {

class HotKeysTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    InstallHotKeys({
        {scan::kF6, [this] { actions += "F6 "; }, true},
        {scan::kF10, [this] { actions += "F10 "; }, false},
    });
  }
  std::string actions;
};

TEST_F(HotKeysTest, AKeyWaitDispatchesTheTableAndAKeyItLacksDoesNothing) {
  fake.PressExtended(scan::kF6, 10);
  fake.PressExtended(scan::kF9, 20);  // not in this table
  fake.PressExtended(scan::kF10, 30);
  fake.TypeLocal("k", 40);
  EXPECT_EQ(DoorGetKey(), 'k');
  EXPECT_EQ(actions, "F6 F10 ");
}

TEST_F(HotKeysTest, AChatAskedForWhileAWriteWaitsStartsAtTheNextKeyWait) {
  StartRemote();
  line->stalled = true;
  fake.PressExtended(scan::kF10, 1000);
  fake.PressExtended(scan::kF6, 2000);
  fake.At(3000, [this] { line->stalled = false; });
  TxPutText(std::string(kTxGatherLimit, 'x'));
  EXPECT_EQ(actions, "F6 ") << "the status line's key acts in the write, the chat does not";
  fake.TypeLocal("k", 4000);
  EXPECT_EQ(DoorGetKey(), 'k');
  EXPECT_EQ(actions, "F6 F10 ") << "kept, and served before the key";
}

// Bytes without end from the caller: the key wait goes round the loop after every ring of them,
// so the sysop's key pressed during the flood is served within it.
TEST_F(HotKeysTest, ACallersFloodLeavesTheSysopsKeysServedWithinIt) {
  StartRemote();
  const std::string flood(4 * kRxTurnBudget, 'z');
  line->Receive(flood);
  fake.PressExtended(scan::kF6);
  size_t taken = 0;
  while (actions.empty() && taken < flood.size()) {
    ASSERT_EQ(DoorGetKey(), 'z');
    ++taken;
  }
  EXPECT_EQ(actions, "F6 ");
  EXPECT_LT(taken, flood.size()) << "served before the flood ran out";
  EXPECT_EQ(fake.MonotonicMs(), 0) << "and no time passed: no turn slept";
}

}  // namespace
}  // namespace doorkit
