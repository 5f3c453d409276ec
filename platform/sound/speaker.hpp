// The PC speaker: a tone that lasts until the next Sound or NoSound.
#pragma once

namespace platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Starts a tone; 18 Hz or less changes nothing.
  virtual void Sound(int hz) = 0;
  virtual void NoSound() = 0;
};

class SilentSpeaker final : public Speaker {
 public:
  void Sound(int) override {}
  void NoSound() override {}
};

}  // namespace platform
