// The door's six persistent settings and their 21-byte file "PrlyBox.Dat".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace app {

struct ChatSettings {
  int16_t chatSong = 1;
  int16_t editSecLevel = 0;
  int16_t minutesAllowed = 3;
  int16_t isOpen = 1;
  int16_t isRestricted = 0;
  // Length byte, then 10 character bytes; only the first `length` count. The record keeps the
  // byte as stored, even above 10; readers of the password clamp it to the field.
  std::array<uint8_t, 11> chatPassword{};
  bool operator==(const ChatSettings&) const = default;
};

inline constexpr int kSettingsRecordSize = 21;
inline constexpr std::string_view kSettingsFileName = "PrlyBox.Dat";

ChatSettings& Settings();

void LoadSettings();
void DefaultSettings();
// Whether the settings still keep a new door open to every caller: edit level 0, which lets any
// caller into the settings editor, with the built-in chat password.
bool AtFirstRunDefaults(const ChatSettings& settings);
void ReadSettingsRecord(int recordNumber, ChatSettings& destination);
void SaveSettings(const ChatSettings& record);

}  // namespace app
