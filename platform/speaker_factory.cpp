// The speaker back ends by name.
#include "platform/speaker_factory.hpp"

#include "platform/alsa_speaker.hpp"
#include "platform/pcspkr_speaker.hpp"

namespace platform {

std::unique_ptr<Speaker> CreateSpeaker(std::string_view choice) {
  if (choice == "none") return std::make_unique<SilentSpeaker>();
  if (choice == "pcspkr") return PcspkrSpeaker::Open();
  if (choice == "alsa") return OpenAlsaSpeaker();
  if (choice == "auto") {
    if (auto speaker = PcspkrSpeaker::Open()) return speaker;
    if (auto speaker = OpenAlsaSpeaker()) return speaker;
    return std::make_unique<SilentSpeaker>();
  }
  return nullptr;
}

}  // namespace platform
