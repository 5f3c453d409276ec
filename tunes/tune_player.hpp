// Playing a paging tune on the speaker while its bar fills on both screens.
#pragma once

#include <cstdint>

namespace tunes {

// Plays tune 1-26 (1 for anything below, nothing above 26) to its end; reads no keys.
void PlayTune(int16_t song);
// The empty bar at row 10 for an ANSI caller; two line ends otherwise.
void DrawTuneBar(int16_t cells);
// Fills the next cell (a dot without ANSI).
void MarkTuneBar();

}  // namespace tunes
