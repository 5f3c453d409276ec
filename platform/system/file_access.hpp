// The few file operations the door kit needs: directory listings, access tests, reading files,
// and standard error for messages that must reach a sysop on a headless run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The names in a directory ("." and ".." left out); empty when it cannot be read.
std::vector<std::string> ListDirectory(const std::string& directory);
bool PathExists(const std::string& path);
// True when the file opens for both reading and writing; it is closed again at once.
bool CanOpenForReadWrite(const std::string& path);

// A file open for reading, closed when it goes out of scope.
class InputFile {
 public:
  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens a plain file without blocking; on failure (a FIFO, a device or a directory among them)
  // the result is not open and error holds errno.
  static InputFile Open(const std::string& path, int* error = nullptr);
  // The same for a file that must also open for writing: opened for reading and writing, and
  // read through that. opened tells whether it opened that way at all; a file that did but is
  // not a plain file gives a result that is not open.
  static InputFile OpenReadWrite(const std::string& path, bool* opened);
  bool IsOpen() const { return fd_ >= 0; }
  // Up to size bytes at the current position: the count, 0 at the end, -1 on a read error.
  std::ptrdiff_t Read(char* buffer, std::size_t size);
  // Exactly size bytes at the offset, or false (short file, read error).
  bool ReadExactlyAt(int64_t offset, char* buffer, std::size_t size);

 private:
  explicit InputFile(int fd) : fd_(fd) {}
  // The open file when it is a plain one; anything else is closed, error telling why.
  static InputFile PlainFile(int fd, int* error);
  int fd_ = -1;
};

}  // namespace platform
