// Record files over POSIX calls, with errno mapped onto the run time's error numbers.
#include "platform/system/record_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

int IoErrorFromErrno(int error, int otherwise) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kIoFileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kIoAccessDenied;
    default:
      return otherwise;
  }
}

namespace {

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The path to use for `name`: the matching entry of its directory, or the name as spelt.
std::string ResolvePath(const std::string& name) {
  // The name as spelt is the usual case, and then its directory need not be listed.
  struct stat st {};
  if (lstat(name.c_str(), &st) == 0) return name;
  std::size_t slash = name.rfind('/');
  std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::optional<std::string> found = FindEntryIgnoringCase(directory, base);
  if (!found) return name;
  return slash == std::string::npos ? *found : directory + *found;
}

}  // namespace

std::optional<std::string> FindEntryIgnoringCase(const std::string& directory,
                                                 const std::string& name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(dir)) {
    std::string entryName = entry->d_name;
    if (entryName == name) {
      best = entryName;
      break;
    }
    // Directory order is arbitrary; the smallest look-alike keeps the choice stable.
    if (EqualIgnoringCase(entryName, name) && (!best || entryName < *best)) best = entryName;
  }
  closedir(dir);
  return best;
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) close(fd_);
}

int RecordFile::OpenExisting(const std::string& name) {
  if (fd_ >= 0) Close();
  // Non-blocking, so that a FIFO or a device under the file's name cannot stall the open.
  const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = open(name.c_str(), flags);
  if (fd < 0 && errno == ENOENT) fd = open(ResolvePath(name).c_str(), flags);
  if (fd < 0) return IoErrorFromErrno(errno, kIoDiskRead);
  return Adopt(fd);
}

namespace {

// Writes all the bytes at the start of the file, flushed to the disk.
int WriteWhole(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return IoErrorFromErrno(errno, kIoDiskWrite);
    if (n == 0) return kIoDiskWrite;
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0 && errno != EINVAL) return IoErrorFromErrno(errno, kIoDiskWrite);
  return kIoOk;
}

// Moves the finished file to its name unless something is there already.
int PlaceFile(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return kIoOk;
  }
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system without the flag: a hard link refuses an existing name just the same.
    if (link(from.c_str(), to.c_str()) == 0) return kIoOk;
    error = errno;
  }
  if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
    // Nor hard links (FAT): look, then rename.
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) return kIoAccessDenied;
    if (rename(from.c_str(), to.c_str()) == 0) return kIoOk;
    error = errno;
  }
  // Something holds the name (a read-only file, a directory, a link): it is not ours to replace.
  if (error == EEXIST) return kIoAccessDenied;
  return IoErrorFromErrno(error, kIoDiskWrite);
}

}  // namespace

int RecordFile::CreateWhole(const std::string& name, const void* bytes, std::size_t size) {
  const std::string path = ResolvePath(name);
  std::string temporary = path + ".XXXXXX";
  // O_EXCL under a fresh name: never through a link, never over another file. The file holds
  // the chat password in the clear: owner only.
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return IoErrorFromErrno(errno, kIoDiskWrite);
  int error = fchmod(fd, 0600) == 0 ? kIoOk : IoErrorFromErrno(errno, kIoDiskWrite);
  if (error == kIoOk) error = WriteWhole(fd, static_cast<const char*>(bytes), size);
  if (close(fd) != 0 && error == kIoOk && errno != EINTR) {
    error = IoErrorFromErrno(errno, kIoDiskWrite);
  }
  if (error == kIoOk) error = PlaceFile(temporary, path);
  // After a rename there is nothing left under the temporary name; after a link or a failure,
  // this removes what was written.
  unlink(temporary.c_str());
  return error;
}

int RecordFile::Adopt(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Only a plain file can hold records; anything else would hang or never fill a record.
    close(fd);
    return kIoAccessDenied;
  }
  fd_ = fd;
  return kIoOk;
}

int RecordFile::Seek(int64_t offset) {
  if (fd_ < 0 || offset < 0) return kIoDiskRead;
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return IoErrorFromErrno(errno, kIoDiskRead);
  }
  return kIoOk;
}

int RecordFile::Read(void* buffer, std::size_t size) {
  if (fd_ < 0) return kIoDiskRead;
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return IoErrorFromErrno(errno, kIoDiskRead);
    if (n == 0) return kIoDiskRead;  // the file ends inside the record
    done += static_cast<std::size_t>(n);
  }
  return kIoOk;
}

int RecordFile::Write(const void* buffer, std::size_t size) {
  if (fd_ < 0) return kIoDiskWrite;
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return IoErrorFromErrno(errno, kIoDiskWrite);
    if (n == 0) return kIoDiskWrite;
    done += static_cast<std::size_t>(n);
  }
  return kIoOk;
}

int RecordFile::Close() {
  if (fd_ < 0) return kIoOk;
  int fd = fd_;
  fd_ = -1;
  // A failed close can mean lost writes (a full disk behind a network mount).
  if (close(fd) != 0 && errno != EINTR) return IoErrorFromErrno(errno, kIoDiskWrite);
  return kIoOk;
}

}  // namespace platform
