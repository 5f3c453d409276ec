// Who may come in: the closed notice, the open door, and the chat password with two tries.
#pragma once

namespace app {

void PasswordGate();

}  // namespace app
