// The few local-console services that the door's screens use directly: the cursor position and
// delays.
#pragma once

#include <cstdint>

namespace doorkit {

int LocalWhereX();
int LocalWhereY();
// Sleeps the given milliseconds (0 returns at once), showing the screen first.
void Delay(uint16_t ms);
// True when someone can see the local screen: on the sysop's terminal or an attached console.
bool LocalScreenSeen();

}  // namespace doorkit
