// The door's texts: CP437 byte strings, written in the source as UTF-8 with the _cp suffix.
#pragma once

#include <string>
#include <string_view>

#include "platform/charset/cp437.hpp"

namespace doorkit {
using namespace platform::literals;  // NOLINT: the _cp suffix everywhere
using Text = std::string;
}  // namespace doorkit
