// Local-console services over the platform.
#include "doorkit/machine/local_console.hpp"

#include "platform/screen/display.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

// The console pointer is used without a null test, so a platform with a console must be installed
// first.
int LocalWhereX() {
  return platform::Current().console->WhereX();
}
int LocalWhereY() {
  return platform::Current().console->WhereY();
}
void Delay(uint16_t ms) {
  platform::Current().loop->Delay(ms);
}
// A platform without a display counts as unseen; the null test comes first, so Watched() never
// runs on a null pointer.
bool LocalScreenSeen() {
  const platform::Display* display = platform::Current().display;
  return display != nullptr && display->Watched();
}

}  // namespace doorkit
