// The sysop's tune tools: the list on standard output, a tune played locally, a tune as a file.
#include "app/tune_tools.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/charset/cp437.hpp"
#include "test_support/door_fixture.hpp"

namespace app {
namespace {

using namespace platform::literals;  // NOLINT: the _cp suffix

// Checks the three tune tools from the outside: the return code, the text on standard output, the
// local screen, and the bytes of a WAV file. The list is tested by pointing descriptor 1 at a
// temporary file while ListTunes runs. Playing is tested in the door fixture, whose fake clock and
// speaker stand in for real ones. Files in the temporary directory carry the process id, so test
// processes running side by side do not share them.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Runs the body with standard output going to a file, and gives what it wrote.
std::string CaptureStandardOutput(const std::function<void()>& body) {
  auto path = std::filesystem::temp_directory_path() / ("pb_stdout_" + std::to_string(getpid()));
  // Text buffered earlier has to leave before the switch, or it would land in the capture. The
  // body must flush its own output in turn, because nothing here does so before descriptor 1 is
  // put back.
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  body();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string text = ReadFile(path);
  std::filesystem::remove(path);
  return text;
}

TEST(TuneToolsTest, ListTunesGivesAHeaderAndOneTabSeparatedLineATune) {
  // Starts at -1 so that a body that never ran cannot pass for success.
  int result = -1;
  std::string out = CaptureStandardOutput([&] { result = ListTunes(); });
  EXPECT_EQ(result, 0);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // An assertion, not an expectation, because the fixed indexes below need the lines to exist.
  ASSERT_EQ(lines.size(), 27u) << "a header line, then the tunes";
  for (const std::string& line : lines) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 11);
  EXPECT_EQ(lines[0],
            "Tune\tTitle\tCells\tMarks\tTones\tWaits\tSilences\tRests\tRest ms\tTotal ms\t"
            "Lowest Hz\tHighest Hz");
  EXPECT_EQ(lines[1], "1\tSweet Child 'o Mine\t32\t32\t64\t64\t1\t0\t0\t12800\t284\t758");
  EXPECT_EQ(lines[11], "11\tSailor's Hornpipe\t56\t57\t104\t113\t10\t9\t538\t22110\t784\t3520");
}

class TuneToolsDoorTest : public test_support::DoorTest {};

TEST_F(TuneToolsDoorTest, PlayTuneToolShowsTheTitleAndFillsTheBar) {
  EXPECT_EQ(PlayTuneTool(3), 0);
  EXPECT_EQ(RowTrimmed(7), "3: Popeye");
  std::string full;
  for (int i = 0; i < 35; ++i) full += "█"_cp;
  EXPECT_EQ(RowTrimmed(10), full);
  // The tune's whole length on the fixture's clock, so a change in the song's timing shows here.
  EXPECT_EQ(fake.MonotonicMs(), 8100);
}

TEST_F(TuneToolsDoorTest, SongNumbersOutsideTheTableAreUsageErrors) {
  EXPECT_EQ(PlayTuneTool(0), 2);
  EXPECT_EQ(PlayTuneTool(27), 2);
  EXPECT_EQ(WriteTuneWav(27, "/tmp/never.wav"), 2);
  // The number must be refused before the file is opened, or an empty file would be left.
  EXPECT_FALSE(std::filesystem::exists("/tmp/never.wav"));
  EXPECT_TRUE(fake.speaker.events.empty());
}

TEST(TuneToolsTest, WriteTuneWavWritesTheWholeTune) {
  auto path =
      std::filesystem::temp_directory_path() / ("pb_tune_" + std::to_string(getpid()) + ".wav");
  ASSERT_EQ(WriteTuneWav(1, path.string()), 0);
  std::string b = ReadFile(path);
  std::filesystem::remove(path);
  // 12.8 s at 44100 samples a second, two bytes each, after the 44-byte header.
  EXPECT_EQ(b.size(), 44u + 12800u * 441u / 10u * 2u);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(WriteTuneWav(1, "/nonexistent-dir/tune.wav"), 1);
}

}  // namespace
}  // namespace app
