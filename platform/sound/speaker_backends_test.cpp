// The speaker back ends: the factory's choices, and the PC speaker's device and tone events.
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/alsa_speaker.hpp"
#include "platform/sound/deferred_speaker.hpp"
#include "platform/sound/pcspkr_speaker.hpp"
#include "platform/sound/speaker_factory.hpp"

namespace platform {
namespace {

// The speaker back ends are tested without needing sound hardware. Recording and failing back ends
// stand in where the choice, the delayed opening and the reported reasons matter. The PC speaker's
// search runs over a temporary directory laid out like the input directory, and its events are
// read back through a pipe. The ALSA tests use the library's null device, and skip themselves when
// ALSA is not built in or that device cannot be opened.
TEST(SpeakerFactoryTest, NoneIsSilentTheOthersWaitForTheFirstToneUnknownGivesNothing) {
  auto none = CreateSpeaker("none");
  ASSERT_NE(none, nullptr);
  EXPECT_NE(dynamic_cast<SilentSpeaker*>(none.get()), nullptr);
  for (const char* choice : {"auto", "pcspkr", "alsa"}) {
    auto speaker = CreateSpeaker(choice);
    // Getting the deferred type means the choice alone opens no device, so this holds on a machine
    // without any sound.
    EXPECT_NE(dynamic_cast<DeferredSpeaker*>(speaker.get()), nullptr) << choice;
  }
  // Names must match exactly: an empty or upper-case one is unknown and gives a null pointer, not
  // a silent speaker.
  EXPECT_EQ(CreateSpeaker("beeper"), nullptr);
  EXPECT_EQ(CreateSpeaker(""), nullptr);
  EXPECT_EQ(CreateSpeaker("NONE"), nullptr);
}

// Counts the tones a back end was given.
class CountingSpeaker final : public Speaker {
 public:
  explicit CountingSpeaker(std::vector<int>* tones) : tones_(tones) {}
  void Sound(int hz) override { tones_->push_back(hz); }
  // A stop is recorded as 0, so one list shows tones and stops in their order.
  void NoSound() override { tones_->push_back(0); }

