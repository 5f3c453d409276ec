// Telnet on the caller's line (--telnet): a data byte 0xFF goes out doubled, and the commands of
// the caller's telnet client are taken out before the door sees its keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/line/coded_line.hpp"

namespace platform {

inline constexpr uint8_t kTelnetIac = 0xFF;

// The receiving side alone, as a byte filter: IAC IAC is a data 0xFF; WILL/WONT/DO/DONT and
// their option, SB ... IAC SE and the other two-byte commands go nowhere; CR NUL and CR LF, the
// two ways a client sends its Enter key, are one CR.
class TelnetFilter {
 public:
  // Longest subnegotiation followed; past it the filter gives up on the SB and reads data again,
  // so a client that never sends IAC SE cannot swallow the rest of the call.
  static constexpr int kMaxSubnegotiation = 1024;

  void Feed(uint8_t byte, std::string& out);
  // How many bytes from the first Feed would give back as they are, its state unchanged: data
  // up to the next IAC or CR.
  size_t PlainRun(const uint8_t* bytes, size_t count) const;

 private:
  enum class State { kData, kAfterCr, kIac, kOption, kSub, kSubIac };
  void Command(uint8_t byte);

  State state_ = State::kData;
  int subLength_ = 0;
};

class TelnetCodec final : public LineCodec {
 public:
  void Encode(uint8_t byte, std::string& out) override;
  void EncodeRun(const uint8_t* bytes, size_t count, std::string& out) override;
  void Decode(uint8_t byte, std::string& out) override { filter_.Feed(byte, out); }
  size_t PassesAsIs(const uint8_t* bytes, size_t count) const override {
    return filter_.PlainRun(bytes, count);
  }

 private:
  TelnetFilter filter_;
};

// The line with telnet spoken on it.
std::unique_ptr<LineDevice> TelnetLine(std::unique_ptr<LineDevice> inner);

}  // namespace platform
