// The platform under the door kit: one set of services for the run, replaced by fakes in tests.
#pragma once

#include "platform/keys/keyboard.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/display.hpp"
#include "platform/services/event_loop.hpp"
#include "platform/sound/speaker.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/system.hpp"

namespace platform {

struct Services {
  Console* console = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  Speaker* speaker = nullptr;
  System* system = nullptr;
  Display* display = nullptr;
  EventLoop* loop = nullptr;
};

// The services in use; main installs the Linux ones, tests their fakes. Every turn of a wait
// asks for them several times: reached without a call.
extern constinit Services gServices;
inline Services& Current() {
  return gServices;
}
void Install(const Services& services);

}  // namespace platform
