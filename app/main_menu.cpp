// The caller's main menu.
#include "app/main_menu.hpp"

namespace app {

void MainMenu() {}
void DrawMainMenu() {}

}  // namespace app
