// A binary file of fixed-size records in the working directory, with I/O errors given as the
// PC run time's error numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The run time's I/O error numbers; 0 means the operation succeeded.
inline constexpr int kIoOk = 0;
inline constexpr int kIoFileNotFound = 2;
inline constexpr int kIoAccessDenied = 5;
inline constexpr int kIoDiskRead = 100;
inline constexpr int kIoDiskWrite = 101;

// errno as one of the numbers above; `otherwise` for anything that is neither a missing file nor
// a refused access (100 for reads, 101 for writes).
int IoErrorFromErrno(int error, int otherwise);

// The entry of the directory whose name equals `name` without regard to case: the exact spelling
// when present, else the first look-alike in name order; nothing when none matches.
std::optional<std::string> FindEntryIgnoringCase(const std::string& directory,
                                                 const std::string& name);

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  // Closes without reporting, for a file left open by an unwinding run.
  ~RecordFile();

  // Opens the existing file, found without regard to case, for reading and writing; never
  // creates it.
  int OpenExisting(const std::string& name);
  // Creates the file (mode 0600) holding exactly these bytes, under `name` as spelt, or under the
  // entry that matches without regard to case. The bytes are written under a temporary name in
  // the same directory, flushed, and renamed into place, so the name only ever holds a whole
  // file; nothing that is already there, a link (dangling or not) included, is replaced or
  // followed: that is access denied. The file is not left open.
  static int CreateWhole(const std::string& name, const void* bytes, std::size_t size);
  int Seek(int64_t offset);
  // Exactly `size` bytes at the position; a short file is a disk read error.
  int Read(void* buffer, std::size_t size);
  int Write(const void* buffer, std::size_t size);
  int Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  // Keeps an opened descriptor when it is a plain file; closes it and refuses it otherwise.
  int Adopt(int fd);
  int fd_ = -1;
};

}  // namespace platform
