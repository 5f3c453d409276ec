// Counting a tune's actions.
#include "tunes/tune_figures.hpp"

#include <algorithm>

namespace tunes {

TuneFigures ComputeTuneFigures(const Tune& tune) {
  TuneFigures f;
  f.barCells = tune.barCells;
  bool afterSilence = false;  // since the last silence, no tone has come
  bool restCounted = false;   // and that silence has been counted as a rest
  for (const TuneAction& a : tune.actions) {
    switch (a.kind) {
      case TuneActionKind::kTone:
        ++f.tones;
        f.lowestHz = f.lowestHz == 0 ? a.value : std::min<int>(f.lowestHz, a.value);
        f.highestHz = std::max<int>(f.highestHz, a.value);
        afterSilence = false;
        break;
      case TuneActionKind::kWait:
        ++f.waits;
        f.totalMs += a.value;
        if (afterSilence) {
          if (!restCounted) ++f.rests;
          restCounted = true;
          f.restMs += a.value;
        }
        break;
      case TuneActionKind::kSilence:
        ++f.silences;
        afterSilence = true;
        restCounted = false;
        break;
      case TuneActionKind::kMark:
        ++f.marks;
        break;
    }
  }
  return f;
}

}  // namespace tunes
