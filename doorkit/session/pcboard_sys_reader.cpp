// PCBOARD.SYS and the caller's record of the USERS file, the PCB drop files (binary records).
#include <array>
#include <cstring>

#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"
#include "doorkit/session/file_lookup.hpp"
#include "platform/system/file_access.hpp"

namespace doorkit {

namespace {

// Fills the session from two fixed-size binary records. The first record of PCBOARD.SYS holds the
// number of the caller's record in USERS, so it has to be read first; small helpers then cut text,
// bytes and 16-bit numbers out of both by offset. Both files are looked for before either is read.
constexpr std::size_t kPcboardRecord = 128;
constexpr std::size_t kUsersRecord = 400;

constexpr DropFileMessages kPcboard{"pcboard.sys", "PCBOARD.SYS not found!", "PCBOARD.SYS!",
                                    "PCBOARD.SYS!"};
constexpr DropFileMessages kUsers{"users", "USERS not found!", "USERS!", "USERS!"};

template <std::size_t N>
Text Field(const std::array<char, N>& record, std::size_t offset, std::size_t width) {
  // Only blanks are trimmed, so NUL bytes within the width stay in the text.
  Text text(record.data() + offset, width);
  TrimBlanks(text);
  return text;
}

template <std::size_t N>
int16_t Int16At(const std::array<char, N>& record, std::size_t offset) {
  // Going through uint8_t keeps a byte above 7F from spreading its sign over the high half; FD FF
  // gives FFFD, which is -3.
  auto lo = static_cast<uint8_t>(record[offset]);
  auto hi = static_cast<uint8_t>(record[offset + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

template <std::size_t N>
uint8_t ByteAt(const std::array<char, N>& record, std::size_t offset) {
  return static_cast<uint8_t>(record[offset]);
}

// Reads record `index` of the file, or ends the run with the file's message.
template <std::size_t N>
std::array<char, N> ReadRecord(const DropFileMessages& file, int64_t index) {
  platform::InputFile input =
      platform::InputFile::Open(LocalPath(Session().dropFilePath + Text(file.fileName)));
  if (!input.IsOpen()) DropFileUnopenable(file);
  std::array<char, N> record{};
  // Record number 0 arrives as index -1 and is refused before it becomes a file offset; a record
  // cut short fails the read.
  if (index < 0 || !input.ReadExactlyAt(index * static_cast<int64_t>(N), record.data(), N)) {
    DropFileUnreadable(file);
  }
  return record;
}

}  // namespace

void ReadPcboardSys() {
  DoorSession& s = Session();
  if (!FileExists(s.dropFilePath + Text(kPcboard.fileName))) DropFileMissing(kPcboard);
  if (!FileExists(s.dropFilePath + Text(kUsers.fileName))) DropFileMissing(kUsers);

  auto pcb = ReadRecord<kPcboardRecord>(kPcboard, 0);
  int16_t recordNumber = Int16At(pcb, 23);
  // Record numbers start at 1: number 3 becomes index 2, which is byte 800 of USERS.
  auto user = ReadRecord<kUsersRecord>(kUsers, int64_t{recordNumber} - 1);

  // Nothing is assigned before both records are in.
  s.comPort = static_cast<int16_t>(ByteAt(pcb, 125) - 48);
  s.errorCorrected = ByteAt(pcb, 10) == '1';
  s.nodeNumber = ByteAt(pcb, 111);
  s.baudRate = NumberOrZero(Field(pcb, 18, 5));
  s.userName = Field(pcb, 84, 25);
  s.alias = s.userName;
  s.location = Field(user, 25, 24);
  s.ansiEnabled = ByteAt(pcb, 11) == 'Y';
  s.securityLevel = ByteAt(user, 107);
  s.timeLimit = Int16At(pcb, 109);
  s.phoneNumber = Field(user, 61, 13);
}

}  // namespace doorkit
