// The short text notation that the tune table is written in, and the pitches it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tunes/tune.hpp"

namespace tunes {

// Tokens are separated by blanks:
//   C4, F#5, Bb3  a tone of that equal-tempered pitch (A4 = 440 Hz), rounded to whole hertz
//   s7            a tone 7 equal-tempered semitones above 284 Hz
//   @800          a tone of 800 Hz
//   _             silence
//   :n            after any of these, or alone: a wait of n units; may repeat (_:3:3)
//   |             at the end of any token, or alone: a mark; may repeat
//   ( ... )n      the enclosed tokens n times; ")n" may carry marks too
// Nothing (nullopt) when the text is not well formed or a value does not fit 16 bits.
std::optional<std::vector<TuneAction>> ParseTuneNotation(std::string_view text, uint16_t unitMs);

// The whole-hertz pitch that many equal-tempered semitones from a base frequency.
uint16_t EqualTemperedHz(double baseHz, int semitones);

}  // namespace tunes
