// Rendering a tune into samples.
#include "tunes/tune_render.hpp"

namespace tunes {

namespace {
// A quarter of full scale: a square wave is loud.
constexpr int16_t kAmplitude = 8192;
}  // namespace

std::vector<int16_t> RenderTune(const Tune& tune, uint32_t sampleRate) {
  std::vector<int16_t> samples;
  int hz = 0;
  double phase = 0.0;  // in cycles, carried across tone changes so no click is added
  uint64_t elapsedMs = 0;
  for (const TuneAction& a : tune.actions) {
    switch (a.kind) {
      case TuneActionKind::kTone:
        if (a.value > 18) hz = a.value;
        break;
      case TuneActionKind::kSilence:
        hz = 0;
        break;
      case TuneActionKind::kMark:
        break;
      case TuneActionKind::kWait: {
        // Sample counts from the total time, so rounding never adds up along the tune.
        elapsedMs += a.value;
        auto end = static_cast<std::size_t>(elapsedMs * sampleRate / 1000);
        double step = static_cast<double>(hz) / sampleRate;
        while (samples.size() < end) {
          if (hz == 0) {
            samples.push_back(0);
            continue;
          }
          samples.push_back(phase < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude));
          phase += step;
          if (phase >= 1.0) phase -= 1.0;
        }
        break;
      }
    }
  }
  return samples;
}

}  // namespace tunes
