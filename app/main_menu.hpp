// The caller's main menu: the door's main loop.
#pragma once

namespace app {

void MainMenu();
void DrawMainMenu();

}  // namespace app
