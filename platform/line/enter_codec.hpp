// One Enter is one key on every line: the LF or NUL that a client sends right after its CR (a
// telnet client through a host that passes bytes raw) is taken out before the door sees it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/line/coded_line.hpp"

namespace platform {

// The receiving side alone: CR LF and CR NUL are one CR; a LF or NUL after anything else stays.
class EnterCodec final : public LineCodec {
 public:
  void Encode(uint8_t byte, std::string& out) override { out += static_cast<char>(byte); }
  void EncodeRun(const uint8_t* bytes, size_t count, std::string& out) override {
    out.append(reinterpret_cast<const char*>(bytes), count);
  }
  bool SendsAsIs() const override { return true; }
  void Decode(uint8_t byte, std::string& out) override;
  size_t PassesAsIs(const uint8_t* bytes, size_t count) const override;

 private:
  bool afterCr_ = false;
};

// The line with the client's Enter taken as one key. Telnet (TelnetLine) does the same itself.
std::unique_ptr<LineDevice> EnterLine(std::unique_ptr<LineDevice> inner);

}  // namespace platform
