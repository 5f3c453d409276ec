// The runtime directory: where it is, and the ownership and mode rules that keep it private.
#include "platform/share/runtime_directory.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/share/console_share_protocol.hpp"
#include "platform/system/error_report.hpp"

namespace platform {

namespace {

bool Absolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

std::string WithoutTrailingSlashes(std::string_view path) {
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string Join(std::string_view directory, std::string_view name) {
  std::string base = WithoutTrailingSlashes(directory);
  return base == "/" ? base + std::string(name) : base + "/" + std::string(name);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeDirectory() {
  // A relative HOME would depend on where the door was started.
  const char* home = getenv("HOME");
  if (home != nullptr && Absolute(home)) return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      Absolute(found->pw_dir)) {
    return found->pw_dir;
  }
  return {};
}

// Makes the missing directories above path, each private, as mkdir -p would.
void MakeParents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string parent = path.substr(0, slash);
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

std::string RuntimeDirectoryPath(std::string_view xdgRuntimeDir, std::string_view runUserDir,
                                 std::string_view home) {
  // A relative XDG_RUNTIME_DIR is invalid by its own rules and would depend on the working
  // directory of whoever looks. A shared directory such as /tmp is never used: another user
  // could make the name first and so turn the console off.
  if (Absolute(xdgRuntimeDir)) return Join(xdgRuntimeDir, "parleybox");
  if (Absolute(runUserDir)) return Join(runUserDir, "parleybox");
  if (Absolute(home)) return Join(home, ".local/state/parleybox");
  return {};
}

std::string RuntimeDirectoryPath(std::string_view chosen) {
  if (!chosen.empty()) return WithoutTrailingSlashes(chosen);
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  // The places further down are looked at only when they can matter: a start asks nothing of
  // the file system when XDG_RUNTIME_DIR is set.
  if (xdg != nullptr && Absolute(xdg)) return RuntimeDirectoryPath(xdg, "", "");
  const std::string runUser = "/run/user/" + std::to_string(getuid());
  if (IsDirectory(runUser)) return RuntimeDirectoryPath("", runUser, "");
  return RuntimeDirectoryPath("", "", HomeDirectory());
}

// The path may hold anything a command line or the environment gave: messages show it escaped.
std::string CheckPrivateDirectory(const std::string& path, uid_t uid, bool create) {
  if (path.empty()) return "no runtime directory: set XDG_RUNTIME_DIR or HOME, or --runtime-dir";
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return EscapeControlBytes(path) + ": " + strerror(errno);
    if (!create) return EscapeControlBytes(path) + ": no such directory (no door is running)";
    MakeParents(path);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
      return EscapeControlBytes(path) + ": " + strerror(errno);
    // Someone may have raced us to the name: judge whatever is there now.
    if (lstat(path.c_str(), &st) != 0) return EscapeControlBytes(path) + ": " + strerror(errno);
  }
  if (!S_ISDIR(st.st_mode))
    return EscapeControlBytes(path) + " is not a directory; refusing to use it";
  if (st.st_uid != uid)
    return EscapeControlBytes(path) + " belongs to another user; refusing to use it";
  if ((st.st_mode & 077) != 0)
    return EscapeControlBytes(path) + " is open to other users; refusing to use it";
  return {};
}

std::string NodeSocketPath(const std::string& directory, int node) {
  return directory + "/" + share::NodeSocketName(node);
}

}  // namespace platform
