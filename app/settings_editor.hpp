// The settings editor for privileged callers: its menu, and one small editor per field.
#pragma once

namespace app {

// The editor's menu loop, until Q.
void SettingsEditor();
// Clears the screen and draws the menu: the ANSI picture or the plain lines.
void DrawEditorMenu();

// Each shows the current value, asks for a new one, stores it and saves the settings at once.
void EditOpenClosed();
void EditRestriction();
void EditPassword();
void EditChatSong();
void EditSecLevel();
void EditMinutes();

// The current song's title on its own line; nothing at all for a song above 26.
void PrintSongTitle();

}  // namespace app
