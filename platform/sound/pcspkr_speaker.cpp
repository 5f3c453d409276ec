// The PC speaker on Linux: tone events written to its evdev device.
#include "platform/sound/pcspkr_speaker.hpp"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/system/file_access.hpp"

namespace platform {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool IsSpeakerDevice(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char name[256] = {};
  unsigned long sounds = 0;
  bool ok = ioctl(fd, EVIOCGNAME(sizeof name - 1), name) >= 0 &&
            ioctl(fd, EVIOCGBIT(EV_SND, sizeof sounds), &sounds) >= 0;
  close(fd);
  if (!ok || (sounds & (1UL << SND_TONE)) == 0) return false;
  std::string lower = Lower(name);
  return lower.find("pcspkr") != std::string::npos || lower.find("pc speaker") != std::string::npos;
}

}  // namespace

std::optional<std::string> FindPcspkrDevice(const std::string& inputDirectory) {
  std::vector<std::string> byPath = ListDirectory(inputDirectory + "/by-path");
  std::sort(byPath.begin(), byPath.end());
  for (const std::string& entry : byPath) {
    if (entry.find("pcspkr") != std::string::npos) return inputDirectory + "/by-path/" + entry;
  }
  std::vector<std::string> entries = ListDirectory(inputDirectory);
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) {
    if (entry.rfind("event", 0) != 0) continue;
    std::string path = inputDirectory + "/" + entry;
    if (IsSpeakerDevice(path)) return path;
  }
  return std::nullopt;
}

std::unique_ptr<PcspkrSpeaker> PcspkrSpeaker::Open(const std::string& inputDirectory) {
  std::optional<std::string> path = FindPcspkrDevice(inputDirectory);
  if (!path) return nullptr;
  // Non-blocking: a tone must never hold the door.
  int fd = open(path->c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<PcspkrSpeaker>(fd);
}

PcspkrSpeaker::~PcspkrSpeaker() {
  if (fd_ < 0) return;
  SendTone(0);
  close(fd_);
}

void PcspkrSpeaker::Sound(int hz) {
  if (hz > 18) SendTone(hz);
}

void PcspkrSpeaker::NoSound() {
  SendTone(0);
}

void PcspkrSpeaker::SendTone(int hz) {
  if (fd_ < 0) return;
  input_event event{};
  event.type = EV_SND;
  event.code = SND_TONE;
  event.value = hz;
  ssize_t n;
  do {
    n = write(fd_, &event, sizeof event);
  } while (n < 0 && errno == EINTR);
  // A device that went away (unplugged, driver unloaded) is not written to again.
  if (n < 0 && (errno == ENODEV || errno == EBADF || errno == EIO)) {
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace platform
