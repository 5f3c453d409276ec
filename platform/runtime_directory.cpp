// The runtime directory: where it is, and the ownership and mode rules that keep it private.
#include "platform/runtime_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string RuntimeDirectoryPath(std::string_view xdgRuntimeDir, uid_t uid) {
  // A relative XDG_RUNTIME_DIR is invalid by its own rules and would depend on the working
  // directory of whoever looks.
  if (!xdgRuntimeDir.empty() && xdgRuntimeDir.front() == '/') {
    std::string path(xdgRuntimeDir);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path + "/parleybox";
  }
  return "/tmp/parleybox-" + std::to_string(uid);
}

std::string RuntimeDirectoryPath() {
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  return RuntimeDirectoryPath(xdg != nullptr ? xdg : "", getuid());
}

std::string CheckPrivateDirectory(const std::string& path, uid_t uid, bool create) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return path + ": " + strerror(errno);
    if (!create) return path + ": no such directory (no door is running)";
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return path + ": " + strerror(errno);
    // Someone may have raced us to the name: judge whatever is there now.
    if (lstat(path.c_str(), &st) != 0) return path + ": " + strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return path + " is not a directory; refusing to use it";
  if (st.st_uid != uid) return path + " belongs to another user; refusing to use it";
  if ((st.st_mode & 077) != 0) return path + " is open to other users; refusing to use it";
  return {};
}

std::string NodeSocketPath(const std::string& directory, int node) {
  return directory + "/node" + std::to_string(node) + ".sock";
}

}  // namespace platform
