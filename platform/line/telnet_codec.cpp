// The telnet filter and the doubling of IAC.
#include "platform/line/telnet_codec.hpp"

#include <algorithm>

namespace platform {

namespace {

// RFC 854 command bytes.
constexpr uint8_t kSe = 240;    // end of subnegotiation
constexpr uint8_t kSb = 250;    // start of subnegotiation
constexpr uint8_t kWill = 251;  // WILL, WONT, DO, DONT: 251-254, each followed by an option
constexpr uint8_t kDont = 254;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

}  // namespace

// The byte after an IAC.
void TelnetFilter::Command(uint8_t byte) {
  if (byte >= kWill && byte <= kDont) {
    state_ = State::kOption;
  } else if (byte == kSb) {
    state_ = State::kSub;
    subLength_ = 0;
  } else {
    state_ = State::kData;  // NOP, AYT, GA, a stray SE ...: a two-byte command
  }
}

void TelnetFilter::Feed(uint8_t byte, std::string& out) {
  switch (state_) {
    case State::kAfterCr:
      state_ = State::kData;
      if (byte == 0 || byte == kLf) return;  // the rest of the client's Enter
      [[fallthrough]];
    case State::kData:
      if (byte == kTelnetIac) {
        state_ = State::kIac;
        return;
      }
      if (byte == kCr) state_ = State::kAfterCr;
      out += static_cast<char>(byte);
      return;
    case State::kIac:
      if (byte == kTelnetIac) {
        state_ = State::kData;
        out += static_cast<char>(byte);
        return;
      }
      Command(byte);
      return;
    case State::kOption:
      state_ = State::kData;
      return;
    case State::kSub:
      if (byte == kTelnetIac) {
        state_ = State::kSubIac;
      } else if (++subLength_ > kMaxSubnegotiation) {
        state_ = State::kData;
      }
      return;
    case State::kSubIac:
      if (byte == kSe) {
        state_ = State::kData;
      } else if (byte == kTelnetIac) {
        state_ = State::kSub;  // an escaped 0xFF inside the subnegotiation
      } else {
        Command(byte);  // a client that never ended its SB: read this as a new command
      }
      return;
  }
}

size_t TelnetFilter::PlainRun(const uint8_t* bytes, size_t count) const {
  if (state_ != State::kData) return 0;
  const uint8_t* const end = bytes + count;
  return static_cast<size_t>(
      std::find_if(bytes, end, [](uint8_t b) { return b == kTelnetIac || b == kCr; }) - bytes);
}

void TelnetCodec::Encode(uint8_t byte, std::string& out) {
  out += static_cast<char>(byte);
  if (byte == kTelnetIac) out += static_cast<char>(byte);
}

void TelnetCodec::EncodeRun(const uint8_t* bytes, size_t count, std::string& out) {
  const uint8_t* const end = bytes + count;
  while (bytes != end) {
    const uint8_t* iac = std::find(bytes, end, kTelnetIac);
    // The IAC goes out with the run before it, then once more on its own.
    const uint8_t* runEnd = iac == end ? end : iac + 1;
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(runEnd - bytes));
    if (iac != end) out += static_cast<char>(kTelnetIac);
    bytes = runEnd;
  }
}

std::unique_ptr<LineDevice> TelnetLine(std::unique_ptr<LineDevice> inner) {
  return std::make_unique<CodedLine>(std::move(inner), std::make_unique<TelnetCodec>());
}

}  // namespace platform
