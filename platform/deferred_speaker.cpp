// The deferred speaker: the back end opened at the first tone, once.
#include "platform/deferred_speaker.hpp"

namespace platform {

void DeferredSpeaker::Sound(int hz) {
  // A tone too low to sound opens nothing, as it would change nothing.
  if (hz <= 18) return;
  if (!opened_) {
    opened_ = true;
    backEnd_ = open_();
    if (!backEnd_ && unavailable_) unavailable_();
  }
  if (backEnd_) backEnd_->Sound(hz);
}

void DeferredSpeaker::NoSound() {
  if (backEnd_) backEnd_->NoSound();
}

}  // namespace platform
