// Serving the sysop's waiting keys through the hot-key handler, and an animation's frames.
#include "doorkit/comms/prompt_waits.hpp"

#include <algorithm>

#include "doorkit/comms/hot_keys.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/comms/status_line.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

void DoorServeLocalKeys() {
  ServeDeferredHotKeys();
  while (platform::Current().keyboard->KeyPressed()) SysopKey();
}

void DoorAnimateUntilKey(int steps, uint16_t stepMs, const std::function<void(int)>& drawStep) {
  platform::EventLoop* loop = platform::Current().loop;
  WaitWatchdog watchdog;
  // Frames are due on the first one's schedule: a slow turn delays a frame, never the ones after.
  int64_t due = loop->MonotonicMs();
  do {
    for (int step = 0; step < steps; ++step) {
      drawStep(step);
      due += stepMs;
      for (;;) {
        watchdog.Check();
        WaitWatchdog::CheckLine();
        if (loop->MonotonicMs() >= due) break;
        // The sysop's keys wait for the end of the cycle; only the line and the signals end a
        // turn here, so a key pressed meanwhile never makes the wait spin.
        loop->WaitForLine(std::min(due, watchdog.NextChangeMs()));
      }
    }
  } while (!DoorKeyWaiting());
}

}  // namespace doorkit
