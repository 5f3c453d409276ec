// A log file that several processes share: every line goes out in one write(2) on a descriptor
// opened with O_APPEND, so lines from different doors never tear into each other, and a line
// that a full disk cuts short is taken out again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class LogAppender {
 public:
  // Opens the file for appending, creating it with mode 0640 (less what the umask takes) when it
  // is missing. Never blocks, a FIFO without a reader included. Nothing, with the reason in
  // *error, when it cannot be opened.
  static std::unique_ptr<LogAppender> Open(const std::string& path, std::string* error);
  ~LogAppender();
  LogAppender(const LogAppender&) = delete;
  LogAppender& operator=(const LogAppender&) = delete;

  // Appends the line in one write; false when the file did not take it all. In a plain file the
  // line is whole or not there at all (a full disk's part of it is cut off again), and starts on
  // a line of its own even after a last line that lacks its line end.
  bool Append(std::string_view line);

 private:
  LogAppender(int fd, int readFd, bool plainFile)
      : fd_(fd), readFd_(readFd), plainFile_(plainFile) {}
  int fd_;
  int readFd_;      // the same file for reading its last byte, or -1
  bool plainFile_;  // not a FIFO or a device, which can neither be looked back at nor cut
};

// The whole text of a file, for tools that read a log back; false with the reason in *error.
bool ReadWholeFile(const std::string& path, std::string* content, std::string* error);

}  // namespace platform
