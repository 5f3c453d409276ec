// The password gate.
#include "app/password_gate.hpp"

#include "app/app_flags.hpp"

namespace app {

void PasswordGate() { Flags().admitted = Flags().doorOpen; }

}  // namespace app
