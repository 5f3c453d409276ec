// Copies of the local screen: blocks saved and restored in whole-screen coordinates, and a saved
// screen repainted to both sides.
#pragma once

#include <array>
#include <cstdint>

#include "platform/console.hpp"

namespace doorkit {

using ScreenImage = platform::ScreenCells;

// Rectangles are 1-based whole-screen coordinates, whatever the console window is; each row takes
// (right - left + 1) * 2 bytes of the buffer, character then attribute. A rectangle that does not
// lie on the screen copies nothing. Neither touches the cursor nor the current attribute.
void SaveScreenBlock(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t* buffer);
void RestoreScreenBlock(int16_t left, int16_t top, int16_t right, int16_t bottom,
                        const uint8_t* buffer);
// Sends rows 1-23 of the images (row 23 up to column 78), just after a clear: the local one to
// the local screen, the caller's own (CallerView) to the caller.
void RepaintScreen(const ScreenImage& local, const ScreenImage& caller);

}  // namespace doorkit
