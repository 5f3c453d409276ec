// Copies of the local screen: blocks saved and restored in whole-screen coordinates, and a saved
// screen repainted to both sides.
#pragma once

#include <array>
#include <cstdint>

#include "platform/console.hpp"

namespace doorkit {

using ScreenImage = platform::ScreenCells;

void SaveScreenBlock(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t* buffer);
void RestoreScreenBlock(int16_t left, int16_t top, int16_t right, int16_t bottom, const uint8_t* buffer);
void RepaintScreen(const ScreenImage& image);

}  // namespace doorkit
