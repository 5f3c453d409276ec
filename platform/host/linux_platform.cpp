// The Linux platform: a terminal when there is one, else the same screen headless.
#include "platform/host/linux_platform.hpp"

#include "platform/keys/linux_keyboard.hpp"
#include "platform/screen/linux_terminal.hpp"
#include "platform/screen/terminal_renderer.hpp"
#include "platform/system/wakeup.hpp"

namespace platform {

LinuxPlatform::LinuxPlatform(const LinuxPlatformOptions& options, Speaker* speaker)
    : terminal_(options.headless ? nullptr : LinuxTerminal::Open(options.terminalPath)),
      display_(terminal_ ? std::unique_ptr<Display>(
                               new TerminalRenderer(terminal_->Fd(), terminal_.get()))
                         : std::unique_ptr<Display>(new HeadlessDisplay)),
      loop_(clock_, display_.get(), &console_),
      speaker_(speaker != nullptr ? speaker : &silence_) {
  InputWakeFd();  // the wake-up pipe exists before anything waits on it
  loop_.SetSystem(&system_);
  if (terminal_) {
    system_.SetProgramTerminal(options.terminalPath);
    auto keyboard = std::make_unique<LinuxKeyboard>(terminal_->Fd(), clock_);
    loop_.SetKeyboard(keyboard.get());
    keyboard_ = std::move(keyboard);
  } else {
    keyboard_ = std::make_unique<NoKeyboard>();
  }
}

LinuxPlatform::~LinuxPlatform() {
  Restore();
}

Services LinuxPlatform::Services() {
  platform::Services services;
  services.console = &console_;
  services.keyboard = keyboard_.get();
  services.clock = &clock_;
  services.loop = &loop_;
  services.speaker = speaker_;
  services.system = &system_;
  services.display = display_.get();
  return services;
}

void LinuxPlatform::Restore() {
  if (!terminal_ || !terminal_->Acquired()) {
    if (terminal_) terminal_->Restore();
    return;
  }
  display_->Flush(console_);
  terminal_->Restore();
}

}  // namespace platform
