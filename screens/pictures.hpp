// The full-screen pictures, in their ANSI and plain forms.
#pragma once

#include <string_view>

namespace screens {

// The line of 30 characters that follows the name and version on the door's headers.
inline constexpr std::string_view kCreditLine = "Page the sysop, then chat away";
static_assert(kCreditLine.size() == 30);

// Drawn on a cleared screen; leaves the cursor where the pause prompt that follows it goes.
void TitleScreen();
// Drawn under the header line: the caller variant (false) or the one with the settings editor
// (true). ANSI callers only.
void MainMenuPicture(bool withEditor);
// Drawn under the header line. ANSI callers only.
void EditorMenuPicture();
// The 26 songs by number, drawn on a cleared screen.
void SongListPicture();

}  // namespace screens
