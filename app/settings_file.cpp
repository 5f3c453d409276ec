// The settings record in memory and in its file, byte for byte.
#include "app/settings_file.hpp"

#include <algorithm>
#include <string>

#include "app/prompt_helpers.hpp"
#include "doorkit/machine/record_file_io.hpp"

namespace app {

namespace {

constexpr std::string_view kDefaultPassword = PARLEYBOX_DEFAULT_PASSWORD;
static_assert(kDefaultPassword.size() <= 10,
              "the default chat password must fit the 10-character field");

using RecordBytes = std::array<uint8_t, kSettingsRecordSize>;

void PutInt16(RecordBytes& bytes, int offset, int16_t value) {
  auto u = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(u & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(u >> 8);
}

int16_t GetInt16(const RecordBytes& bytes, int offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

// Little-endian, packed, no gaps: the file's layout whatever the machine's.
RecordBytes Encode(const ChatSettings& s) {
  RecordBytes bytes{};
  PutInt16(bytes, 0, s.chatSong);
  PutInt16(bytes, 2, s.editSecLevel);
  PutInt16(bytes, 4, s.minutesAllowed);
  PutInt16(bytes, 6, s.isOpen);
  PutInt16(bytes, 8, s.isRestricted);
  std::copy(s.chatPassword.begin(), s.chatPassword.end(), bytes.begin() + 10);
  return bytes;
}

ChatSettings Decode(const RecordBytes& bytes) {
  ChatSettings s;
  s.chatSong = GetInt16(bytes, 0);
  s.editSecLevel = GetInt16(bytes, 2);
  s.minutesAllowed = GetInt16(bytes, 4);
  s.isOpen = GetInt16(bytes, 6);
  s.isRestricted = GetInt16(bytes, 8);
  std::copy(bytes.begin() + 10, bytes.end(), s.chatPassword.begin());
  return s;
}

doorkit::DoorRecordFile SettingsFile() {
  return doorkit::DoorRecordFile(std::string(kSettingsFileName), kSettingsRecordSize);
}

// Reads the record from the file just opened and closes it.
void ReadOpenRecord(doorkit::DoorRecordFile& file, int recordNumber, ChatSettings& destination) {
  // A file just opened stands at its first record.
  if (recordNumber != 1) file.SeekRecord(recordNumber - 1);
  RecordBytes bytes{};
  file.ReadRecord(bytes.data());
  file.Close();
  destination = Decode(bytes);
}

}  // namespace

ChatSettings& Settings() {
  static ChatSettings settings;
  return settings;
}

void LoadSettings() {
  {
    doorkit::DoorRecordFile file = SettingsFile();
    if (file.TryOpen()) {
      ReadOpenRecord(file, 1, Settings());
      return;
    }
  }
  // Missing, refused or anything else: start afresh with the defaults. The new file appears
  // whole, so a full disk leaves no short file that would fail every later start.
  DefaultSettings();
  const RecordBytes bytes = Encode(Settings());
  SettingsFile().CreateWithRecord(bytes.data());
}

void DefaultSettings() {
  ChatSettings defaults;
  defaults.chatPassword[0] = static_cast<uint8_t>(kDefaultPassword.size());
  std::copy(kDefaultPassword.begin(), kDefaultPassword.end(), defaults.chatPassword.begin() + 1);
  Settings() = defaults;
}

bool AtFirstRunDefaults(const ChatSettings& settings) {
  // The password as the gate compares it: one that only differs in case is still the built-in.
  // The field is read here rather than through the password's own helpers, which use this file.
  const auto& field = settings.chatPassword;
  const int length = std::min<int>(field[0], static_cast<int>(field.size()) - 1);
  const doorkit::Text stored(field.begin() + 1, field.begin() + 1 + length);
  return settings.editSecLevel == 0 && NormalizeCase(stored) == NormalizeCase(kDefaultPassword);
}

void ReadSettingsRecord(int recordNumber, ChatSettings& destination) {
  doorkit::DoorRecordFile file = SettingsFile();
  file.Open();
  ReadOpenRecord(file, recordNumber, destination);
}

void SaveSettings(const ChatSettings& record) {
  // Copied first, so that the record may be the in-memory one itself.
  const RecordBytes bytes = Encode(record);
  doorkit::DoorRecordFile file = SettingsFile();
  file.Open();
  file.SeekRecord(0);
  file.WriteRecord(bytes.data());
  file.Close();
}

}  // namespace app
