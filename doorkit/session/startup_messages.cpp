// Start-up messages on the local console and on standard error.
#include "doorkit/session/startup_messages.hpp"

#include "doorkit/session/end_of_run.hpp"
#include "platform/charset/cp437.hpp"
#include "platform/services/services.hpp"
#include "platform/system/diagnostics.hpp"
#include "platform/system/file_access.hpp"

namespace doorkit {

void StartupError(std::string_view message) {
  platform::Services& p = platform::Current();
  p.console->Write("\a\a");
  p.console->Write(message);
  p.console->Write("\r\n");
  if (p.display != nullptr) p.display->Flush(*p.console);
  // Also where a door started headless by a BBS tells its sysop why it stopped.
  platform::Diagnostic(platform::Cp437ToUtf8(message), platform::LocalCopy::kOnTheLocalScreen);
  EndRun(0, RunEndCause::kStartupError);
}

void StartupNote(std::string_view text) {
  platform::Current().console->Write(text);
}

}  // namespace doorkit
