// The program-wide set of platform services.
#include "platform/services/services.hpp"

namespace platform {

namespace {
Services gServices;
}

Services& Current() {
  return gServices;
}
void Install(const Services& services) {
  gServices = services;
}

}  // namespace platform
