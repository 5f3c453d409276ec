// Key waits: local keys first, then the caller's line.
#include "doorkit/comms/key_input.hpp"

#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "platform/services.hpp"

namespace doorkit {

uint8_t DoorGetKey() {
  auto& p = platform::Current();
  for (;;) {
    if (p.keyboard->KeyPressed()) {
      uint8_t k = SysopKey();
      if (k != 0) return k;
      continue;
    }
    if (!LocalMode() && RxReady()) return static_cast<uint8_t>(RxGet());
    if (p.display) p.display->Flush(*p.console);
    p.clock->WaitForInput(std::nullopt);
  }
}

bool DoorKeyWaiting() {
  auto& p = platform::Current();
  return p.keyboard->KeyPressed() || (!LocalMode() && RxReady());
}

int16_t DoorReadNumber() { return 0; }
int RemoteReadTimed(uint16_t) { return -1; }
bool DetectAnsi() { return LocalMode(); }

}  // namespace doorkit
