// Screen save, restore and repaint.
#include "doorkit/comms/screen_image.hpp"

namespace doorkit {

void SaveScreenBlock(int16_t, int16_t, int16_t, int16_t, uint8_t*) {}
void RestoreScreenBlock(int16_t, int16_t, int16_t, int16_t, const uint8_t*) {}
void RepaintScreen(const ScreenImage&) {}

}  // namespace doorkit
