// File operations over POSIX calls.
#include "platform/system/file_access.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

std::vector<std::string> ListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  // Directory order is arbitrary; sorting makes the choice between look-alike names stable.
  std::sort(names.begin(), names.end());
  return names;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool CanOpenForReadWrite(const std::string& path) {
  // Non-blocking, so that a FIFO or a device under a drop file's name cannot stall the test.
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  close(fd);
  return true;
}

InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

InputFile InputFile::Open(const std::string& path, int* error) {
  // Non-blocking, so that a FIFO under the name cannot hold the open for good; and only a plain
  // file is read, since a FIFO or a device could hold every read instead.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return InputFile();
  }
  return PlainFile(fd, error);
}

InputFile InputFile::OpenReadWrite(const std::string& path, bool* opened) {
  // Non-blocking for the same reasons; nothing is ever written through it.
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  *opened = fd >= 0;
  if (fd < 0) return InputFile();
  return PlainFile(fd, nullptr);
}

InputFile InputFile::PlainFile(int fd, int* error) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    if (error != nullptr) *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return InputFile();
  }
  return InputFile(fd);
}

std::ptrdiff_t InputFile::Read(char* buffer, std::size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t n = read(fd_, buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

bool InputFile::ReadExactlyAt(int64_t offset, char* buffer, std::size_t size) {
  if (fd_ < 0 || offset < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform
