// The door's six persistent settings and their 21-byte file "PrlyBox.Dat".
#pragma once

#include <array>
#include <cstdint>

namespace app {

struct ChatSettings {
  int16_t chatSong = 1;
  int16_t editSecLevel = 0;
  int16_t minutesAllowed = 3;
  int16_t isOpen = 1;
  int16_t isRestricted = 0;
  // Length byte, then 10 character bytes; only the first `length` count.
  std::array<uint8_t, 11> chatPassword{};
  bool operator==(const ChatSettings&) const = default;
};

inline constexpr int kSettingsRecordSize = 21;

ChatSettings& Settings();

void LoadSettings();
void DefaultSettings();
void ReadSettingsRecord(int recordNumber, ChatSettings& destination);
void SaveSettings(const ChatSettings& record);

}  // namespace app
