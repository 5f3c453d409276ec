// The settings file.
#include "app/settings_file.hpp"

namespace app {

ChatSettings& Settings() {
  static ChatSettings settings;
  return settings;
}

void LoadSettings() {}
void DefaultSettings() { Settings() = ChatSettings{}; }
void ReadSettingsRecord(int, ChatSettings&) {}
void SaveSettings(const ChatSettings&) {}

}  // namespace app
