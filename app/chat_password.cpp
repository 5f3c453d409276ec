// Reading and storing the chat password field.
#include "app/chat_password.hpp"

#include <algorithm>

namespace app {

// Byte 0 of the field holds the count and the characters follow from byte 1; both directions cap
// the count at 10, which also bounds the copy.
doorkit::Text StoredPassword(const ChatSettings& settings) {
  const auto& field = settings.chatPassword;
  int length = std::min<int>(field[0], kPasswordCapacity);
  return doorkit::Text(field.begin() + 1, field.begin() + 1 + length);
}

void StorePassword(ChatSettings& settings, std::string_view password) {
  auto& field = settings.chatPassword;
  auto length = std::min<std::size_t>(password.size(), kPasswordCapacity);
  // Cleared first, since a later fill would wipe the new bytes.
  field.fill(0);
  field[0] = static_cast<uint8_t>(length);
  std::copy_n(password.begin(), length, field.begin() + 1);
}

}  // namespace app
