// The full-screen pictures, in their ANSI and plain forms.
#pragma once

namespace tunes {

void TitleScreen();
// The caller variant (false) or the one with the settings editor (true).
void MainMenuPicture(bool withEditor);
void EditorMenuPicture();
void SongListPicture();

}  // namespace tunes
