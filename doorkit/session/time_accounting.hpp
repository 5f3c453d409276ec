// Minutes used and left in this call, answered afresh from the clock each time.
#pragma once

#include <cstdint>

namespace doorkit {

int16_t MinutesUsed();
int16_t MinutesLeft();

}  // namespace doorkit
