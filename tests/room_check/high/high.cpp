// The room check's fixture: a room that uses the low one, and headers of no room.
#include <vector>

#include "generated/assets.hpp"
#include "high/high.hpp"
#include "low/low.hpp"
