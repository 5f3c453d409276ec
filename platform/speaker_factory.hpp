// Choosing the speaker back end: --speaker=auto|pcspkr|alsa|none.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/speaker.hpp"

namespace platform {

// "pcspkr", "alsa" and "auto" give a speaker that opens its back end when the first tone sounds:
// "auto" takes the PC speaker, else the sound card, else silence; a named one that cannot be
// opened then stays silent and calls unavailable once. "none" is silent. Nothing (nullptr) for
// any other choice, so the caller can say so.
std::unique_ptr<Speaker> CreateSpeaker(std::string_view choice,
                                       std::function<void()> unavailable = {});

}  // namespace platform
