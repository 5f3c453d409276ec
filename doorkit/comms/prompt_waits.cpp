// Serving the sysop's waiting keys through the hot-key handler.
#include "doorkit/comms/prompt_waits.hpp"

#include "doorkit/comms/hot_keys.hpp"
#include "doorkit/comms/status_line.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

void DoorServeLocalKeys() {
  ServeDeferredHotKeys();
  while (platform::Current().keyboard->KeyPressed()) SysopKey();
}

}  // namespace doorkit
