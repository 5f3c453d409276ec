// The speaker back ends by name.
#include "platform/speaker_factory.hpp"

#include "platform/alsa_speaker.hpp"
#include "platform/deferred_speaker.hpp"
#include "platform/pcspkr_speaker.hpp"

namespace platform {

namespace {

// Maps a choice's name to an opening function, which CreateSpeaker wraps in a DeferredSpeaker
// rather than calling it; "none" needs no device, and an unknown name gives null.
std::unique_ptr<Speaker> OpenFirstThatWorks() {
  if (auto speaker = PcspkrSpeaker::Open()) return speaker;
  if (auto speaker = OpenAlsaSpeaker()) return speaker;
  return std::make_unique<SilentSpeaker>();
}

}  // namespace

std::unique_ptr<Speaker> CreateSpeaker(std::string_view choice, std::function<void()> unavailable) {
  std::function<std::unique_ptr<Speaker>()> open;
  if (choice == "none") return std::make_unique<SilentSpeaker>();
  if (choice == "pcspkr") {
    open = [] { return std::unique_ptr<Speaker>(PcspkrSpeaker::Open()); };
  } else if (choice == "alsa") {
    open = [] { return OpenAlsaSpeaker(); };
  } else if (choice == "auto") {
    open = OpenFirstThatWorks;
    // OpenFirstThatWorks ends in a SilentSpeaker, so it has no failure to report and the callback
    // is dropped.
    unavailable = {};
  } else {
    return nullptr;
  }
  return std::make_unique<DeferredSpeaker>(std::move(open), std::move(unavailable));
}

}  // namespace platform
