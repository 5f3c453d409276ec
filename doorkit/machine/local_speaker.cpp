// The local speaker over the platform's.
#include "doorkit/machine/local_speaker.hpp"

#include "platform/services/services.hpp"

namespace doorkit {

void LocalSound(int hz) {
  platform::Speaker* speaker = platform::Current().speaker;
  if (speaker != nullptr && hz > 18) speaker->Sound(hz);
}

void LocalNoSound() {
  platform::Speaker* speaker = platform::Current().speaker;
  if (speaker != nullptr) speaker->NoSound();
}

}  // namespace doorkit
