// The ALSA speaker: libasound loaded when it is first needed, and a generator thread that writes
// the square wave of the present tone, or silence, in step with the clock, and sleeps once the
// sound has stopped.
#include "platform/sound/alsa_speaker.hpp"

#ifdef PARLEYBOX_HAVE_ALSA

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

namespace {

constexpr unsigned kSampleRate = kAlsaSampleRate;
constexpr unsigned kLatencyUs = kAlsaLatencyUs;
// 5 ms a chunk: the finest step in which a tone can change.
constexpr snd_pcm_uframes_t kChunkFrames = kSampleRate / 200;
constexpr int64_t kLatencyFrames = static_cast<int64_t>(kSampleRate) * kLatencyUs / 1000000;
// Silence written after the sound stops before the device is let go, so a short rest does not
// close and reopen the stream.
constexpr int kTrailingSilenceChunks = 40;
constexpr int16_t kAmplitude = 6000;

// The library is loaded by hand rather than linked: loading it and reading its configuration
// costs start-up time and memory that only a door playing on the sound card should pay, and a
// machine without it still runs the door.
#define PARLEYBOX_ALSA_FUNCTIONS(X) \
  X(snd_lib_error_set_handler)      \
  X(snd_pcm_open)                   \
  X(snd_pcm_nonblock)               \
  X(snd_pcm_set_params)             \
  X(snd_pcm_prepare)                \
  X(snd_pcm_writei)                 \
  X(snd_pcm_recover)                \
  X(snd_pcm_drain)                  \
  X(snd_pcm_drop)                   \
  X(snd_pcm_close)

struct AlsaLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a declaration, not an expression
#define PARLEYBOX_ALSA_MEMBER(name) decltype(&::name) name = nullptr;
  PARLEYBOX_ALSA_FUNCTIONS(PARLEYBOX_ALSA_MEMBER)
#undef PARLEYBOX_ALSA_MEMBER
};

// The functions, or nothing when the library or one of them is missing, with the loader's
// reason in *why; loaded once, kept loaded.
const AlsaLibrary* Alsa(std::string* why) {
  static std::string failure;
  static const std::unique_ptr<AlsaLibrary> library = []() -> std::unique_ptr<AlsaLibrary> {
    void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = dlerror();
      failure = error != nullptr ? error : "libasound.so.2 cannot be loaded";
      return nullptr;
    }
    auto functions = std::make_unique<AlsaLibrary>();
    bool complete = true;
#define PARLEYBOX_ALSA_LOOKUP(name)                                            \
  functions->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  complete = complete && functions->name != nullptr;
    PARLEYBOX_ALSA_FUNCTIONS(PARLEYBOX_ALSA_LOOKUP)
#undef PARLEYBOX_ALSA_LOOKUP
    if (!complete) {
      failure = "libasound.so.2 lacks a function the door uses";
      dlclose(handle);
      return nullptr;
    }
    return functions;
  }();
  if (!library && why != nullptr) *why = failure;
  return library.get();
}

// ALSA's errors are negative errno values.
std::string AlsaReason(const char* device, int error) {
  return std::string("device \"") + device + "\": " + std::strerror(-error);
}

void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

class AlsaSpeaker final : public Speaker {
 public:
  AlsaSpeaker(const AlsaLibrary& alsa, snd_pcm_t* pcm, std::atomic<int64_t>* framesWritten)
      : alsa_(alsa), pcm_(pcm), framesWritten_(framesWritten), thread_([this] { Run(); }) {}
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
    alsa_.snd_pcm_drop(pcm_);
    alsa_.snd_pcm_close(pcm_);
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

  // Streams chunks until the sound has been off for a while, then drains the device. A device
  // that takes samples as fast as they come (ALSA's null or file plugins, a virtual sink) is
  // never run ahead of the clock by more than the latency: each chunk waits for its time.
  void Play() {
    alsa_.snd_pcm_prepare(pcm_);
    const auto start = std::chrono::steady_clock::now();
    int64_t streamed = 0;  // frames since start
    int silentChunks = 0;
    double phase = 0.0;
    while (silentChunks < kTrailingSilenceChunks) {
      int hz;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto due = start + FramesToDuration(streamed + static_cast<int64_t>(kChunkFrames) -
                                                  kLatencyFrames);
        wake_.wait_until(lock, due, [this] { return stop_; });
        if (stop_) return;
        hz = hz_;
      }
      silentChunks = hz == 0 ? silentChunks + 1 : 0;
      Fill(hz, phase);
      Write();
      streamed += kChunkFrames;
    }
    alsa_.snd_pcm_drain(pcm_);
  }

  static std::chrono::steady_clock::duration FramesToDuration(int64_t frames) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / kSampleRate));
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
      snd_pcm_sframes_t n = alsa_.snd_pcm_writei(pcm_, chunk_.data() + done, kChunkFrames - done);
      if (n < 0) {
        // An underrun or a suspend: recover and go on; anything else ends this chunk.
        if (alsa_.snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return;
        continue;
      }
      done += static_cast<snd_pcm_uframes_t>(n);
      if (framesWritten_ != nullptr) *framesWritten_ += n;
    }
  }

  const AlsaLibrary& alsa_;
  snd_pcm_t* pcm_;
  std::atomic<int64_t>* framesWritten_;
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

std::unique_ptr<Speaker> OpenAlsaSpeaker(const char* device, std::string* why,
                                         std::atomic<int64_t>* framesWritten) {
  const AlsaLibrary* alsa = Alsa(why);
  if (alsa == nullptr) return nullptr;
  // ALSA reports a missing card on standard error by itself, which would land on the sysop's
  // screen; the caller reports the failure instead.
  alsa->snd_lib_error_set_handler(QuietAlsaErrors);
  snd_pcm_t* pcm = nullptr;
  // Opened non-blocking so a busy device fails at once instead of holding the door.
  int error = alsa->snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (error < 0) {
    if (why != nullptr) *why = AlsaReason(device, error);
    return nullptr;
  }
  error = alsa->snd_pcm_nonblock(pcm, 0);
  if (error >= 0) {
    error = alsa->snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                     kSampleRate, 1, kLatencyUs);
  }
  if (error < 0) {
    if (why != nullptr) *why = AlsaReason(device, error);
    alsa->snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaSpeaker>(*alsa, pcm, framesWritten);
}

}  // namespace platform

#else

namespace platform {

bool AlsaSpeakerBuilt() {
  return false;
}
std::unique_ptr<Speaker> OpenAlsaSpeaker(const char*, std::string* why, std::atomic<int64_t>*) {
  if (why != nullptr) *why = "this build has no ALSA";
  return nullptr;
}

}  // namespace platform

#endif
