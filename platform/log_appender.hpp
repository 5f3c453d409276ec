// A log file that several processes share: every line goes out in one write(2) on a descriptor
// opened with O_APPEND, so lines from different doors never tear into each other.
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

  // Appends the bytes in one write; false when the file did not take them all.
  bool Append(std::string_view line);

 private:
  explicit LogAppender(int fd) : fd_(fd) {}
  int fd_;
};

// The whole text of a file, for tools that read a log back; false with the reason in *error.
bool ReadWholeFile(const std::string& path, std::string* content, std::string* error);

}  // namespace platform
