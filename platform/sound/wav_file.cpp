// The WAV writer: a 44-byte RIFF header, then the samples, all little-endian.
#include "platform/sound/wav_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform {

namespace {

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int WriteWavFile(const std::string& path, const std::vector<int16_t>& samples,
                 uint32_t sampleRate) {
  // The RIFF sizes are 32-bit; no tune comes near, but a wrapped size would make a broken file.
  if (samples.size() > (0xFFFFFFFFu - 36) / 2) return EFBIG;
  auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string bytes;
  bytes.reserve(44 + dataBytes);
  bytes += "RIFF";
  Put32(bytes, 36 + dataBytes);
  bytes += "WAVEfmt ";
  Put32(bytes, 16);  // the format chunk's size
  Put16(bytes, 1);   // PCM
  Put16(bytes, 1);   // mono
  Put32(bytes, sampleRate);
  Put32(bytes, sampleRate * 2);  // bytes a second
  Put16(bytes, 2);               // bytes a frame
  Put16(bytes, 16);              // bits a sample
  bytes += "data";
  Put32(bytes, dataBytes);
  for (int16_t s : samples) Put16(bytes, static_cast<uint16_t>(s));

  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int error = WriteAll(fd, bytes) ? 0 : errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) unlink(path.c_str());
  return error;
}

}  // namespace platform
