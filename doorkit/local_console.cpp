// Local-console services over the platform.
#include "doorkit/local_console.hpp"

#include "doorkit/console_offer.hpp"
#include "platform/display.hpp"
#include "platform/services.hpp"

namespace doorkit {

// Passes cursor queries and delays to the current platform, and tells whether the local screen has
// a viewer.
int LocalWhereX() {
  return platform::Current().console->WhereX();
}
int LocalWhereY() {
  return platform::Current().console->WhereY();
}
void Delay(uint16_t ms) {
  platform::Current().clock->Delay(ms);
}
// Without a display, or with one that is not interactive, an attached console still counts.
bool LocalScreenSeen() {
  const platform::Display* display = platform::Current().display;
  return (display != nullptr && display->Interactive()) || ConsoleAttached();
}

}  // namespace doorkit
