// The tune player.
#include "tunes/tune_player.hpp"

namespace tunes {

void PlayTune(int16_t) {}

}  // namespace tunes
