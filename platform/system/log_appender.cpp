// The log appender over open(2) with O_APPEND, one write(2) per line, and flock(2) between doors.
#include "platform/system/log_appender.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

namespace platform {

std::unique_ptr<LogAppender> LogAppender::Open(const std::string& path, std::string* error) {
  int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0640);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  // A plain file is also opened for reading, to see how it ends; the same file, checked by its
  // inode, or none (a log the door may write but not read).
  struct stat st {};
  const bool plainFile = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  int readFd = -1;
  if (plainFile) {
    readFd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat readSt {};
    if (readFd >= 0 &&
        (fstat(readFd, &readSt) != 0 || readSt.st_dev != st.st_dev || readSt.st_ino != st.st_ino)) {
      close(readFd);
      readFd = -1;
    }
  }
  return std::unique_ptr<LogAppender>(new LogAppender(fd, readFd, plainFile));
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A door holds the lock for one line's write. One held far longer is no door's (a sysop's tool),
// and is not waited for: the line then goes out without it, and is never cut.
bool TakeLock(int fd) {
  constexpr int kTries = 50;
  for (int i = 0; i < kTries; ++i) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    timespec pause{0, 1000000};  // 1 ms
    nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace

LogAppender::~LogAppender() {
  close(fd_);
  if (readFd_ >= 0) close(readFd_);
}

bool LogAppender::Append(std::string_view line) {
  if (!plainFile_) return WriteAll(fd_, line);
  // The doors sharing the file take turns for the look at its end and for the cut after a short
  // write, so that neither ever touches another door's line.
  const bool locked = TakeLock(fd_);
  struct stat st {};
  const off_t start = fstat(fd_, &st) == 0 ? st.st_size : -1;
  char last = '\n';
  if (start > 0 && readFd_ >= 0 && pread(readFd_, &last, 1, start - 1) != 1) last = '\n';
  // A line cut short before (by another program, or a cut that failed) ends here, so that this
  // one is read as a line of its own.
  std::string whole;
  if (last != '\n') {
    whole.reserve(line.size() + 1);
    whole = "\n";
    whole += line;
    line = whole;
  }
  const bool written = WriteAll(fd_, line);
  if (!written && locked && start >= 0) {
    // A full disk took part of the line: it goes again, so that no half line stays.
    while (ftruncate(fd_, start) != 0 && errno == EINTR) {
    }
  }
  if (locked) flock(fd_, LOCK_UN);
  return written;
}

bool ReadWholeFile(const std::string& path, std::string* content, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "not a plain file";
    close(fd);
    return false;
  }
  content->clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    content->append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

}  // namespace platform
