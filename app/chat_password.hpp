// The chat password as a text, read from and stored into its length-prefixed settings field.
#pragma once

#include <string_view>

#include "app/settings_file.hpp"
#include "doorkit/text.hpp"

namespace app {

inline constexpr int kPasswordCapacity = 10;

// The characters the length byte counts; a length above 10 from a foreign file reads as 10.
doorkit::Text StoredPassword(const ChatSettings& settings);
// Stores at most 10 characters and blanks the bytes behind them, so no part of an older password
// stays in the file.
void StorePassword(ChatSettings& settings, std::string_view password);

}  // namespace app
