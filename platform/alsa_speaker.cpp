// The ALSA speaker: a generator thread writes the square wave of the present tone, or silence,
// and sleeps on a condition variable once the sound has stopped.
#include "platform/alsa_speaker.hpp"

#ifdef PARLEYBOX_HAVE_ALSA

#include <alsa/asoundlib.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

namespace {

constexpr unsigned kSampleRate = 44100;
constexpr unsigned kLatencyUs = 30000;
// 5 ms a chunk: the finest step in which a tone can change.
constexpr snd_pcm_uframes_t kChunkFrames = kSampleRate / 200;
// Silence written after the sound stops before the device is let go, so a short rest does not
// close and reopen the stream.
constexpr int kTrailingSilenceChunks = 40;
constexpr int16_t kAmplitude = 6000;

void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

class AlsaSpeaker final : public Speaker {
 public:
  explicit AlsaSpeaker(snd_pcm_t* pcm) : pcm_(pcm), thread_([this] { Run(); }) {}
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;
  ~AlsaSpeaker() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      hz_ = 0;
    }
    wake_.notify_all();
    thread_.join();
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  void Sound(int hz) override {
    if (hz <= 18) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hz_ = hz;
    }
    wake_.notify_all();
  }
  void NoSound() override {
    std::lock_guard<std::mutex> lock(mutex_);
    hz_ = 0;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || hz_ != 0; });
      if (stop_) return;
      lock.unlock();
      Play();
      lock.lock();
    }
  }

  // Streams chunks until the sound has been off for a while, then drains the device.
  void Play() {
    snd_pcm_prepare(pcm_);
    int silentChunks = 0;
    double phase = 0.0;
    while (silentChunks < kTrailingSilenceChunks) {
      int hz;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        hz = hz_;
      }
      silentChunks = hz == 0 ? silentChunks + 1 : 0;
      Fill(hz, phase);
      Write();
    }
    snd_pcm_drain(pcm_);
  }

  void Fill(int hz, double& phase) {
    double step = static_cast<double>(hz) / kSampleRate;
    for (int16_t& sample : chunk_) {
      if (hz == 0) {
        sample = 0;
        continue;
      }
      sample = phase < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
      phase += step;
      if (phase >= 1.0) phase -= 1.0;
    }
  }

  void Write() {
    snd_pcm_uframes_t done = 0;
    while (done < kChunkFrames) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, chunk_.data() + done, kChunkFrames - done);
      if (n < 0) {
        // An underrun or a suspend: recover and go on; anything else ends this chunk.
        if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return;
        continue;
      }
      done += static_cast<snd_pcm_uframes_t>(n);
    }
  }

  snd_pcm_t* pcm_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int hz_ = 0;
  bool stop_ = false;
  std::array<int16_t, kChunkFrames> chunk_{};
  std::thread thread_;  // last: starts once everything above is set
};

}  // namespace

bool AlsaSpeakerBuilt() {
  return true;
}

std::unique_ptr<Speaker> OpenAlsaSpeaker(const char* device) {
  // ALSA reports a missing card on standard error by itself, which would land on the sysop's
  // screen; the caller reports the failure instead.
  snd_lib_error_set_handler(QuietAlsaErrors);
  snd_pcm_t* pcm = nullptr;
  // Opened non-blocking so a busy device fails at once instead of holding the door.
  if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  if (snd_pcm_nonblock(pcm, 0) < 0 ||
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1,
                         kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaSpeaker>(pcm);
}

}  // namespace platform

#else

namespace platform {

bool AlsaSpeakerBuilt() {
  return false;
}
std::unique_ptr<Speaker> OpenAlsaSpeaker(const char* device) {
  return nullptr;
}

}  // namespace platform

#endif
