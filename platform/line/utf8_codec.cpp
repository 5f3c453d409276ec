// CP437 to UTF-8 for the caller's terminal, and back for what the caller types.
#include "platform/line/utf8_codec.hpp"

#include <algorithm>

#include "platform/charset/cp437.hpp"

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

void AppendCodePointAsCp437(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  if (CarriesNoCharacter(cp)) return;
  if (int b = UnicodeToCp437(cp); b >= 0x80) {
    out += static_cast<char>(b);
    return;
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
  Utf8StreamDecoder::Step step = utf8_.Feed(byte);
  // The sequence broke off: it is dropped, and this byte starts afresh.
  if (step == Utf8StreamDecoder::Step::kBroken) step = utf8_.Feed(byte);
  if (step == Utf8StreamDecoder::Step::kCharacter) AppendCodePointAsCp437(utf8_.CodePoint(), out);
}

size_t Utf8Decoder::PlainRun(const uint8_t* bytes, size_t count) const {
  if (utf8_.Pending()) return 0;
  const uint8_t* const end = bytes + count;
  return static_cast<size_t>(std::find_if(bytes, end, [](uint8_t b) { return b >= 0x80; }) - bytes);
}

void Utf8Codec::EncodeRun(const uint8_t* bytes, size_t count, std::string& out) {
  const uint8_t* const end = bytes + count;
  while (bytes != end) {
    // ASCII is UTF-8 as it stands: a run of it goes in at once.
    const uint8_t* high = std::find_if(bytes, end, [](uint8_t b) { return b >= 0x80; });
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(high - bytes));
    if (high == end) return;
    AppendCp437AsUtf8(*high, out);
    bytes = high + 1;
  }
}

std::unique_ptr<LineDevice> Utf8Line(std::unique_ptr<LineDevice> inner) {
  return std::make_unique<CodedLine>(std::move(inner), std::make_unique<Utf8Codec>());
}

}  // namespace platform
