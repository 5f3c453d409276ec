// Building and installing the Linux platform for a run.
#include "doorkit/program_host.hpp"

#include <unistd.h>

#include <string>

#include "doorkit/session/line_choice.hpp"
#include "platform/linux_platform.hpp"
#include "platform/speaker_factory.hpp"
#include "platform/stdio_line_device.hpp"
#include "platform/tty_line_device.hpp"
#include "platform/wakeup.hpp"

namespace doorkit {

namespace {

std::string_view SpeakerName(SpeakerChoice choice) {
  switch (choice) {
    case SpeakerChoice::Pcspkr:
      return "pcspkr";
    case SpeakerChoice::Alsa:
      return "alsa";
    case SpeakerChoice::None:
      return "none";
    case SpeakerChoice::Auto:
      // Auto leaves the switch for the return below, which also gives a value outside the
      // enumerators a defined result.
      break;
  }
  return "auto";
}

// Loops because write may take only part of the text: if 4 of 10 bytes go out, the next turn
// starts at the fifth. Empty text writes nothing.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n <= 0) {
      // A signal that interrupts the write before any byte is taken means try again; on any other
      // error, or a count of 0, the rest of the text is dropped without a report.
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

ProgramHost::ProgramHost(const CommandLine& commandLine) {
  platform::InstallSignalHandlers();
  std::string_view choice = SpeakerName(commandLine.speaker);
  speaker_ = platform::CreateSpeaker(choice);
  // A speaker that cannot be made does not stop the run: the sysop is told on standard error and
  // the "none" speaker takes its place.
  if (!speaker_) {
    WriteStandardError("parleybox: the speaker \"" + std::string(choice) +
                       "\" cannot be used; the tunes stay silent\n");
    speaker_ = platform::CreateSpeaker("none");
  }
  platform::LinuxPlatformOptions options;
  // A caller on standard input and output leaves no terminal for the sysop.
  options.headless = commandLine.localConsoleNone || commandLine.stdio;
  // The platform gets a bare pointer while speaker_ keeps the ownership, so the speaker is made
  // first and must outlive the platform.
  platform_ = std::make_unique<platform::LinuxPlatform>(options, speaker_.get());
  platform::Install(platform_->Services());
  LineDevices& devices = StartupLineDevices();
  // Only the factories are stored here; no device is opened until one of them is called.
  devices.openTty = platform::OpenTtyLine;
  devices.openStdio = platform::OpenStdioLine;
}

// The destructor body runs before the members are destroyed, so the terminal is restored while
// platform_ still exists, and the empty Services then replaces the pointers it had handed out.
ProgramHost::~ProgramHost() {
  Restore();
  platform::Install(platform::Services{});
}

void ProgramHost::Restore() {
  if (platform_) platform_->Restore();
}

bool ProgramHost::Interactive() const {
  return platform_ && platform_->Interactive();
}

void WriteStandardOutput(std::string_view text) {
  WriteAll(STDOUT_FILENO, text);
}
void WriteStandardError(std::string_view text) {
  WriteAll(STDERR_FILENO, text);
}

}  // namespace doorkit
