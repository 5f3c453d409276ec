// Chat between the sysop and the caller, started by F10 and ended by the sysop's ESC.
#pragma once

namespace doorkit {

void ChatMode();
bool ChatActive();

}  // namespace doorkit
