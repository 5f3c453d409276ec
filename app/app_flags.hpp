// The door application's run-time flags and its last key and input line.
#pragma once

#include "doorkit/text.hpp"

namespace app {

struct AppFlags {
  bool doorOpen = false;
  bool passwordRequired = false;
  bool pageDeclined = false;
  bool admitted = false;
  char menuKey = 0;
  doorkit::Text inputLine;
  bool operator==(const AppFlags&) const = default;
};

AppFlags& Flags();

}  // namespace app
