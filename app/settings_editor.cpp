// The settings editor.
#include "app/settings_editor.hpp"

namespace app {

void SettingsEditor() {}

}  // namespace app
