// The figures that describe a tune's size and range, computed from its actions.
#pragma once

#include <cstdint>

#include "tunes/tune.hpp"

namespace tunes {

struct TuneFigures {
  int barCells = 0;
  int marks = 0;
  int tones = 0;
  int waits = 0;
  int silences = 0;
  int rests = 0;        // silences followed by at least one wait before the next tone or silence
  int64_t restMs = 0;   // the waits of those rests
  int64_t totalMs = 0;  // every wait: the playing time without the marks' output
  int lowestHz = 0;     // 0 when the tune has no tone
  int highestHz = 0;
  bool operator==(const TuneFigures&) const = default;
};

TuneFigures ComputeTuneFigures(const Tune& tune);

}  // namespace tunes
