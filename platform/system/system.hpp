// Operating-system services: environment, child programs, current directory, random numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class System {
 public:
  virtual ~System() = default;
  // Empty when unset.
  virtual std::string GetEnvironment(const std::string& name) = 0;
  // Runs the program with no arguments and waits for it to end; false when it could not start.
  virtual bool RunProgram(const std::string& path) = 0;
  virtual std::optional<std::string> CurrentDirectory() = 0;
  virtual bool ChangeDirectory(const std::string& path) = 0;
  // 0 to n-1; n of 0 gives 0.
  virtual uint32_t Random(uint32_t n) = 0;
  virtual void Randomize() = 0;
};

}  // namespace platform
