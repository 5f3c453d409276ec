// What the start-up tests share: a scratch directory for fixture files, and a fixture that runs
// start-up pieces on the fake platform and reads back what the sysop saw.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "doorkit/run/line_choice.hpp"
#include "doorkit/run/startup.hpp"
#include "doorkit/session/configuration.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "doorkit/session/startup_messages.hpp"
#include "doorkit/text.hpp"
#include "platform/charset/cp437.hpp"
#include "test_support/door_fixture.hpp"

namespace doorkit {

// Field by field, so that a failed comparison says which field differs.
inline void PrintTo(const DoorSession& s, std::ostream* os) {
  *os << "{userName=\"" << s.userName << "\" firstName=\"" << s.firstName << "\" location=\""
      << s.location << "\" phoneNumber=\"" << s.phoneNumber << "\" ansiEnabled=" << s.ansiEnabled
      << " securityLevel=" << s.securityLevel << " baudRate=" << s.baudRate
      << " timeLimit=" << s.timeLimit << " bbsName=\"" << s.bbsName << "\" sysopName=\""
      << s.sysopName << "\" lockedPortRate=" << s.lockedPortRate << " dropFilePath=\""
      << s.dropFilePath << "\" alias=\"" << s.alias << "\" errorCorrected=" << s.errorCorrected
      << " nodeNumber=" << s.nodeNumber << " nonstandardIrq=" << s.nonstandardIrq
      << " comPort=" << s.comPort << " startTime=" << s.startTime.hour << ":" << s.startTime.minute
      << ":" << s.startTime.second << " startMonotonicMs=" << s.startMonotonicMs
      << " startMillisecond=" << s.startMillisecond << " videoSegment=" << s.videoSegment << "}";
}

}  // namespace doorkit

namespace doorkit::testing {

// Expected messages are written in UTF-8 and compared as the CP437 the door shows.
using platform::Utf8ToCp437;

// A directory under /tmp that everyone may enter, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/pbStartupXXXXXX";
    path_ = mkdtemp(pattern);
    chmod(path_.c_str(), 0755);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string full = path_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

 private:
  std::string path_;
};

// Lines joined with CR LF, each ended.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs body in a child that has given up root, and gives true when the child's check passed.
// Used for write-protection, which root does not feel. Skips when privileges cannot be dropped.
inline bool InUnprivilegedChild(const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    ADD_FAILURE() << "could not drop root privileges to test write protection";
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SessionTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    savedDevices_ = StartupLineDevices();
    StartupLineDevices().openTty = [this](const std::string& path, std::string* error) {
      return OpenFake(path, error);
    };
    StartupLineDevices().openStdio = [this](std::string* error) {
      return OpenFake("stdio", error);
    };
    fake.console.SetWindow(1, 1, 80, 25);
    ::testing::internal::CaptureStderr();
  }
  void TearDown() override {
    ::testing::internal::GetCapturedStderr();
    DoorKitShutdown();
    StartupLineDevices() = savedDevices_;
    DoorTest::TearDown();
  }

  // What the door wrote on standard error so far.
  std::string TakeStderr() {
    std::string text = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    return text;
  }

  // The rows of the local screen that hold anything, trailing blanks dropped (CP437 bytes).
  std::vector<std::string> ScreenLines() const {
    std::vector<std::string> lines;
    for (int y = 1; y <= 25; ++y) {
      std::string row = RowTrimmed(y);
      if (!row.empty()) lines.push_back(row);
    }
    return lines;
  }

  // The whole screen as one text, so that a message wrapped over two rows reads whole.
  std::string ScreenText() const {
    std::string text;
    for (int y = 1; y <= 25; ++y) text += Row(y);
    return text;
  }

  // Runs a drop-file reader on the directory; gives the message it ended with, or "" when it
  // returned.
  std::string ReadDropFile(void (*reader)(), const std::string& directory) {
    Session().dropFilePath = directory + "\\";
    try {
      reader();
    } catch (const RunEnded& end) {
      EXPECT_EQ(end.exitCode, 0);
      EXPECT_EQ(fake.console.TakeBells(), 2);
      auto lines = ScreenLines();
      return lines.empty() ? "(no message)" : lines.back();
    }
    return "";
  }

  // What happened on the caller's line; it outlives the device, which the port deletes.
  struct LineRecord {
    std::string sent;
    int32_t rate = 0;
    std::vector<int> format;
    bool closed = false;
  };

  class RecordingLine final : public platform::LineDevice {
   public:
    explicit RecordingLine(LineRecord& record) : record_(record) {}
    void Configure(int32_t rate, int dataBits, int parity, int stopBits) override {
      record_.rate = rate;
      record_.format = {dataBits, parity, stopBits};
    }
    void StartReceiver(std::function<void(uint8_t)>) override {}
    platform::WriteResult Write(uint8_t byte, int64_t) override {
      record_.sent += static_cast<char>(byte);
      return platform::WriteResult::kSent;
    }
    bool Carrier() override { return true; }
    bool ClearToSend() override { return true; }
    void Close() override { record_.closed = true; }

   private:
    LineRecord& record_;
  };

  std::unique_ptr<platform::LineDevice> OpenFake(const std::string& path, std::string* error) {
    openedDevices.push_back(path);
    if (!deviceFailure.empty()) {
      *error = deviceFailure;
      return nullptr;
    }
    lineRecord = LineRecord{};
    return std::make_unique<RecordingLine>(lineRecord);
  }

  LineRecord lineRecord;
  std::vector<std::string> openedDevices;
  std::string deviceFailure;  // set to make every device refuse to open

 private:
  LineDevices savedDevices_;
};

}  // namespace doorkit::testing

