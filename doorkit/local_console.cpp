// Local-console services over the platform.
#include "doorkit/local_console.hpp"

#include "platform/services.hpp"

namespace doorkit {

int LocalWhereX() {
  return platform::Current().console->WhereX();
}
int LocalWhereY() {
  return platform::Current().console->WhereY();
}
void Delay(uint16_t ms) {
  platform::Current().clock->Delay(ms);
}

}  // namespace doorkit
