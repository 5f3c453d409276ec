// Fuzzes a whole call on the fake platform: the door's flow from the settings and the title to
// the end of the call, fed caller bytes, sysop keys, hang-ups and the passing of time from the
// input. On every input the call ends, the sysop's F9 after the input ends it (a tune plays to
// its end first), the local screen gets only the painter's own bytes, and no wait spins.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/door_main_flow.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "fuzz/painted_bytes_check.hpp"
#include "platform/keys/keyboard.hpp"
#include "platform/screen/screen_painter.hpp"
#include "test_support/door_state.hpp"
#include "test_support/fake_platform.hpp"

namespace {

// The sysop's terminal: every frame the door shows is painted and checked.
class CheckedDisplay final : public platform::Display {
 public:
  void Flush(platform::Console& console) override {
    const std::string frame = painter_.Paint(console, 80, 25);
    if (!fuzz_check::OnlyPainterBytes(frame, 80, 25, true)) std::abort();
  }
  void Suspend() override {}
  void Resume() override {}
  void Invalidate() override { painter_.Invalidate(); }
  bool Interactive() const override { return true; }

 private:
  platform::ScreenPainter painter_;
};

constexpr uint8_t kExtendedKeys[] = {
    platform::scan::kF6,   platform::scan::kF7, platform::scan::kF10, platform::scan::kHome,
    platform::scan::kAltD, platform::scan::kUp, platform::scan::kF1,  platform::scan::kF9};

// Longer than the longest tune and the ANSI probe: an F9 typed meanwhile waits for them.
constexpr int64_t kF9WithinMs = 90'000;

void PutInt16(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// The settings file from the input's first byte: the song (or none), who may come in, the
// password.
void WriteSettings(uint8_t choice) {
  std::string bytes;
  PutInt16(bytes, 1 + (choice & 0x1F) % 27);  // 27: no tune
  PutInt16(bytes, (choice & 0x20) ? 5 : 100);
  PutInt16(bytes, 10);
  PutInt16(bytes, (choice & 0x40) ? 1 : 0);
  PutInt16(bytes, (choice & 0x80) ? 1 : 0);
  std::string password = "tulip";
  bytes += static_cast<char>(password.size());
  password.resize(10, '\0');
  std::ofstream("PrlyBox.Dat", std::ios::binary | std::ios::trunc) << bytes + password;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/pbWholeCallFuzzXXXXXX";
  static std::string dir = mkdtemp(pattern);
  if (chdir(dir.c_str()) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  auto fake = std::make_unique<test_support::FakePlatform>();
  CheckedDisplay display;
  platform::Services services = fake->Services();
  services.display = &display;
  platform::Install(services);
  test_support::ResetDoorState();
  WriteSettings(data[0]);

  // A remote caller on the fake line, as the start-up leaves one.
  doorkit::DoorSession& session = doorkit::Session();
  session.userName = "Ada Lovelace";
  session.securityLevel = static_cast<int16_t>(data[1] & 1 ? 100 : 10);
  session.ansiEnabled = (data[1] & 2) != 0;
  session.baudRate = (data[1] & 4) ? 2400 : 38400;
  session.comPort = 1;
  test_support::FakeLine* line = nullptr;
  doorkit::SetLineOpener([&line](int) {
    auto device = std::make_unique<test_support::FakeLine>();
    line = device.get();
    return device;
  });
  doorkit::PortOpen(1);
  doorkit::StartSessionClock();
  fake->console.SetWindow(1, 1, 80, 23);
  doorkit::DrawStatusLine(true);

  // Two bytes an event: what it is, and its byte.
  int64_t at = 0;
  for (std::size_t i = 2; i + 1 < size; i += 2) {
    const uint8_t op = data[i];
    const uint8_t arg = data[i + 1];
    at += 10;
    switch (op % 8) {
      case 0:
      case 1:
      case 2:
        fake->At(at, [&line, arg] { line->Receive(std::string(1, static_cast<char>(arg))); });
        break;
      case 3:
        // A lone 0 is never a key: the keyboard gives it only before a scan code.
        if (arg != 0) fake->TypeLocal(std::string(1, static_cast<char>(arg)), at);
        break;
      case 4:
        // F9 only now and then: the calls that go on are the interesting ones.
        if (arg % sizeof kExtendedKeys != sizeof kExtendedKeys - 1 || (op & 0x80)) {
          fake->PressExtended(kExtendedKeys[arg % sizeof kExtendedKeys], at);
        }
        break;
      case 5:
        at += int64_t{arg} * 50;
        break;
      case 6:  // a flood
        fake->At(at, [&line, arg] { line->Receive(std::string(2048, static_cast<char>(arg))); });
        break;
      case 7:
        if (arg == 0xFF) fake->At(at, [&line] { line->carrier = false; });
        break;
    }
  }
  const int64_t f9At = at + 1000;
  fake->PressExtended(platform::scan::kF9, f9At);

  bool ended = false;
  try {
    app::RunCall();
  } catch (const doorkit::RunEnded&) {
    ended = true;
  } catch (const test_support::FakeHang&) {
    // A wait that spins, or one for input that nothing scripted (the F9 was not served).
    std::abort();
  }
  if (!ended) std::abort();
  if (fake->MonotonicMs() > f9At + kF9WithinMs) std::abort();
  test_support::ResetDoorState();
  platform::Install(platform::Services{});
  return 0;
}
