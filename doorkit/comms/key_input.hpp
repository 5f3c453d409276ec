// Every wait for a key, and the watchdog that runs while the door waits.
#pragma once

#include <cstdint>
#include <string_view>

namespace doorkit {

// One key from the sysop's keyboard or the caller; serves hot keys and ends the call on carrier
// loss, an idle keyboard or expired time.
uint8_t DoorGetKey();
bool DoorKeyWaiting();
int16_t DoorReadNumber();
// The next received byte, or -1 when the seconds run out.
int RemoteReadTimed(uint16_t seconds);
bool DetectAnsi();

}  // namespace doorkit
