// A speaker whose back end is opened when the first tone sounds, so start-up never probes one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/sound/speaker.hpp"

namespace platform {

class DeferredSpeaker final : public Speaker {
 public:
  // open gives the back end, or nothing with the reason in *why when it cannot be used; then
  // the tones stay silent and unavailable runs once with that reason, if given.
  using Open = std::function<std::unique_ptr<Speaker>(std::string* why)>;
  using Unavailable = std::function<void(const std::string& why)>;
  DeferredSpeaker(Open open, Unavailable unavailable)
      : open_(std::move(open)), unavailable_(std::move(unavailable)) {}

  void Sound(int hz) override;
  void NoSound() override;

 private:
  Open open_;
  Unavailable unavailable_;
  bool opened_ = false;
  std::unique_ptr<Speaker> backEnd_;
};

}  // namespace platform
