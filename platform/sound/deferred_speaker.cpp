// The deferred speaker: the back end opened at the first tone, once.
#include "platform/sound/deferred_speaker.hpp"

namespace platform {

void DeferredSpeaker::Sound(int hz) {
  // A tone too low to sound opens nothing, as it would change nothing.
  if (hz <= 18) return;
  if (!opened_) {
    opened_ = true;
    std::string why;
    backEnd_ = open_(&why);
    if (!backEnd_ && unavailable_) unavailable_(why);
  }
  if (backEnd_) backEnd_->Sound(hz);
}

void DeferredSpeaker::NoSound() {
  if (backEnd_) backEnd_->NoSound();
}

}  // namespace platform
