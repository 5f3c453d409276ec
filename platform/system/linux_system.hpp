// Operating-system services on Linux: the environment, child programs, the current directory and
// random numbers.
#pragma once

#include <sys/types.h>

#include <random>

#include "platform/system/system.hpp"

namespace platform {

class LinuxSystem final : public System {
 public:
  std::string GetEnvironment(const std::string& name) override;
  // fork and execv with argv[0] the path and nothing else, no shell in between; waits for it.
  // The child gets the signals the door ignores back in their default state, and the sysop's
  // terminal, when set, as its standard input, output and error.
  bool RunProgram(const std::string& path) override;
  // The same child, not waited for: its process id, or -1 when it could not be started. With
  // foreground it is a process group of its own and the foreground job of the program terminal
  // (the sysop's Ctrl-C is the shell's alone); whoever waits for it gives the terminal back.
  pid_t StartProgram(const std::string& path, bool foreground);
  // The terminal a child program runs on (the shell is the sysop's); empty: the door's own
  // standard descriptors.
  void SetProgramTerminal(const std::string& path) { programTerminal_ = path; }
  std::optional<std::string> CurrentDirectory() override;
  bool ChangeDirectory(const std::string& path) override;
  uint32_t Random(uint32_t n) override;
  void Randomize() override;

 private:
  std::mt19937 generator_;
  std::string programTerminal_;
};

}  // namespace platform
