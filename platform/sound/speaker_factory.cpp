// The speaker back ends by name.
#include "platform/sound/speaker_factory.hpp"

#include "platform/sound/alsa_speaker.hpp"
#include "platform/sound/deferred_speaker.hpp"
#include "platform/sound/pcspkr_speaker.hpp"

namespace platform {

namespace {

// Turns a speaker choice into a Speaker without opening a device: CreateSpeaker only picks an
// opening function and hands it, with the caller's unavailable callback, to a DeferredSpeaker. A
// named choice uses its own back end's open, while Auto runs OpenFirstThatWorks over both. Reasons
// for failure travel back through the why string.
SpeakerBackEnd Pcspkr() {
  return {"pcspkr", [](std::string* why) -> std::unique_ptr<Speaker> {
            return PcspkrSpeaker::Open("/dev/input", why);
          }};
}

SpeakerBackEnd Alsa() {
  return {"alsa", [](std::string* why) { return OpenAlsaSpeaker("default", why); }};
}

}  // namespace

std::unique_ptr<Speaker> OpenFirstThatWorks(const std::vector<SpeakerBackEnd>& backEnds,
                                            std::string* why) {
  std::string reasons;
  for (const SpeakerBackEnd& backEnd : backEnds) {
    std::string reason;
    if (auto speaker = backEnd.open(&reason)) return speaker;
    if (!reasons.empty()) reasons += "; ";
    // Two failures join as, for example, "pcspkr: no access; alsa: cannot be opened", the second
    // being the text for a back end that left its reason empty.
    reasons += backEnd.name + ": " + (reason.empty() ? "cannot be opened" : reason);
  }
  if (why != nullptr) *why = reasons;
  return nullptr;
}

std::unique_ptr<Speaker> CreateSpeaker(SpeakerChoice choice, SpeakerUnavailable unavailable) {
  std::function<std::unique_ptr<Speaker>(std::string*)> open;
  switch (choice) {
    case SpeakerChoice::None:
      return std::make_unique<SilentSpeaker>();
    case SpeakerChoice::Pcspkr:
      open = Pcspkr().open;
      break;
    case SpeakerChoice::Alsa:
      open = Alsa().open;
      break;
    case SpeakerChoice::Auto:
      // The order of this list is the order of preference, since the first success ends the
      // search.
      open = [](std::string* why) { return OpenFirstThatWorks({Pcspkr(), Alsa()}, why); };
      break;
  }
  return std::make_unique<DeferredSpeaker>(std::move(open), std::move(unavailable));
}

std::unique_ptr<Speaker> CreateSpeaker(std::string_view choice, SpeakerUnavailable unavailable) {
  std::optional<SpeakerChoice> named = SpeakerChoiceNamed(choice);
  // Null comes only from an unknown name; a device that fails shows up later, through unavailable.
  if (!named) return nullptr;
  return CreateSpeaker(*named, std::move(unavailable));
}

}  // namespace platform
