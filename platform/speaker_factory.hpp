// Choosing the speaker back end: --speaker=auto|pcspkr|alsa|none.
#pragma once

#include <memory>
#include <string_view>

#include "platform/speaker.hpp"

namespace platform {

// "auto" takes the PC speaker, else the sound card, else silence, and always gives a speaker.
// "pcspkr", "alsa" and "none" give that back end; nothing (nullptr) when the one named cannot be
// opened or the choice is none of these, so the caller can say so.
std::unique_ptr<Speaker> CreateSpeaker(std::string_view choice);

}  // namespace platform
