// The pictures.
#include "tunes/pictures.hpp"

namespace tunes {

void TitleScreen() {}
void MainMenuPicture(bool) {}
void EditorMenuPicture() {}
void SongListPicture() {}

}  // namespace tunes
