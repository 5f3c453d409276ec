// The local ANSI writer: byte sequences and the cells, cursor and attribute they leave.
#include "doorkit/comms/local_ansi_writer.hpp"

#include <gtest/gtest.h>

#include "test_support/door_fixture.hpp"

namespace doorkit {
namespace {

class LocalAnsiWriterTest : public test_support::DoorTest {};

TEST_F(LocalAnsiWriterTest, Placeholder) { LocalWriter().Write("x"); EXPECT_EQ(fake.console.CharAt(1, 1), 'x'); }

}  // namespace
}  // namespace doorkit
