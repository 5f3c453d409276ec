// The program-wide set of platform services.
#include "platform/services/services.hpp"

namespace platform {

// Made at compile time: no constructor runs for it.
constinit Services gServices;

void Install(const Services& services) {
  gServices = services;
}

}  // namespace platform
