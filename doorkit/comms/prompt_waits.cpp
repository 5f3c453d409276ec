// Waiting helpers over the keyboard, the hot-key handler and the serial driver.
#include "doorkit/comms/prompt_waits.hpp"

#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "platform/services.hpp"

namespace doorkit {

void DoorServeLocalKeys() {
  while (platform::Current().keyboard->KeyPressed()) SysopKey();
}

bool DoorLineGone() {
  return !LocalMode() && !CarrierPresent();
}

}  // namespace doorkit
