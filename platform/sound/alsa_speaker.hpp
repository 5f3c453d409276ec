// The speaker as a square wave on the sound card, through ALSA on a thread of its own.
#pragma once

#include <memory>
#include <string>

#include "platform/sound/speaker.hpp"

namespace platform {

// True when this build has the ALSA back end.
bool AlsaSpeakerBuilt();

// The playback device ("default": the sysop's sound card), or nothing when it cannot be opened
// (or the build has no ALSA), with the reason in *why.
std::unique_ptr<Speaker> OpenAlsaSpeaker(const char* device = "default",
                                         std::string* why = nullptr);

}  // namespace platform
