// Operating-system services on Linux: the environment, child programs, the current directory and
// random numbers.
#pragma once

#include <random>

#include "platform/system.hpp"

namespace platform {

class LinuxSystem final : public System {
 public:
  std::string GetEnvironment(const std::string& name) override;
  // fork and execv with argv[0] the path and nothing else, no shell in between; waits for it.
  // The child gets the signals the door ignores back in their default state.
  bool RunProgram(const std::string& path) override;
  std::optional<std::string> CurrentDirectory() override;
  bool ChangeDirectory(const std::string& path) override;
  uint32_t Random(uint32_t n) override;
  void Randomize() override;

 private:
  std::mt19937 generator_;
};

}  // namespace platform
