// The Linux platform: a terminal when there is one, else the same screen headless.
#include "platform/host/linux_platform.hpp"

#include "platform/screen/linux_terminal.hpp"
#include "platform/screen/terminal_renderer.hpp"
#include "platform/system/wakeup.hpp"

namespace platform {

// Tries the terminal unless headless is asked for, and lets the outcome choose the display and
// keyboard behind the loop and the services. Services hands out plain pointers, mostly to members,
// so they are good only while the platform lives. Restore runs from the destructor too, after any
// explicit call.
LinuxPlatform::LinuxPlatform(const LinuxPlatformOptions& options, Speaker* speaker)
    : terminal_(options.headless ? nullptr : LinuxTerminal::Open(options.terminalPath)),
      renderer_(terminal_ ? std::make_unique<TerminalRenderer>(terminal_->Fd(), terminal_.get())
                          : nullptr),
      display_(renderer_ ? static_cast<Display*>(renderer_.get()) : &headless_),
      keyboard_(&noKeyboard_),
      speaker_(speaker != nullptr ? speaker : &silence_),
      loop_(clock_, display_, &console_) {
  InputWakeFd();  // the wake-up pipe exists before anything waits on it
  loop_.SetSystem(&system_);
  if (terminal_) {
    system_.SetProgramTerminal(options.terminalPath);
    terminalKeyboard_ = std::make_unique<LinuxKeyboard>(terminal_->Fd(), clock_);
    keyboard_ = terminalKeyboard_.get();
    // The loop gets the same keyboard that Services hands out, so both draw on one decoder's
    // queue.
    loop_.SetKeyboard(terminalKeyboard_.get());
  }
}

LinuxPlatform::~LinuxPlatform() {
  Restore();
}

Services LinuxPlatform::Services() {
  platform::Services services;
  services.console = &console_;
  services.keyboard = keyboard_;
  services.clock = &clock_;
  services.loop = &loop_;
  services.speaker = speaker_;
  services.system = &system_;
  services.display = display_;
  return services;
}

void LinuxPlatform::Restore() {
  // Headless there is nothing to give back; a terminal not acquired is restored without a last
  // flush.
  if (!terminal_ || !terminal_->Acquired()) {
    if (terminal_) terminal_->Restore();
    return;
  }
  display_->Flush(console_);
  terminal_->Restore();
}

}  // namespace platform
