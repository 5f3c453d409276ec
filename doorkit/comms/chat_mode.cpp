// Chat mode.
#include "doorkit/comms/chat_mode.hpp"

namespace doorkit {

void ChatMode() {}
bool ChatActive() { return false; }

}  // namespace doorkit