 private:
  // Not owned; the test's vector must outlive the speaker.
  std::vector<int>* tones_;
};

TEST(DeferredSpeakerTest, OpensItsBackEndAtTheFirstToneThatSoundsAndOnlyOnce) {
  int opens = 0, unavailable = 0;
  std::vector<int> tones;
  DeferredSpeaker speaker(
      [&](std::string*) -> std::unique_ptr<Speaker> {
        ++opens;
        return std::make_unique<CountingSpeaker>(&tones);
      },
      [&](const std::string&) { ++unavailable; });
  // Neither call may open the back end: there is nothing to stop yet, and 18 Hz is the highest
  // value that counts as no tone.
  speaker.NoSound();
  speaker.Sound(18);
  EXPECT_EQ(opens, 0);
  speaker.Sound(440);
  speaker.NoSound();
  speaker.Sound(880);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(unavailable, 0);
  // The NoSound made before the opening is absent, because it had no back end to reach.
  EXPECT_EQ(tones, (std::vector<int>{440, 0, 880}));
}

TEST(DeferredSpeakerTest, ABackEndThatCannotOpenIsReportedOnceWithItsReasonAndStaysSilent) {
  int opens = 0;
  std::vector<std::string> reported;
  DeferredSpeaker speaker(
      [&](std::string* why) -> std::unique_ptr<Speaker> {
        ++opens;
        *why = "/dev/input/event3: Permission denied";
        return nullptr;
      },
      [&](const std::string& why) { reported.push_back(why); });
  speaker.Sound(440);
  speaker.NoSound();
  // The second tone must not try again: the attempt is marked as made before the opener runs, so a
  // failure is final for this speaker.
  speaker.Sound(440);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(reported, (std::vector<std::string>{"/dev/input/event3: Permission denied"}));
}

TEST(SpeakerFactoryTest, AutoTakesTheFirstThatOpensOrSaysWhyEachOneFailed) {
  std::vector<int> tones;
  // Builds an opener that always fails with the given reason. It keeps only the pointer, which is
  // enough for the string literals used here.
  auto failing = [](const char* reason) {
    return [reason](std::string* why) -> std::unique_ptr<Speaker> {
      *why = reason;
      return nullptr;
    };
  };
  std::string why;
  EXPECT_EQ(OpenFirstThatWorks({{"pcspkr", failing("no PC speaker device in /dev/input")},
                                {"alsa", failing("device \"default\": No such file or directory")}},
                               &why),
            nullptr);
  // Every failure is kept, in the order tried, as name and reason joined by "; ".
  EXPECT_EQ(why,
            "pcspkr: no PC speaker device in /dev/input; alsa: device \"default\": No such file or "
            "directory");
  // The first candidate fails and the second opens, so the tone below must reach the second one's
  // list.
  auto speaker = OpenFirstThatWorks(
      {{"pcspkr", failing("none")},
       {"alsa", [&](std::string*) { return std::make_unique<CountingSpeaker>(&tones); }}},
      &why);
  ASSERT_NE(speaker, nullptr);
  speaker->Sound(440);
  EXPECT_EQ(tones, (std::vector<int>{440}));
}

class PcspkrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs at the same time out of each other's
    // directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("pb_pcspkr_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "by-path");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(PcspkrTest, FindsTheByPathEntryThatNamesPcspkr) {
  // The unnamed stream creates an empty file and closes it at once. Its name lacks pcspkr, so the
  // search must pass it by.
  std::ofstream(dir_ / "by-path" / "pci-0000:00:14.0-usb-0:1:1.0-event-kbd");
  EXPECT_EQ(FindPcspkrDevice(dir_.string()), std::nullopt);
  // An empty file is enough, since a by-path entry is matched by name without being opened.
  std::ofstream(dir_ / "by-path" / "platform-pcspkr-event-spkr");
  EXPECT_EQ(FindPcspkrDevice(dir_.string()),
            (dir_ / "by-path" / "platform-pcspkr-event-spkr").string());
}

TEST_F(PcspkrTest, AnEventFileThatIsNoInputDeviceIsNotTheSpeaker) {
  // This file opens but fails the input ioctls, which takes the search past it.
  std::ofstream(dir_ / "event0") << "not a device";
  EXPECT_EQ(FindPcspkrDevice(dir_.string()), std::nullopt);
  EXPECT_EQ(PcspkrSpeaker::Open(dir_.string()), nullptr);
  EXPECT_EQ(FindPcspkrDevice((dir_ / "missing").string()), std::nullopt);
}

TEST_F(PcspkrTest, ADeviceThatCannotBeUsedGivesTheReason) {
  std::string why;
  EXPECT_EQ(PcspkrSpeaker::Open(dir_.string(), &why), nullptr);
  // The directory exists and holds no event entries, so the message has no cause after it; the
  // missing directory below adds the one from access.
  EXPECT_EQ(why, "no PC speaker device in " + dir_.string());
  EXPECT_EQ(PcspkrSpeaker::Open((dir_ / "missing").string(), &why), nullptr);
  EXPECT_EQ(why, "no PC speaker device in " + (dir_ / "missing").string() +
                     ": No such file or directory");
  // An event device that cannot be opened may be the speaker (a dangling link stands in for
  // one the user may not read: root reads everything).
  std::filesystem::create_symlink(dir_ / "gone", dir_ / "event4");
  // The open follows the link and fails, which adds the count of one unreadable device to the
  // reason.
  EXPECT_EQ(PcspkrSpeaker::Open(dir_.string(), &why), nullptr);
  EXPECT_EQ(why, "no PC speaker device in " + dir_.string() +
                     " (1 event device could not be read: No such file or directory)");
  // The speaker's own entry, found but not writable.
  std::filesystem::create_directory(dir_ / "by-path" / "platform-pcspkr-event-spkr");
  // A directory cannot be opened for writing even by root, so this failure does not depend on who
  // runs the test.
  EXPECT_EQ(PcspkrSpeaker::Open(dir_.string(), &why), nullptr);
  EXPECT_EQ(why, (dir_ / "by-path" / "platform-pcspkr-event-spkr").string() + ": Is a directory");
}

TEST(PcspkrSpeakerTest, WritesToneEventsAndStopsWhenDestroyed) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    // The speaker owns the pipe's only write end. Leaving the block sends the last stop and closes
    // it, so the read loop below meets end of file instead of waiting for ever. The few events fit
    // in the pipe, so nobody need read meanwhile.
    PcspkrSpeaker speaker(fds[1]);
    speaker.Sound(440);
    speaker.Sound(18);  // too low: changes nothing
    speaker.NoSound();
    speaker.Sound(1100);
  }
  std::vector<int> values;
  input_event event{};
  while (read(fds[0], &event, sizeof event) == static_cast<ssize_t>(sizeof event)) {
    EXPECT_EQ(event.type, EV_SND);
    EXPECT_EQ(event.code, SND_TONE);
    values.push_back(event.value);
  }
  close(fds[0]);
  // The 18 Hz call leaves no event, and the last 0 comes from the destructor.
  EXPECT_EQ(values, (std::vector<int>{440, 0, 1100, 0}));
}

