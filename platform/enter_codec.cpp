// Taking a client's CR LF or CR NUL as one Enter.
#include "platform/enter_codec.hpp"

namespace platform {

void EnterCodec::Decode(uint8_t byte, std::string& out) {
  const bool restOfEnter = afterCr_ && (byte == '\n' || byte == 0);
  afterCr_ = byte == '\r';
  if (!restOfEnter) out += static_cast<char>(byte);
}

std::unique_ptr<LineDevice> EnterLine(std::unique_ptr<LineDevice> inner) {
  return std::make_unique<CodedLine>(std::move(inner), std::make_unique<EnterCodec>());
}

}  // namespace platform
