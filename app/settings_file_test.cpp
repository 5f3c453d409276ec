// The settings file byte for byte: a new file, files written by other tools, and the fatal errors.
#include "app/settings_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "doorkit/session/end_of_run.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/in_child.hpp"
#include "test_support/temp_directory.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

class SettingsFileTest : public test_support::DoorTest {
 protected:
  static void WriteFile(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static Bytes ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // A record as another tool may have written it, with the given password field.
  static Bytes Record(int16_t song, int16_t minutes, const Bytes& passwordField) {
    Bytes b;
    for (int16_t v : {song, int16_t{7}, minutes, int16_t{2}, int16_t{2}}) {
      b += static_cast<char>(v & 0xFF);
      b += static_cast<char>((v >> 8) & 0xFF);
    }
    return b + passwordField;
  }

  test_support::TempWorkingDirectory temp_;
  const fs::path& dir_ = temp_.path();
};

TEST_F(SettingsFileTest, ANewFileHoldsTheDefaultsOwnerOnly) {
  LoadSettings();
  const std::string password = PARLEYBOX_DEFAULT_PASSWORD;
  Bytes expected("\x01\x00\x00\x00\x03\x00\x01\x00\x00\x00", 10);
  expected += static_cast<char>(password.size());
  expected += password;
  expected.resize(21, '\0');
  EXPECT_EQ(ReadFile("PrlyBox.Dat"), expected);
  EXPECT_EQ(fs::status("PrlyBox.Dat").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  ChatSettings defaults;
  defaults.chatPassword[0] = static_cast<uint8_t>(password.size());
  std::copy(password.begin(), password.end(), defaults.chatPassword.begin() + 1);
  EXPECT_EQ(Settings(), defaults);
}

TEST_F(SettingsFileTest, AFileIsReadAsStoredAndItsExtraBytesSurviveASave) {
  // Values the editor never writes are taken as they are; bytes behind the password stay.
  Bytes field(
      "\x03"
      "abcXYZWQRS",
      11);
  WriteFile("PrlyBox.Dat", Record(-3, 0, field) + "tail");
  LoadSettings();
  EXPECT_EQ(Settings().chatSong, -3);
  EXPECT_EQ(Settings().editSecLevel, 7);
  EXPECT_EQ(Settings().minutesAllowed, 0);
  EXPECT_EQ(Settings().isOpen, 2);
  EXPECT_EQ(Settings().chatPassword[0], 3);
  EXPECT_EQ(Settings().chatPassword[10], 'S');

  Settings().chatSong = 300;  // 0x012C
  Settings().chatPassword[0] = 4;
  std::copy_n("Rose", 4, Settings().chatPassword.begin() + 1);
  SaveSettings(Settings());
  Bytes after = ReadFile("PrlyBox.Dat");
  ASSERT_EQ(after.size(), 25u);
  EXPECT_EQ(after.substr(0, 2), Bytes("\x2C\x01", 2));
  EXPECT_EQ(after.substr(10, 11), Bytes("\x04RoseYZWQRS", 11));
  EXPECT_EQ(after.substr(21), "tail");
}

TEST_F(SettingsFileTest, ALengthByteAboveTenIsKeptAsStored) {
  const Bytes stored = Record(1, 3,
                              Bytes("\xFF"
                                    "0123456789",
                                    11));
  WriteFile("PrlyBox.Dat", stored);
  LoadSettings();
  EXPECT_EQ(Settings().chatPassword[0], 0xFF);
  SaveSettings(Settings());
  EXPECT_EQ(ReadFile("PrlyBox.Dat"), stored);
}

TEST_F(SettingsFileTest, TheNameIsFoundInAnyCase) {
  WriteFile("PRLYBOX.DAT", Record(9, 3, Bytes(11, '\0')));
  LoadSettings();
  EXPECT_EQ(Settings().chatSong, 9);
  Settings().chatSong = 12;
  SaveSettings(Settings());
  EXPECT_EQ(ReadFile("PRLYBOX.DAT")[0], 12);
  EXPECT_FALSE(fs::exists(dir_ / "PrlyBox.Dat"));
}

TEST_F(SettingsFileTest, IoErrorsEndTheRunWithTheirNumber) {
  // Too short: the record cannot be read.
  WriteFile("PrlyBox.Dat", Bytes(20, '\x01'));
  EXPECT_EQ(ExpectRunEnds([] { LoadSettings(); }), 100);
  EXPECT_EQ(RowTrimmed(2), "Runtime error 100: disk read error on PrlyBox.Dat");
  EXPECT_EQ(ReadFile("PrlyBox.Dat"), Bytes(20, '\x01'));

  // Removed while the door runs: the next save finds no file and does not create one.
  fs::remove("PrlyBox.Dat");
  LoadSettings();
  fs::remove("PrlyBox.Dat");
  EXPECT_EQ(ExpectRunEnds([] { SaveSettings(Settings()); }), 2);
  EXPECT_FALSE(fs::exists(dir_ / "PrlyBox.Dat"));

  // A directory in the file's place refuses even root, the first open and the new file alike;
  // a FIFO is refused too rather than read forever.
  fs::create_directory("prlybox.dat");
  EXPECT_EQ(ExpectRunEnds([] { LoadSettings(); }), 5);
  fs::remove("prlybox.dat");
  ASSERT_EQ(mkfifo("PrlyBox.Dat", 0600), 0);
  EXPECT_EQ(ExpectRunEnds([] { LoadSettings(); }), 5);
}

TEST_F(SettingsFileTest, AReadOnlyFileIsAccessDenied) {
  const Bytes stored = Record(4, 3, Bytes(11, '\0'));
  WriteFile("PrlyBox.Dat", stored);
  fs::permissions("PrlyBox.Dat",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (geteuid() != 0) {
    EXPECT_EQ(ExpectRunEnds([] { LoadSettings(); }), 5);
  } else {
    // Root opens anything: try as an ordinary user in a child, which reports by its exit code.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(200);
      try {
        LoadSettings();
      } catch (const doorkit::RunEnded& end) {
        _exit(end.exitCode);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
  }
  EXPECT_EQ(ReadFile("PrlyBox.Dat"), stored);
}

TEST_F(SettingsFileTest, LinksAreFollowedToAFileButNeverToCreateOne) {
  // Nodes that share one settings file through a link read and write the file behind it.
  fs::create_directory("shared");
  const Bytes stored = Record(5, 3, Bytes(11, '\0'));
  WriteFile("shared/PrlyBox.Dat", stored);
  fs::create_symlink("shared/PrlyBox.Dat", "PrlyBox.Dat");
  LoadSettings();
  EXPECT_EQ(Settings().chatSong, 5);
  Settings().chatSong = 6;
  SaveSettings(Settings());
  EXPECT_EQ(ReadFile("shared/PrlyBox.Dat")[0], 6);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("PrlyBox.Dat")));

  // A dangling link would have the door create whatever file it names.
  fs::remove("PrlyBox.Dat");
  fs::remove("shared/PrlyBox.Dat");
  fs::create_symlink("shared/PrlyBox.Dat", "PrlyBox.Dat");
  EXPECT_EQ(ExpectRunEnds([] { LoadSettings(); }), 5);
  EXPECT_FALSE(fs::exists("shared/PrlyBox.Dat"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("PrlyBox.Dat")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
      << "nothing but the link and its directory";
}

// A full disk leaves no settings file or a whole one, never a short one that would fail every
// later start. Needs a small file system of its own: a tmpfs mounted in a private mount
// namespace, which takes root; skipped where that cannot be had.
TEST_F(SettingsFileTest, AFullDiskLeavesNoFileOrAWholeOne) {
  constexpr int kSkipped = 77;
  const std::string mountPoint = dir_.string();
  std::string result = test_support::InChild([&] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("pbtest", mountPoint.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
      return kSkipped;
    }
    if (chdir(mountPoint.c_str()) != 0) return 1;
    // Fill every block.
    int filler = open("filler", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const Bytes block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    while (write(filler, block.data(), 1) > 0) {
    }
    close(filler);
    try {
      LoadSettings();
      return 2;  // it cannot have written the file
    } catch (const doorkit::RunEnded& end) {
      if (end.exitCode != 101) return 3;
    }
    if (std::distance(fs::directory_iterator("."), fs::directory_iterator()) != 1) return 4;
    // With room again, the next start writes the file as new.
    unlink("filler");
    try {
      LoadSettings();
    } catch (const doorkit::RunEnded&) {
      return 5;
    }
    if (ReadFile("PrlyBox.Dat").size() != 21) return 6;
    if (std::distance(fs::directory_iterator("."), fs::directory_iterator()) != 1) return 7;
    return 0;
  });
  if (result == "exit " + std::to_string(kSkipped)) GTEST_SKIP() << "cannot mount a tmpfs here";
  EXPECT_EQ(result, "exit 0");
}

}  // namespace
}  // namespace app
