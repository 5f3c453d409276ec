// For prompts that wait without a blocking key read (an animation between looks for a key):
// serving what the sysop typed meanwhile. A caller who has gone shows in DoorKeyWaiting.
#pragma once

namespace doorkit {

// Takes every waiting local key through the hot-key handler (F10 starts a chat) and drops the
// ordinary ones. Never waits, and leaves the caller's bytes in the receive ring.
void DoorServeLocalKeys();

}  // namespace doorkit
