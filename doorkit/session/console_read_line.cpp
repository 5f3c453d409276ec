// Line input from the local keyboard with echo on the local console.
#include "doorkit/session/console_read_line.hpp"

#include <optional>

#include "doorkit/session/end_of_run.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

uint8_t WaitForLocalKey() {
  platform::Services& p = platform::Current();
  while (!p.keyboard->KeyPressed()) {
    // The local logon's caller is the sysop at this terminal.
    EndRunIfAsked(true);
    if (p.display != nullptr) p.display->Flush(*p.console);
    p.loop->WaitForInput(std::nullopt);
  }
  return p.keyboard->ReadKey();
}

}  // namespace

Text ConsoleReadLine() {
  platform::Console& console = *platform::Current().console;
  Text line;
  auto erase_one = [&] {
    line.pop_back();
    console.Write("\b \b");
  };
  for (;;) {
    uint8_t key = WaitForLocalKey();
    if (key == 0) {
      WaitForLocalKey();  // the scan code of an extended key
    } else if (key == '\r') {
      console.Write("\r\n");
      return line;
    } else if (key == 0x08 || key == 0x7F) {
      if (!line.empty()) erase_one();
    } else if (key == 0x1B) {
      while (!line.empty()) erase_one();
    } else if (key >= 0x20 && line.size() < kConsoleLineMax) {
      line += static_cast<char>(key);
      console.Write(static_cast<uint8_t>(key));
    }
  }
}

}  // namespace doorkit
