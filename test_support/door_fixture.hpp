// A test fixture with the whole door kit on the fake platform: a fresh session, screen and line.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "doorkit/session/end_of_run.hpp"
#include "test_support/door_state.hpp"
#include "test_support/fake_platform.hpp"

namespace test_support {

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the call remote at the rate, with its port open on the fake line.
  void StartRemote(int32_t baudRate = 2400);
  // Runs the code and returns the exit code it ended the run with; fails the test if it returns.
  int ExpectRunEnds(const std::function<void()>& body);
  // Row y of the local screen (1-25) as text, trailing blanks kept.
  std::string Row(int y) const;
  std::string RowTrimmed(int y) const;
  // What the caller received since the last call, with the output gathered so far written.
  std::string Sent();

  FakePlatform fake;
  // Why the run ended, as the last ExpectRunEnds saw it.
  doorkit::RunEndCause lastEndCause = doorkit::RunEndCause::kQuit;
  FakeLine* line = nullptr;  // owned by the port once it is open
};

}  // namespace test_support
