// The receive ring: order across the wrap of its indices, and the one free slot it keeps.
#include "doorkit/comms/receive_ring.hpp"

#include <gtest/gtest.h>

namespace doorkit {
namespace {

TEST(ReceiveRing, KeepsOrderAcrossWrapAndHolds1023) {
  ReceiveRing ring;
  EXPECT_EQ(ring.Get(), 0xFFFF);
  int next_in = 0, next_out = 0;
  // Chunks of 700 move the indices past the end of the ring several times.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 700; ++i) ASSERT_TRUE(ring.Put(static_cast<uint8_t>(next_in++)));
    for (int i = 0; i < 700; ++i) ASSERT_EQ(ring.Get(), static_cast<uint8_t>(next_out++));
    EXPECT_TRUE(ring.Empty());
  }
  for (int i = 0; i < 1023; ++i) ASSERT_TRUE(ring.Put(static_cast<uint8_t>(i)));
  EXPECT_TRUE(ring.Full());
  EXPECT_FALSE(ring.Put(0xAA));  // refused, not wrapped onto the unread bytes
  for (int i = 0; i < 1023; ++i) ASSERT_EQ(ring.Get(), static_cast<uint8_t>(i));
  EXPECT_EQ(ring.Get(), 0xFFFF);
}

}  // namespace
}  // namespace doorkit
