// Taking a client's CR LF or CR NUL as one Enter.
#include "platform/line/enter_codec.hpp"

#include <cstring>

namespace platform {

void EnterCodec::Decode(uint8_t byte, std::string& out) {
  const bool restOfEnter = afterCr_ && (byte == '\n' || byte == 0);
  afterCr_ = byte == '\r';
  if (!restOfEnter) out += static_cast<char>(byte);
}

size_t EnterCodec::PassesAsIs(const uint8_t* bytes, size_t count) const {
  // Everything up to a CR (which makes the next byte matter) passes, unless a CR came last.
  if (afterCr_) return 0;
  const void* cr = std::memchr(bytes, '\r', count);
  return cr == nullptr ? count : static_cast<size_t>(static_cast<const uint8_t*>(cr) - bytes);
}

std::unique_ptr<LineDevice> EnterLine(std::unique_ptr<LineDevice> inner) {
  return std::make_unique<CodedLine>(std::move(inner), std::make_unique<EnterCodec>());
}

}  // namespace platform
