// Start-up messages on the local console and on standard error.
#include "doorkit/session/startup_messages.hpp"

#include "doorkit/session/end_of_run.hpp"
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
  platform::Diagnostic(Cp437ToUtf8(message), platform::LocalCopy::kOnTheLocalScreen);
  EndRun(0, RunEndCause::kStartupError);
}

void StartupNote(std::string_view text) {
  platform::Current().console->Write(text);
}

Text Utf8ToCp437(std::string_view utf8) {
  Text out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80             ? 0
                : (c & 0xE0) == 0xC0 ? 1
                : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3
                                     : -1;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool valid = extra >= 0;
    for (int k = 1; valid && k <= extra; ++k) {
      if (i + k >= utf8.size()) {
        valid = false;
        break;
      }
      auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    int byte = platform::UnicodeToCp437(cp);
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += 1 + extra;
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437)
    platform::AppendUtf8(out, platform::Cp437Glyph(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace doorkit
