// The PC speaker through the Linux input device of the pcspkr driver (EV_SND / SND_TONE).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/sound/speaker.hpp"

namespace platform {

class PcspkrSpeaker final : public Speaker {
 public:
  // The speaker's device under the input directory, or nothing when there is none that this
  // process may write to, with the reason in *why.
  static std::unique_ptr<PcspkrSpeaker> Open(const std::string& inputDirectory = "/dev/input",
                                             std::string* why = nullptr);

  // Takes the descriptor, which must be open for writing.
  explicit PcspkrSpeaker(int fd) : fd_(fd) {}
  PcspkrSpeaker(const PcspkrSpeaker&) = delete;
  PcspkrSpeaker& operator=(const PcspkrSpeaker&) = delete;
  // Stops the tone, so the speaker never keeps sounding after the door.
  ~PcspkrSpeaker() override;

  void Sound(int hz) override;
  void NoSound() override;

 private:
  void SendTone(int hz);
  int fd_;
};

// The device path: a by-path entry that names pcspkr, else the first event device whose name
// says pcspkr or PC Speaker and that takes tones. Nothing, with the reason in *why, when none.
std::optional<std::string> FindPcspkrDevice(const std::string& inputDirectory,
                                            std::string* why = nullptr);

}  // namespace platform
