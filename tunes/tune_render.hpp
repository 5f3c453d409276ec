// A tune rendered as a square wave, for a sound file a sysop can play anywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "tunes/tune.hpp"

namespace tunes {

inline constexpr uint32_t kRenderSampleRate = 44100;

// 16-bit mono samples at the rate: the tone's square wave while a tone sounds, zero in silence.
// Marks take no time, as in a local session.
std::vector<int16_t> RenderTune(const Tune& tune, uint32_t sampleRate = kRenderSampleRate);

}  // namespace tunes
