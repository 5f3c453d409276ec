// CP437 to UTF-8 for the caller's terminal, and back for what the caller types.
#include "platform/utf8_codec.hpp"

#include "platform/cp437.hpp"

namespace platform {

namespace {

struct StandIn {
  char32_t cp;
  const char* text;
};

// Marks a keyboard or a word processor makes, which the code page lacks.
constexpr StandIn kStandIns[] = {
    {U'\u2010', "-"},  {U'\u2011', "-"},   {U'\u2012', "-"},   {U'\u2013', "-"},
    {U'\u2014', "-"},  {U'\u2015', "-"},   {U'\u2212', "-"},   {U'\u2018', "'"},
    {U'\u2019', "'"},  {U'\u201A', "'"},   {U'\u2032', "'"},   {U'\u201C', "\""},
    {U'\u201D', "\""}, {U'\u201E', "\""},  {U'\u2033', "\""},  {U'\u2026', "..."},
    {U'\u2039', "<"},  {U'\u203A', ">"},   {U'\u00A9', "(c)"}, {U'\u00AE', "(R)"},
    {U'\u2122', "TM"}, {U'\u20AC', "EUR"},
};

// Characters that only shape another: combining accents, zero-width marks, the byte-order mark.
bool CarriesNoCharacter(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x200B && cp <= 0x200F) || cp == 0xFEFF ||
         (cp >= 0x80 && cp <= 0x9F);  // C1 controls are no keys of this door
}

}  // namespace

void AppendCp437AsUtf8(uint8_t byte, std::string& out) {
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else {
    AppendUtf8(out, kCp437ToUnicode[byte]);
  }
}

void AppendCodePointAsCp437(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  if (CarriesNoCharacter(cp)) return;
  for (int b = 0x80; b < 0x100; ++b) {
    if (kCp437ToUnicode[b] == cp) {
      out += static_cast<char>(b);
      return;
    }
  }
  for (const StandIn& s : kStandIns) {
    if (s.cp == cp) {
      out += s.text;
      return;
    }
  }
  out += kNoCp437Form;
}

void Utf8Decoder::Feed(uint8_t byte, std::string& out) {
  if (need_ > 0) {
    if (byte >= lower_ && byte <= upper_) {
      cp_ = (cp_ << 6) | (byte & 0x3F);
      lower_ = 0x80;
      upper_ = 0xBF;
      if (--need_ == 0) AppendCodePointAsCp437(cp_, out);
      return;
    }
    // The sequence broke off: it is dropped, and this byte starts afresh.
    need_ = 0;
  }
  lower_ = 0x80;
  upper_ = 0xBF;
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    need_ = 1;
    cp_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    need_ = 2;
    cp_ = byte & 0x0F;
    if (byte == 0xE0) lower_ = 0xA0;  // overlong below U+0800
    if (byte == 0xED) upper_ = 0x9F;  // surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    need_ = 3;
    cp_ = byte & 0x07;
    if (byte == 0xF0) lower_ = 0x90;  // overlong below U+10000
    if (byte == 0xF4) upper_ = 0x8F;  // beyond U+10FFFF
  } else {
    // A stray continuation byte, C0/C1 (always overlong), F5-FF: dropped.
  }
}

std::unique_ptr<LineDevice> Utf8Line(std::unique_ptr<LineDevice> inner) {
  return std::make_unique<CodedLine>(std::move(inner), std::make_unique<Utf8Codec>());
}

}  // namespace platform
