// Fakes of the platform for unit tests: a clock that tests advance, scripted local keys, timed
// events (bytes from the caller, a hang-up), a recording speaker, and an in-memory line.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/line/line_device.hpp"
#include "platform/services/services.hpp"

namespace test_support {

// Thrown when the door would wait for input that no script will ever give.
struct FakeHang : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RecordingSpeaker final : public platform::Speaker {
 public:
  struct Event {
    int64_t atMs;
    int hz;  // 0 for NoSound
    bool operator==(const Event&) const = default;
  };
  explicit RecordingSpeaker(const std::function<int64_t()>& now) : now_(now) {}
  void Sound(int hz) override {
    if (hz > 18) events.push_back({now_(), hz});
  }
  void NoSound() override { events.push_back({now_(), 0}); }
  std::vector<Event> events;

 private:
  std::function<int64_t()> now_;
};

class FakePlatform final : public platform::Keyboard,
                           public platform::Clock,
                           public platform::EventLoop,
                           public platform::System {
 public:
  FakePlatform();

  // Clock and wait loop
  platform::TimeOfDay Now() override;
  int64_t MonotonicMs() override { return nowMs_; }
  void SleepUntil(int64_t deadlineMs) override;
  // Throws FakeHang when waits keep returning at once with nothing read and no time passing: a
  // busy loop, which on the real clock would burn the CPU. A turn that the line's budget ended
  // returns at once without time passing, as the real loop's does.
  void WaitForInput(std::optional<int64_t> deadlineMs) override;
  void WaitForLine(int64_t deadlineMs) override;
  // Records the program as RunProgram does, runs onRunProgram as the child, then one turn's
  // eachTurn.
  bool RunChild(const std::string& path, const std::function<void()>& eachTurn) override;
  // The time of day at the start of the test; the wall clock then moves with the monotonic one.
  void SetTimeOfDay(int hour, int minute, int second);
  // A step of the wall clock alone (a time server, summer time).
  void StepWallClock(int seconds) { wallOffsetS_ += seconds; }
  void Advance(int64_t ms) { SleepUntil(nowMs_ + ms); }

  // Keyboard
  bool KeyPressed() override;
  uint8_t ReadKey() override;
  // Among the keys typed by now.
  bool ExtendedKeyWaiting(uint8_t scanCode) override;
  // Keys typed by the sysop at a time (now by default): ordinary bytes, or an extended key.
  void TypeLocal(std::string_view bytes, std::optional<int64_t> atMs = std::nullopt);
  void PressExtended(uint8_t scanCode, std::optional<int64_t> atMs = std::nullopt);

  // Something that happens at a time: bytes from the caller, a hang-up.
  void At(int64_t atMs, std::function<void()> action);

  // System
  std::string GetEnvironment(const std::string& name) override;
  bool RunProgram(const std::string& path) override;
  std::optional<std::string> CurrentDirectory() override { return cwd; }
  bool ChangeDirectory(const std::string& path) override;
  uint32_t Random(uint32_t n) override { return n == 0 ? 0 : randomValue % n; }
  void Randomize() override {}

  std::map<std::string, std::string> environment;
  std::vector<std::string> programsRun;
  std::function<void()> onRunProgram;  // what the "shell" does while it runs
  std::string cwd = "/door";
  std::vector<std::string> directories = {"/door"};
  uint32_t randomValue = 0;

  platform::Console console;
  RecordingSpeaker speaker;
  platform::HeadlessDisplay display;

  platform::Services Services();

 private:
  struct Key {
    int64_t atMs;
    uint8_t byte;
  };
  void RunDueEvents();
  std::optional<int64_t> NextEventTime() const;

  int64_t nowMs_ = 0;
  int idleReturns_ = 0;  // waits in a row that returned at once with no key read
  int64_t wallOffsetS_ = 0;
  int startSecondOfDay_ = 12 * 3600;
  std::vector<Key> keys_;
  std::multimap<int64_t, std::function<void()>> events_;
};

class FakeLine final : public platform::LineDevice {
 public:
  void Configure(int32_t rate, int dataBits, int parity, int stopBits) override {
    configuredRate = rate;
    format = {dataBits, parity, stopBits};
  }
  void StartReceiver(std::function<void(uint8_t)> sink) override { sink_ = std::move(sink); }
  platform::WriteResult Write(uint8_t byte, int64_t) override {
    if (!carrier) return platform::WriteResult::kLineGone;
    if (stalled) return platform::WriteResult::kTimedOut;
    sent += static_cast<char>(byte);
    return platform::WriteResult::kSent;
  }
  // One write(2) as a real line would take it: everything, or nothing while stalled.
  platform::WriteResult WriteSome(const uint8_t* bytes, size_t count, int64_t,
                                  size_t* written) override {
    *written = 0;
    if (!carrier) return platform::WriteResult::kLineGone;
    if (count == 0) return platform::WriteResult::kSent;
    if (stalled) return platform::WriteResult::kTimedOut;
    ++writes;
    sent.append(reinterpret_cast<const char*>(bytes), count);
    *written = count;
    return platform::WriteResult::kSent;
  }
  bool Carrier() override { return carrier; }
  bool ClearToSend() override { return cts; }
  void Close() override { closed = true; }

  // The caller types: each byte goes through the receive path now.
  void Receive(std::string_view bytes) {
    for (char c : bytes) sink_(static_cast<uint8_t>(c));
  }
  std::string TakeSent() {
    std::string s;
    s.swap(sent);
    return s;
  }

  std::string sent;
  bool carrier = true;
  bool cts = true;
  bool stalled = false;  // the caller stopped reading: the line takes nothing
  int writes = 0;
  bool closed = false;
  int32_t configuredRate = 0;
  std::vector<int> format;

 private:
  std::function<void(uint8_t)> sink_;
};

}  // namespace test_support
