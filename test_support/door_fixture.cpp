// The door test fixture.
#include "test_support/door_fixture.hpp"

#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"

namespace test_support {

// Sets up and tears down a door session on the fake platform. SetUp installs the fake services
// before it resets the door state, and TearDown resets before it removes them, so both resets run
// with the fake in place. StartRemote opens a fake line, from which Sent reads.
void DoorTest::SetUp() {
  platform::Install(fake.Services());
  ResetDoorState();
  fake.console.SetWindow(1, 1, 80, 23);
}

void DoorTest::TearDown() {
  ResetDoorState();
  platform::Install(platform::Services{});
}

void DoorTest::StartRemote(int32_t baudRate) {
  // PortOpen below gets its line from this opener, so it is set first.
  doorkit::SetLineOpener([this](int) {
    auto device = std::make_unique<FakeLine>();
    line = device.get();
    return device;
  });
  doorkit::Session().baudRate = baudRate;
  doorkit::Session().comPort = 1;
  doorkit::PortOpen(1);
}

int DoorTest::ExpectRunEnds(const std::function<void()>& body) {
  try {
    body();
  } catch (const doorkit::RunEnded& end) {
    lastEndCause = end.cause;
    return end.exitCode;
  }
  ADD_FAILURE() << "the run did not end";
  return -1;
}

std::string DoorTest::Sent() {
  if (line == nullptr) return std::string();
  doorkit::TxFlush();
  return line->TakeSent();
}

std::string DoorTest::Row(int y) const {
  std::string s;
  for (int x = 1; x <= 80; ++x) s += static_cast<char>(fake.console.CharAt(x, y));
  return s;
}

std::string DoorTest::RowTrimmed(int y) const {
  std::string s = Row(y);
  // For an all-blank row the search gives npos, and adding 1 wraps to 0, so the whole row goes.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace test_support
