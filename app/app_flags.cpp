// The program-wide application flags.
#include "app/app_flags.hpp"

namespace app {

AppFlags& Flags() {
  static AppFlags flags;
  return flags;
}

}  // namespace app
