// Building and installing the Linux platform for a run.
#include "doorkit/run/program_host.hpp"

#include <optional>
#include <string>

#include "doorkit/run/console_offer.hpp"
#include "doorkit/run/line_choice.hpp"
#include "platform/host/linux_platform.hpp"
#include "platform/line/stdio_line_device.hpp"
#include "platform/line/tty_line_device.hpp"
#include "platform/share/console_share.hpp"
#include "platform/share/runtime_directory.hpp"
#include "platform/share/shared_console.hpp"
#include "platform/sound/speaker_factory.hpp"
#include "platform/system/diagnostics.hpp"
#include "platform/system/error_report.hpp"
#include "platform/system/notify_program.hpp"
#include "platform/system/standard_output.hpp"
#include "platform/system/wakeup.hpp"

namespace doorkit {

// The platform, and the display and keyboard that take the place of its own while the console is
// shared, made as one: every turn of the wait looks at the wrappers, so they lie beside the loop.
struct ProgramHost::Hosted {
  Hosted(const platform::LinuxPlatformOptions& options, platform::Speaker* speaker)
      : linuxPlatform(options, speaker) {}
  platform::LinuxPlatform linuxPlatform;
  std::optional<platform::SharedDisplay> sharedDisplay;
  std::optional<platform::SharedKeyboard> sharedKeyboard;
};

ProgramHost::ProgramHost(const CommandLine& commandLine) : runtimeDir_(commandLine.runtimeDir) {
  platform::InstallSignalHandlers();
  // With --stdio the caller's line is standard input and output from the start.
  if (commandLine.stdio) {
    platform::MarkStandardIoAsCallerLine();
  }
  // The back end is opened when the first tune plays, so a start-up never waits for it.
  const std::string name(platform::SpeakerChoiceName(commandLine.speaker));
  speaker_ = platform::CreateSpeaker(
      commandLine.speaker, [this, name](const std::string& why) { SpeakerUnavailable(name, why); });
  platform::LinuxPlatformOptions options;
  // A caller on standard input and output leaves no terminal for the sysop.
  options.headless = commandLine.localConsoleNone || commandLine.stdio;
  hosted_ = std::make_unique<Hosted>(options, speaker_.get());
  platform::Install(hosted_->linuxPlatform.Services());
  platform::SetScreenOnTerminal(hosted_->linuxPlatform.Interactive());
  // Each line is marked before it opens, so that no message of the door is written onto it.
  LineDevices& devices = StartupLineDevices();
  devices.openTty = [](const std::string& path, std::string* error) {
    platform::MarkCallerLine(path);
    return platform::OpenTtyLine(path, error);
  };
  devices.openStdio = platform::OpenStdioLine;
  devices.openSocket = [](int fd, std::string* error) {
    platform::MarkCallerLine(fd);
    return platform::OpenSocketLine(fd, error);
  };
  devices.openInheritedTty = [](int fd, std::string* error) {
    platform::MarkCallerLine(fd);
    return platform::OpenInheritedTtyLine(fd, error);
  };
  ConsoleOfferHooks& offer = StartupConsoleOffer();
  offer.offer = [this](int node, std::function<platform::share::NodeDescription()> describe) {
    ShareConsole(node, std::move(describe));
  };
  offer.ring = [this] {
    if (share_) share_->Ring();
  };
  offer.startProgram = platform::StartNotifyProgram;
}

ProgramHost::~ProgramHost() {
  Restore();
  StartupConsoleOffer() = ConsoleOfferHooks{};
  platform::Install(platform::Services{});
}

void ProgramHost::ShareConsole(int node,
                               std::function<platform::share::NodeDescription()> describe) {
  if (share_) return;
  std::string error;
  share_ = platform::ConsoleShare::Open(platform::RuntimeDirectoryPath(runtimeDir_), node,
                                        &hosted_->linuxPlatform.Loop(), &error);
  if (!share_) {
    platform::Diagnostic("the local console is not offered for attaching: " + error);
    return;
  }
  share_->SetDescription(std::move(describe));
  diagnosticSink_ = platform::AddDiagnosticSink([this](std::string_view message) {
    if (share_) share_->Note(message);
  });
  platform::Services services = hosted_->linuxPlatform.Services();
  services.display = &hosted_->sharedDisplay.emplace(*services.display, *share_);
  services.keyboard = &hosted_->sharedKeyboard.emplace(*services.keyboard, *share_);
  hosted_->linuxPlatform.Loop().SetDisplay(services.display);
  platform::Install(services);
}

void ProgramHost::StopSharing() {
  if (!share_) return;
  platform::RemoveDiagnosticSink(diagnosticSink_);
  platform::Services services = hosted_->linuxPlatform.Services();
  // The consoles see the last screen before their connections close.
  share_->SendFrames(*services.console, 0);
  hosted_->linuxPlatform.Loop().SetDisplay(services.display);
  platform::Install(services);
  share_.reset();
  hosted_->sharedDisplay.reset();
  hosted_->sharedKeyboard.reset();
}

void ProgramHost::SpeakerUnavailable(const std::string& name, const std::string& why) {
  const std::string reason = why.empty() ? "" : " (" + why + ")";
  platform::Diagnostic(name == "auto"
                           ? "no speaker could be used" + reason + "; the tunes stay silent"
                           : "the speaker \"" + name + "\" cannot be used" + reason +
                                 "; the tunes stay silent");
}

void ProgramHost::Restore() {
  StopSharing();
  if (hosted_) hosted_->linuxPlatform.Restore();
  // The door's screen is done with: what waited for the terminal is written under it now.
  platform::SetScreenOnTerminal(false);
}

bool ProgramHost::Interactive() const {
  return hosted_ && hosted_->linuxPlatform.Interactive();
}

void WriteStandardOutput(std::string_view text) {
  platform::WriteStandardOutput(text);
}
void WriteStandardError(std::string_view text) {
  platform::ReportOnStandardError(text);
}
void ReportRunError(std::string_view message) {
  platform::Diagnostic(message);
}

}  // namespace doorkit
