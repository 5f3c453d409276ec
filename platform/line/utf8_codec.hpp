// UTF-8 callers (--utf8): the door's CP437 goes out as UTF-8, and the caller's UTF-8 comes back
// as CP437, so line input, the password and chat take accented letters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/charset/cp437.hpp"
#include "platform/charset/utf8.hpp"
#include "platform/line/coded_line.hpp"

namespace platform {

// What a character the code page does not have becomes.
inline constexpr char kNoCp437Form = '?';

// The CP437 form of a character that a caller can type: the byte whose glyph it is, a plain
// stand-in for a few typographic marks ("..." for an ellipsis), nothing for marks that carry no
// character of their own, else "?". Never a control byte: the glyphs of bytes 0x01-0x1F and 0x7F
// stand for keys (ESC, backspace) and must not be typed as pictures.
void AppendCodePointAsCp437(char32_t cp, std::string& out);

// The receiving side alone: UTF-8 in, CP437 out. A broken, overlong or out-of-range sequence is
// dropped, so that a stray byte is never a key (at the main menu "?" redraws the screen), and
// the byte that broke it is read afresh, so nothing after it is lost.
class Utf8Decoder {
 public:
  void Feed(uint8_t byte, std::string& out);
  // How many bytes from the first Feed would give back as they are, its state unchanged: ASCII,
  // while no sequence is begun.
  size_t PlainRun(const uint8_t* bytes, size_t count) const;

 private:
  Utf8StreamDecoder utf8_;
};

class Utf8Codec final : public LineCodec {
 public:
  void Encode(uint8_t byte, std::string& out) override { AppendCp437AsUtf8(byte, out); }
  void EncodeRun(const uint8_t* bytes, size_t count, std::string& out) override;
  void Decode(uint8_t byte, std::string& out) override { decoder_.Feed(byte, out); }
  size_t PassesAsIs(const uint8_t* bytes, size_t count) const override {
    return decoder_.PlainRun(bytes, count);
  }

 private:
  Utf8Decoder decoder_;
};

// The line with UTF-8 spoken on it.
std::unique_ptr<LineDevice> Utf8Line(std::unique_ptr<LineDevice> inner);

}  // namespace platform
