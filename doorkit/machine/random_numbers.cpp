// Random numbers over the platform's system services.
#include "doorkit/machine/random_numbers.hpp"

#include "platform/services/services.hpp"

namespace doorkit {

void DoorRandomize() {
  platform::Current().system->Randomize();
}

uint32_t DoorRandom(uint32_t n) {
  return platform::Current().system->Random(n);
}

}  // namespace doorkit
