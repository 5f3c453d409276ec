// Random numbers for the door's screens, from the platform's generator.
#pragma once

#include <cstdint>

namespace doorkit {

// Seeds the generator from the clock.
void DoorRandomize();
// 0 to n-1; n of 0 gives 0.
uint32_t DoorRandom(uint32_t n);

}  // namespace doorkit
