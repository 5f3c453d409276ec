// A second terminal for the end-to-end tests: `parleybox --attach [NODE]` on a pty of its own,
// its screen read through a terminal emulator, as a sysop away from the machine would use it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/door_rig.hpp"
#include "tests/e2e/terminal_screen.hpp"

namespace e2e {

class AttachConsole {
 public:
  // Runs parleybox with the arguments (after the binary's name) and XDG_RUNTIME_DIR set, on a
  // terminal of rows x 80.
  AttachConsole(const std::vector<std::string>& args, const std::string& runtimeDir, int rows = 26);
  ~AttachConsole();
  AttachConsole(const AttachConsole&) = delete;
  AttachConsole& operator=(const AttachConsole&) = delete;

  void Types(std::string_view bytes);
  void PressesF(int n);
  // Reads what the program wrote, waiting at most the milliseconds for something.
  void Pump(int timeoutMs);
  bool Running();
  // Pumps the door's rig and this console until the condition holds or the seconds run out.
  bool WaitUntil(DoorRig& rig, const std::function<bool()>& condition, double seconds = 10);
  bool WaitFor(DoorRig& rig, std::string_view cp437Text, double seconds = 10);
  // The exit code once it ended, -1 when it did not end in time.
  int WaitForExit(DoorRig& rig, double seconds = 10);

  TerminalScreen screen;
  std::string bytes;  // everything the program wrote to its terminal

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int exitCode_ = -1;
};

}  // namespace e2e
