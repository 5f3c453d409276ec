// The platform services of a real run on Linux: the local screen on the sysop's terminal (or
// headless), its keyboard, the clock and the system, put together once for main.
//
// How main uses it:
//
//   platform::InstallSignalHandlers();
//   platform::LinuxPlatform linux({.headless = consoleNone || stdioCaller}, &speaker);
//   platform::Install(linux.Services());
//   ... run the door; catch doorkit::RunEnded, run DoorKitShutdown once ...
//   linux.Restore();  // after the shutdown, so its last screen changes are shown first
//
// The destructor restores too, so an unexpected unwinding out of main leaves no raw terminal.
#pragma once

#include <memory>
#include <string>

#include "platform/host/event_loop.hpp"
#include "platform/host/linux_clock.hpp"
#include "platform/keys/keyboard.hpp"
#include "platform/keys/linux_keyboard.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/display.hpp"
#include "platform/services/services.hpp"
#include "platform/sound/speaker.hpp"
#include "platform/system/linux_system.hpp"

namespace platform {

class LinuxTerminal;
class TerminalRenderer;

struct LinuxPlatformOptions {
  // No local console even when there is a terminal (--local-console=none, a caller on stdio).
  bool headless = false;
  // The sysop's terminal.
  std::string terminalPath = "/dev/tty";
};

class LinuxPlatform {
 public:
  // The speaker comes from outside and must outlive the platform; null gives silence.
  LinuxPlatform(const LinuxPlatformOptions& options, Speaker* speaker);
  ~LinuxPlatform();
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  platform::Services Services();
  // True when the local screen is shown on a terminal.
  bool Interactive() const { return terminal_ != nullptr; }
  LinuxEventLoop& Loop() { return loop_; }

  // Shows the local screen a last time, then gives the terminal back: its modes, the cursor and
  // the normal screen. Safe to call more than once.
  void Restore();

 private:
  // The parts a run seldom touches first, so that what every turn of the wait touches lies
  // together at the end: the screen image (its cursor and colour last), the clock, the display
  // and keyboard the loop asks, and the loop.
  std::unique_ptr<LinuxTerminal> terminal_;
  std::unique_ptr<TerminalRenderer> renderer_;
  LinuxSystem system_;
  std::unique_ptr<LinuxKeyboard> terminalKeyboard_;
  SilentSpeaker silence_;
  Console console_;
  LinuxClock clock_;
  HeadlessDisplay headless_;
  NoKeyboard noKeyboard_;
  Display* display_;
  Keyboard* keyboard_;
  Speaker* speaker_;
  LinuxEventLoop loop_;
};

}  // namespace platform
