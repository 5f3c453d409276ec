// The WAV writer: header fields, data length, and a file that cannot be written.
#include "platform/sound/wav_file.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

// Checks WriteWavFile by reading the file back as raw bytes and decoding header fields with Le32
// and Le16, which build each number from single bytes so that the host's byte order plays no part.
// One test goes through a five-sample file field by field; the other expects the errno for a path
// whose directory is missing.
uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

TEST(WavFileTest, HeaderDescribesMono16BitPcmAndTheDataFollows) {
  auto path =
      std::filesystem::temp_directory_path() / ("pb_wav_" + std::to_string(getpid()) + ".wav");
  // Zero, both signs and both ends of the 16-bit range, so a lost sign or swapped bytes would
  // show.
  std::vector<int16_t> samples = {0, 1, -1, 32767, -32768};
  ASSERT_EQ(WriteWavFile(path.string(), samples, 44100), 0);
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);

  // Stops the test on a wrong size, as the fixed offsets below could run past a shorter string.
  ASSERT_EQ(b.size(), 44u + 10u);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(b, 4), 36u + 10u);
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(b, 16), 16u);
  EXPECT_EQ(Le16(b, 20), 1);  // PCM
  EXPECT_EQ(Le16(b, 22), 1);  // mono
  EXPECT_EQ(Le32(b, 24), 44100u);
  EXPECT_EQ(Le32(b, 28), 88200u);
  EXPECT_EQ(Le16(b, 32), 2);
  EXPECT_EQ(Le16(b, 34), 16);
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(Le32(b, 40), 10u);
  // The length 10 is needed because the literal holds zero bytes; -32768 is 0x8000, stored as 00
  // 80.
  EXPECT_EQ(b.substr(44), std::string("\x00\x00\x01\x00\xff\xff\xff\x7f\x00\x80", 10));
}

TEST(WavFileTest, AFileThatCannotBeCreatedGivesItsError) {
  EXPECT_EQ(WriteWavFile("/nonexistent-dir/tune.wav", {1, 2}, 44100), ENOENT);
}

}  // namespace
}  // namespace platform
