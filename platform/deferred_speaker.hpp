// A speaker whose back end is opened when the first tone sounds, so start-up never probes one.
#pragma once

#include <functional>
#include <memory>

#include "platform/speaker.hpp"

namespace platform {

class DeferredSpeaker final : public Speaker {
 public:
  // open gives the back end, or nothing when it cannot be used; then the tones stay silent and
  // unavailable runs once, if given.
  DeferredSpeaker(std::function<std::unique_ptr<Speaker>()> open, std::function<void()> unavailable)
      : open_(std::move(open)), unavailable_(std::move(unavailable)) {}

  void Sound(int hz) override;
  void NoSound() override;

 private:
  std::function<std::unique_ptr<Speaker>()> open_;
  std::function<void()> unavailable_;
  bool opened_ = false;
  std::unique_ptr<Speaker> backEnd_;
};

}  // namespace platform