namespace doorkit::testing {

inline std::string ExamplesDir() {
  return std::string(PARLEYBOX_SOURCE_DIR) + "/examples";
}

// The lines of a CR LF file of examples/.
inline std::vector<std::string> ExampleLines(const std::string& name) {
  std::string bytes = FileBytes(ExamplesDir() + "/" + name);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

// One variation of a drop file: how its lines change, and how the session then differs from
// the one the unchanged example gives; or the end of the message it fails with.
struct DropFileCase {
  const char* name;
  std::function<void(std::vector<std::string>&)> edit;
  std::function<void(DoorSession&)> expect;
  std::string failsWith = {};
  // Start from a session where the text readers' "only ever true" fields are already true.
  bool errorCorrectedBefore = false;
};

class DropFileTest : public SessionTest {
 protected:
  // Reads each case's file, written as `fileName` in a scratch directory, and compares the whole
  // session with the example's, changed as the case says.
  void RunCases(void (*reader)(), const std::string& fileName, const std::string& exampleName,
                const DoorSession& exampleSession, const std::vector<DropFileCase>& cases) {
    for (const DropFileCase& c : cases) {
      SCOPED_TRACE(c.name);
      ScratchDir dir;
      std::vector<std::string> lines = ExampleLines(exampleName);
      if (c.edit) c.edit(lines);
      dir.Write(fileName, CrLf(lines));
      Session() = DoorSession{};
      Session().errorCorrected = c.errorCorrectedBefore;
      fake.console.SetWindow(1, 1, 80, 25);
      fake.console.ClearWindow();
      std::string message = ReadDropFile(reader, dir.path());
      if (!c.failsWith.empty()) {
        // "prefix|suffix", in UTF-8; the directory goes between.
        std::size_t bar = c.failsWith.find('|');
        EXPECT_EQ(message, Utf8ToCp437(c.failsWith.substr(0, bar)) + UpperCase(dir.path()) + "\\" +
                               c.failsWith.substr(bar + 1));
        continue;
      }
      EXPECT_EQ(message, "");
      DoorSession expected = exampleSession;
      expected.errorCorrected = expected.errorCorrected || c.errorCorrectedBefore;
      if (c.expect) c.expect(expected);
      expected.dropFilePath = dir.path() + "\\";
      EXPECT_EQ(Session(), expected);
    }
  }

  // What a reader ends with when its file is not in the directory. Built in a return: clang 14
  // crashes on a local std::string initialised straight from a _cp text.
  static std::string MissingFileMessage(const std::string& directory, const std::string& missing) {
    return Text("■ ERROR: "_cp) + UpperCase(directory) + "\\" + missing;
  }

  // A missing file, a write-protected one (counts as missing) and one found in another case,
  // in a directory written in DOS form.
  void CheckLookup(void (*reader)(), const std::vector<std::string>& storedNames,
                   const std::string& exampleName, const std::string& missingMessage) {
    {
      ScratchDir dir;
      std::string message = ReadDropFile(reader, dir.path());
      EXPECT_EQ(message, MissingFileMessage(dir.path(), missingMessage));
    }
    {
      ScratchDir dir;
      std::filesystem::create_directory(dir.path() + "/Node1");
      for (const std::string& name : storedNames) {
        std::string bytes =
            FileBytes(ExamplesDir() + "/" + (name == storedNames[0] ? exampleName : "users"));
        dir.Write("Node1/" + name, bytes);
      }
      std::string dosDir = "c:" + UpperCase(dir.path()) + "\\NODE1";
      for (char& ch : dosDir) {
        if (ch == '/') ch = '\\';
      }
      Session() = DoorSession{};
      EXPECT_EQ(ReadDropFile(reader, dosDir), "") << "names in another case are found";
      EXPECT_FALSE(Session().userName.empty());
    }
    {
      ScratchDir dir;
      for (const std::string& name : storedNames) {
        std::string full = dir.Write(
            name,
            FileBytes(ExamplesDir() + "/" + (name == storedNames[0] ? exampleName : "users")));
        if (name == storedNames[0]) chmod(full.c_str(), 0444);
      }
      std::string expected = MissingFileMessage(dir.path(), missingMessage);
      EXPECT_TRUE(InUnprivilegedChild([&] { return ReadDropFile(reader, dir.path()) == expected; }))
          << "a write-protected file counts as missing";
    }
  }
};

}  // namespace doorkit::testing
