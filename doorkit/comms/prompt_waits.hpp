// For prompts that wait without a blocking key read (an animation between looks for a key):
// serving what the sysop typed meanwhile, and running the animation's frames in the wait loop.
// A caller who has gone shows in DoorKeyWaiting.
#pragma once

#include <cstdint>
#include <functional>

namespace doorkit {

// Takes every waiting local key through the hot-key handler (F10 starts a chat) and drops the
// ordinary ones. Never waits, and leaves the caller's bytes in the receive ring.
void DoorServeLocalKeys();

// Draws drawStep(0) .. drawStep(steps - 1), one every stepMs on a fixed schedule, cycle after
// cycle, until a key is waiting at the end of a cycle (keys are looked at between cycles only).
// Between frames the door sleeps in the loop on the caller's line and the signals, so a hang-up,
// an XOFF or SIGTERM is served the moment it arrives; the watchdog of a key wait runs meanwhile.
void DoorAnimateUntilKey(int steps, uint16_t stepMs, const std::function<void(int)>& drawStep);

}  // namespace doorkit
