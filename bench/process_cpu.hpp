// CPU time of a running process, all its threads, read from /proc: for benchmarks that measure
// the real door from outside.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Milliseconds on a CPU for every thread of the process.
inline double ProcessCpuMs(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::istringstream in(ReadWholeFile(task.path().string() + "/schedstat"));
    double onCpu = 0;
    in >> onCpu;
    ns += onCpu;
  }
  return ns / 1e6;
}

}  // namespace bench
