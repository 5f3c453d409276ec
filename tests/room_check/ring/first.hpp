// The room check's fixture: a header that includes another of its room, which includes it back.
#pragma once

#include "ring/second.hpp"
