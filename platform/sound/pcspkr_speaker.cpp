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

// Finding the speaker comes first: an entry under by-path is taken by its name, otherwise each
// event device is opened and asked for its name and sounds. Open then opens the path found for
// writing and hands the descriptor to the speaker object, which owns it. Tones, stops and the
// destructor's last stop all go through SendTone, which gives the descriptor up once the device is
// gone.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Whether the device is the speaker; *openErrno says why it could not be looked at (0: it was).
bool IsSpeakerDevice(const std::string& path, int* openErrno) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  *openErrno = fd < 0 ? errno : 0;
  if (fd < 0) return false;
  // The ioctl gets one byte less than the zeroed buffer, so the name is terminated even when cut
  // short.
  char name[256] = {};
  unsigned long sounds = 0;
  bool ok = ioctl(fd, EVIOCGNAME(sizeof name - 1), name) >= 0 &&
            ioctl(fd, EVIOCGBIT(EV_SND, sizeof sounds), &sounds) >= 0;
  close(fd);
  // A file that opens but is no input device fails the ioctls and ends here with *openErrno 0, so
  // it is not counted as unreadable.
  if (!ok || (sounds & (1UL << SND_TONE)) == 0) return false;
  std::string lower = Lower(name);
  return lower.find("pcspkr") != std::string::npos || lower.find("pc speaker") != std::string::npos;
}

}  // namespace

std::optional<std::string> FindPcspkrDevice(const std::string& inputDirectory, std::string* why) {
  std::vector<std::string> byPath = ListDirectory(inputDirectory + "/by-path");
  std::sort(byPath.begin(), byPath.end());
  for (const std::string& entry : byPath) {
    // The entry is not opened here; whether it can be written to shows only in Open.
    if (entry.find("pcspkr") != std::string::npos) return inputDirectory + "/by-path/" + entry;
  }
  std::vector<std::string> entries = ListDirectory(inputDirectory);
  // Sorting makes the choice independent of directory order. It is by text, so event10 comes
  // before event2.
  std::sort(entries.begin(), entries.end());
  int unreadable = 0;
  int unreadableErrno = 0;
  for (const std::string& entry : entries) {
    if (entry.rfind("event", 0) != 0) continue;
    std::string path = inputDirectory + "/" + entry;
    int openErrno = 0;
    if (IsSpeakerDevice(path, &openErrno)) return path;
    if (openErrno != 0) {
      ++unreadable;
      // Only the last failure's errno is kept, so the message gives one reason for the whole
      // count.
      unreadableErrno = openErrno;
    }
  }
  if (why != nullptr) {
    // Unreadable devices may hide the speaker: a user outside the input group sees none.
    *why = "no PC speaker device in " + inputDirectory;
    if (access(inputDirectory.c_str(), R_OK | X_OK) != 0) {
      *why += ": " + std::string(std::strerror(errno));
    } else if (unreadable > 0) {
      *why += " (" + std::to_string(unreadable) + " event device" + (unreadable > 1 ? "s" : "") +
              " could not be read: " + std::strerror(unreadableErrno) + ")";
    }
  }
  return std::nullopt;
}

std::unique_ptr<PcspkrSpeaker> PcspkrSpeaker::Open(const std::string& inputDirectory,
                                                   std::string* why) {
  std::optional<std::string> path = FindPcspkrDevice(inputDirectory, why);
  // FindPcspkrDevice has already filled in *why.
  if (!path) return nullptr;
  // Non-blocking: a tone must never hold the door.
  int fd = open(path->c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (why != nullptr) *why = *path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<PcspkrSpeaker>(fd);
}

PcspkrSpeaker::~PcspkrSpeaker() {
  if (fd_ < 0) return;
  SendTone(0);
  close(fd_);
}

void PcspkrSpeaker::Sound(int hz) {
  // Zero and negative values are dropped here too, so only NoSound and the destructor send the 0
  // that stops a tone.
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
  // Only an interrupted write is repeated; on other errors, such as a full queue, the tone is
  // dropped.
  do {
    n = write(fd_, &event, sizeof event);
  } while (n < 0 && errno == EINTR);
  // A device that went away (unplugged, driver unloaded) is not written to again.
  if (n < 0 && (errno == ENODEV || errno == EBADF || errno == EIO)) {
    close(fd_);
    // From here on SendTone and the destructor do nothing, so the descriptor is not closed twice.
    fd_ = -1;
  }
}

}  // namespace platform
