// The settings editor for privileged callers.
#pragma once

namespace app {

void SettingsEditor();

}  // namespace app