// ALSA's null device takes the stream without a sound card: the generator thread starts,
// streams, goes idle after the sound stops, and is stopped and joined on destruction.
TEST(AlsaSpeakerTest, StreamsAndStopsOnTheNullDevice) {
  if (!AlsaSpeakerBuilt()) GTEST_SKIP() << "built without ALSA";
  auto speaker = OpenAlsaSpeaker("null");
  if (!speaker) GTEST_SKIP() << "no ALSA null device";
  speaker->Sound(440);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  speaker->Sound(880);
  // This follows the 880 Hz tone at once, so the generator may never see that tone; it reads the
  // pitch once per chunk.
  speaker->NoSound();
  // The trailing silence lasts 40 chunks of about 5 ms, some 200 ms, so after 30 ms the reset has
  // to stop a generator that is still streaming.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  speaker.reset();
  std::string why;
  EXPECT_EQ(OpenAlsaSpeaker("no-such-device", &why), nullptr);
  // Only the start is compared, as the rest is the system's own error text.
  EXPECT_EQ(why.rfind("device \"no-such-device\": ", 0), 0u) << why;
}

// The null device takes samples as fast as they come: the generator keeps to the clock itself,
// never more than the latency ahead of it, so a tune writes its own length of samples and no
// more, and the thread sleeps between chunks.
TEST(AlsaSpeakerTest, WritesNoFasterThanTheClockOnADeviceThatDoesNotPace) {
  if (!AlsaSpeakerBuilt()) GTEST_SKIP() << "built without ALSA";
  // The generator thread adds to this while it runs, so it is atomic and declared before the
  // speaker that points to it.
  std::atomic<int64_t> frames{0};
  // Taken before the device is opened, so the measured time covers the whole stream and the limit
  // is not set too low.
  const auto start = std::chrono::steady_clock::now();
  auto speaker = OpenAlsaSpeaker("null", nullptr, &frames);
  if (!speaker) GTEST_SKIP() << "no ALSA null device";
  speaker->Sound(440);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  speaker->Sound(880);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  speaker->NoSound();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // past the trailing silence
  // The destructor joins the generator thread, so the count is final when it is read below.
  speaker.reset();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // After 1.0 s, for example, the limit is (1.0 + 0.03) * 44100 = 45423 frames.
  const double allowed = (seconds + kAlsaLatencyUs / 1e6) * kAlsaSampleRate;
  // Without this check, a generator that wrote nothing would pass the upper limit.
  EXPECT_GT(frames.load(), 0);
  EXPECT_LE(static_cast<double>(frames.load()), allowed)
      << frames.load() << " frames in " << seconds << " s";
}

}  // namespace
}  // namespace platform
