// The speaker as a square wave on the sound card, through ALSA on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/speaker.hpp"

namespace platform {

// True when this build has the ALSA back end.
bool AlsaSpeakerBuilt();

// The square wave's rate, and how far ahead of the clock the generator writes at most: the
// latency the device is asked for, whether or not it paces the stream itself.
inline constexpr unsigned kAlsaSampleRate = 44100;
inline constexpr unsigned kAlsaLatencyUs = 30000;

// The playback device ("default": the sysop's sound card), or nothing when it cannot be opened
// (or the build has no ALSA), with the reason in *why. framesWritten, when given, counts the
// frames the device has taken (for tests and benchmarks).
std::unique_ptr<Speaker> OpenAlsaSpeaker(const char* device = "default", std::string* why = nullptr,
                                         std::atomic<int64_t>* framesWritten = nullptr);

}  // namespace platform
