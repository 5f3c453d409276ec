// The few local-console services that the door's screens use directly: the cursor position, a
// waiting local key, and delays.
#pragma once

#include <cstdint>

namespace doorkit {

int LocalWhereX();
int LocalWhereY();
void LocalGotoXY(int x, int y);
bool LocalKeyPressed();
// Sleeps the given milliseconds (0 returns at once), showing the screen first.
void Delay(uint16_t ms);

}  // namespace doorkit
