// Finding and starting a program beside this one: /proc/self/exe and execv.
#include "platform/system/sibling_program.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

// Cuts the running executable's path after its last slash and appends the name, so /opt/door/main
// with "tool" gives /opt/door/tool, which the exec function then runs in place of this process.
std::string SiblingProgramPath(const std::string& name) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  // readlink adds no terminating NUL, so the returned length bounds the string.
  std::string path(self, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + name;
}

std::string ExecSiblingProgram(const std::string& name, int argc, char** argv) {
  std::string path = SiblingProgramPath(name);
  if (path.empty()) return std::string("cannot find the running program: ") + strerror(errno);
  std::vector<char*> args = {path.data()};
  // Starts at 1 because the sibling's own path has already taken the place of argv[0].
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(path.c_str(), args.data());
  return path + ": " + strerror(errno);
}

}  // namespace platform
