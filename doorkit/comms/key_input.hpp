// Every wait for a key, and the watchdog that runs while the door waits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace doorkit {

// One key from the sysop's keyboard or the caller; serves hot keys and ends the call on carrier
// loss, an idle keyboard or expired time.
uint8_t DoorGetKey();
bool DoorKeyWaiting();
// A number typed and ended by Enter; text that is not a number gives 0.
int16_t DoorReadNumber();
// The next received byte, or -1 when the seconds run out.
int RemoteReadTimed(uint16_t seconds);
bool DetectAnsi();

// Shows the local screen and blocks until a key or a received byte may be waiting, or until the
// monotonic deadline; for loops of their own that poll for either side's input.
void DoorWaitForInput(std::optional<int64_t> deadlineMs);

// Waits until done() for the caller's line to take the output gathered for it, as a key wait
// would: the sysop's waiting keys are served (ordinary ones dropped), SIGTERM ends the run, and
// the idle and time limits end the call with their messages.
void DoorWaitForLine(const std::function<bool()>& done);

}  // namespace doorkit
