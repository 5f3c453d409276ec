// What a caller's terminal may send, or a caller may type to upset the door, that must act on
// neither screen: escape sequences and strings of every ECMA-48 form, each one whole.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct CallerSequence {
  const char* name;
  std::string bytes;
};

inline const std::vector<CallerSequence>& CallerSequences() {
  static const std::vector<CallerSequence> sequences = {
      {"EraseDisplay", "\x1b[2J"},
      {"EraseScrollback", "\x1b[3J"},
      {"EraseLine", "\x1b[2K"},
      {"EraseToEndOfLine", "\x1b[K"},
      {"Colour", "\x1b[0;1;31m"},
      {"ColourReset", "\x1b[m"},
      {"CursorPosition", "\x1b[10;5H"},
      {"CursorUp", "\x1b[3A"},
      {"SaveAndRestoreCursor", "\x1b[s\x1b[u"},
      {"HideTheCursor", "\x1b[?25l"},
      {"AlternateScreen", "\x1b[?1049h"},
      {"ScrollRegion", "\x1b[5;10r"},
      {"StatusReport", "\x1b[6n"},
      {"IntermediateBeforeTheFinal", "\x1b[1 q"},
      {"Reset",
       "\x1b"
       "c"},
      {"SaveAndRestoreCursorTwoByte",
       "\x1b"
       "7\x1b"
       "8"},
      {"Index",
       "\x1b"
       "D"},
      {"ScreenAlignment", "\x1b#8"},
      {"CharsetDesignation", "\x1b(0"},
      {"OscTitleEndedByBel", "\x1b]0;owned\x07"},
      {"OscEndedByStringTerminator", "\x1b]2;title\x1b\\"},
      {"DcsString", "\x1bPq#0;2;0;0;0\x1b\\"},
      {"ApcString", "\x1b_apc\x1b\\"},
      {"PmString", "\x1b^pm\x1b\\"},
      {"SosString", "\x1bXsos\x1b\\"},
      {"EscAfterEscStartsAfresh", "\x1b\x1b[2J"},
  };
  return sequences;
}

}  // namespace test_support
