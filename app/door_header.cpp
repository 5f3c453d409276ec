// The door's header line.
#include "app/door_header.hpp"

#include <string>

#include "app/prompt_helpers.hpp"
#include "screens/pictures.hpp"

namespace app {

// Prints one line in three colours; leadingSpaces must not be negative, as the cast would turn it
// into a huge length.
void PrintDoorHeader(int leadingSpaces) {
  SetMagenta();
  Print(std::string(static_cast<std::size_t>(leadingSpaces), ' ') + "ParleyBox ");
  SetLightMagenta();
  Print("v1.2 ");
  SetBlue();
  PrintLn(screens::kCreditLine);
}

}  // namespace app
