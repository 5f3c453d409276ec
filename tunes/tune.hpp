// A paging tune: its bar length and the actions that play it.
#pragma once

#include <cstdint>
#include <vector>

namespace tunes {

enum class TuneActionKind : uint8_t {
  kTone,     // value: Hz; the speaker starts or changes to it and keeps sounding
  kWait,     // value: ms; the speaker's state lasts that long
  kSilence,  // the speaker stops
  kMark,     // the next cell of the progress bar is filled
};

struct TuneAction {
  TuneActionKind kind = TuneActionKind::kSilence;
  uint16_t value = 0;
  bool operator==(const TuneAction&) const = default;
};

struct Tune {
  int16_t barCells = 0;
  std::vector<TuneAction> actions;
  bool operator==(const Tune&) const = default;
};

}  // namespace tunes
