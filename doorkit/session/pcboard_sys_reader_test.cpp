// PCBOARD.SYS with the caller's USERS record: every field, the record number, short files.
#include <gtest/gtest.h>

#include <algorithm>

#include "doorkit/session/drop_file_readers.hpp"
#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

// Checks the reader of the two binary files by editing bytes in copies of the example records and
// comparing the whole session with an expected one. A case that succeeds starts from the session
// built here and changes just the fields its edit should touch, so a field that moves by accident
// fails too. Failing cases compare the message instead. The caller's record in the example USERS
// file is the second, which starts at byte 400.
DoorSession ExamplePcboard() {
  DoorSession s;
  s.comPort = 1;
  s.errorCorrected = true;
  s.nodeNumber = 4;
  s.baudRate = 14400;
  s.userName = s.alias = "EDSGER DIJKSTRA";
  s.location = "NUENEN";
  s.ansiEnabled = true;
  s.securityLevel = 75;
  s.timeLimit = 40;
  s.phoneNumber = "040-555-0110";
  return s;
}

// Either function may be null: without an edit the example files are used as they are, and without
// an expect the example session must come out unchanged. An empty failsWith marks a case that must
// succeed; otherwise its bar marks where the upper-cased directory goes.
struct PcbCase {
  const char* name;
  std::function<void(std::string& pcboard, std::string& users)> edit;
  std::function<void(DoorSession&)> expect;
  std::string failsWith = {};  // "prefix|suffix"
};

// The record must already reach the offset plus the length of the bytes, as the copy overwrites
// and never grows the string.
void Put(std::string& record, std::size_t offset, std::string_view bytes) {
  // A plain copy into the fixed-size record (string::replace here trips a false -Wrestrict).
  std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Low byte first, as the reader takes it: -3 is stored as FD FF.
void PutInt16(std::string& record, std::size_t offset, int16_t value) {
  record[offset] = static_cast<char>(value & 0xFF);
  record[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

class PcboardSysTest : public DropFileTest {};

TEST_F(PcboardSysTest, ReadsBothRecords) {
  const std::vector<PcbCase> cases = {
      {"the example", nullptr, nullptr},
      {"a rate that is a word is a local call",
       [](std::string& p, std::string&) { Put(p, 18, "LOCAL"); },
       [](DoorSession& s) { s.baudRate = 0; }},
      {"a rate padded with a blank", [](std::string& p, std::string&) { Put(p, 18, "2400 "); },
       [](DoorSession& s) { s.baudRate = 2400; }},
      {"a rate behind a blank", [](std::string& p, std::string&) { Put(p, 18, " 2400"); },
       [](DoorSession& s) { s.baudRate = 2400; }},
      {"the third record", [](std::string& p, std::string&) { PutInt16(p, 23, 3); },
       [](DoorSession& s) {
         // The third record changes the fields that come from USERS, while the name stays because
         // it is read from PCBOARD.SYS.
         s.location = "ELSEWHERE";
         s.phoneNumber = "111-111-1111";
         s.securityLevel = 10;
       }},
      {"flags off: error correction is written false",
       [](std::string& p, std::string&) { Put(p, 10, "0N"); },
       [](DoorSession& s) {
         s.errorCorrected = false;
         s.ansiEnabled = false;
       }},
      {"a blank port opens none", [](std::string& p, std::string&) { Put(p, 125, " "); },
       [](DoorSession& s) { s.comPort = -16; }},
      {"a high node, time and security",
       [](std::string& p, std::string& u) {
         Put(p, 111, "\xFA");
         PutInt16(p, 109, -3);
         Put(u, 400 + 107, "\xFF");
       },
       [](DoorSession& s) {
         // Node and security are unsigned bytes, so FA and FF give 250 and 255, while the time is
         // a signed 16-bit number and may be negative.
         s.nodeNumber = 250;
         s.timeLimit = -3;
         s.securityLevel = 255;
       }},
      {"NUL is not a blank",
       [](std::string& p, std::string&) { Put(p, 84 + 15, std::string("\0", 1)); },
       [](DoorSession& s) { s.userName = s.alias = std::string("EDSGER DIJKSTRA\0", 16); }},
      {"record number 0", [](std::string& p, std::string&) { PutInt16(p, 23, 0); }, nullptr,
       "■ ERROR reading from file: |USERS!"},
      {"a negative record number", [](std::string& p, std::string&) { PutInt16(p, 23, -1); },
       nullptr, "■ ERROR reading from file: |USERS!"},
      {"a record beyond the end", [](std::string& p, std::string&) { PutInt16(p, 23, 4); }, nullptr,
       "■ ERROR reading from file: |USERS!"},
      {"a last record cut short",
       [](std::string& p, std::string& u) {
         PutInt16(p, 23, 3);
         // The third record takes bytes 800 to 1199, so 1100 bytes hold its start but not its end,
         // and a partial record must fail as a whole.
         u.resize(1100);
       },
       nullptr, "■ ERROR reading from file: |USERS!"},
      {"PCBOARD.SYS shorter than 128 bytes", [](std::string& p, std::string&) { p.resize(127); },
       nullptr, "■ ERROR reading from file: |PCBOARD.SYS!"},
      {"PCBOARD.SYS longer than 128 bytes", [](std::string& p, std::string&) { p += "extra"; },
       nullptr},
  };
  for (const PcbCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string pcboard = FileBytes(ExamplesDir() + "/pcboard.sys");
    std::string users = FileBytes(ExamplesDir() + "/users");
    if (c.edit) c.edit(pcboard, users);
    dir.Write("pcboard.sys", pcboard);
    dir.Write("users", users);
    // The cases share one session; without the reset a failing case would still find the name that
    // an earlier one set.
    Session() = DoorSession{};
    fake.console.ClearWindow();
    std::string message = ReadDropFile(ReadPcboardSys, dir.path());
    if (!c.failsWith.empty()) {
      std::size_t bar = c.failsWith.find('|');
      EXPECT_EQ(message, Utf8ToCp437(c.failsWith.substr(0, bar)) + UpperCase(dir.path()) + "\\" +
                             c.failsWith.substr(bar + 1));
      EXPECT_EQ(Session().userName, "") << "nothing is assigned before both records are in";
      continue;
    }
    EXPECT_EQ(message, "");
    DoorSession expected = ExamplePcboard();
    if (c.expect) c.expect(expected);
    // The expected path ends in a backslash because the reader joins it straight to the file name.
    expected.dropFilePath = dir.path() + "\\";
    EXPECT_EQ(Session(), expected);
  }
}

TEST_F(PcboardSysTest, BothFilesAreLookedUp) {
  ScratchDir dir;
  EXPECT_EQ(ReadDropFile(ReadPcboardSys, dir.path()),
            Utf8ToCp437("■ ERROR: ") + UpperCase(dir.path()) + "\\PCBOARD.SYS not found!");
  // With the first file in place the reader gets past its first check and must name USERS instead.
  dir.Write("PCBOARD.SYS", FileBytes(ExamplesDir() + "/pcboard.sys"));
  fake.console.ClearWindow();
  EXPECT_EQ(ReadDropFile(ReadPcboardSys, dir.path()),
            Utf8ToCp437("■ ERROR: ") + UpperCase(dir.path()) + "\\USERS not found!");
  CheckLookup(ReadPcboardSys, {"PCBOARD.SYS", "Users"}, "pcboard.sys", "PCBOARD.SYS not found!");
}

}  // namespace
}  // namespace doorkit::testing
