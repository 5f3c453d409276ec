// The door's six persistent settings and their 21-byte file "PrlyBox.Dat".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "doorkit/text.hpp"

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
inline constexpr int kChatPasswordCapacity = 10;
inline constexpr std::string_view kSettingsFileName = "PrlyBox.Dat";

ChatSettings& Settings();

void LoadSettings();
void DefaultSettings();
void ReadSettingsRecord(int recordNumber, ChatSettings& destination);
void SaveSettings(const ChatSettings& record);

// The password as it counts. A length byte above 10 (only another tool writes one) counts as 10,
// so nothing reads past the field; the byte itself is saved back as it was.
doorkit::Text ChatPasswordText(const ChatSettings& settings);
// Stores the first 10 characters; the bytes behind them keep what the field held.
void SetChatPassword(ChatSettings& settings, std::string_view password);

}  // namespace app
