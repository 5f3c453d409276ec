// Taking a client's CR LF or CR NUL as one Enter.
#include "platform/line/enter_codec.hpp"

namespace platform {

void EnterCodec::Decode(uint8_t byte, std::string& out) {
  const bool restOfEnter = afterCr_ && (byte == '\n' || byte == 0);
  afterCr_ = byte == '\r';
  if (!restOfEnter) out += static_cast<char>(byte);
}

size_t EnterCodec::PassesAsIs(const uint8_t* bytes, size_t count) const {
  // Everything up to a CR (which makes the next byte matter) passes, unless a CR came last. Runs
  // are a key or a few: a plain look beats a call.
  if (afterCr_) return 0;
  size_t n = 0;
  while (n < count && bytes[n] != '\r') ++n;
  return n;
}

std::unique_ptr<LineDevice> EnterLine(std::unique_ptr<LineDevice> inner) {
  return std::make_unique<CodedLine>(std::move(inner), std::make_unique<EnterCodec>());
}

}  // namespace platform
