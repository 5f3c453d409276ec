// Playing a paging tune on the speaker while its bar fills on both screens.
#pragma once

#include <cstdint>

namespace tunes {

// Plays tune 1-26 (1 for anything below, nothing above 26).
void PlayTune(int16_t song);

}  // namespace tunes
