// Choosing the speaker back end: --speaker=auto|pcspkr|alsa|none.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound/speaker.hpp"
#include "platform/sound/speaker_choice.hpp"

namespace platform {

// Called once, at the first tone, when the chosen speaker cannot be used: why names the back
// end tried (for "auto", each one) and the system's reason.
using SpeakerUnavailable = std::function<void(const std::string& why)>;

// Pcspkr, Alsa and Auto give a speaker that opens its back end when the first tone sounds: Auto
// takes the PC speaker, else the sound card. One that cannot be opened then stays silent and
// calls unavailable once. None is silent.
std::unique_ptr<Speaker> CreateSpeaker(SpeakerChoice choice, SpeakerUnavailable unavailable = {});
// The same by the choice's name; nothing (nullptr) for a name that is none of them, so the caller
// can say so.
std::unique_ptr<Speaker> CreateSpeaker(std::string_view choice,
                                       SpeakerUnavailable unavailable = {});

// A back end by its name, and how to open it: the speaker, or nothing with the reason in *why.
struct SpeakerBackEnd {
  std::string name;
  std::function<std::unique_ptr<Speaker>(std::string* why)> open;
};
// The first of the back ends that opens; nothing when none does, with each one's name and
// reason in *why ("pcspkr: ...; alsa: ...").
std::unique_ptr<Speaker> OpenFirstThatWorks(const std::vector<SpeakerBackEnd>& backEnds,
                                            std::string* why);

}  // namespace platform
