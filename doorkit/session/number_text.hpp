// Text to number as the door reads typed numbers and numeric parameters: leading blanks, an
// optional sign, decimal digits or "$" and hexadecimal digits, within 32 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace doorkit {

// The value, or nothing when the text is not such a number (empty text and trailing characters
// included). Hexadecimal takes any 32-bit pattern ("$FFFFFFFF" is -1).
std::optional<int32_t> ParseNumberText(std::string_view text);
// The low 16 bits of the value as a signed number; 0 when the text is not a number.
int16_t NumberTextToInt16(std::string_view text);

}  // namespace doorkit
