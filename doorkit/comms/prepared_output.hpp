// Output made once and printed again and again (an animation's frames): colours, cursor moves and
// text, whose effect on each screen is known when it is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/comms/door_output.hpp"

namespace doorkit {

class LocalAnsiWriter;

// A series of the door's output calls, kept with their bytes. Printed, it leaves both screens and
// the caller's line as the calls themselves would, without reading its own sequences back.
class PreparedOutput {
 public:
  // DoorPrint(AnsiColourCode(attribute)).
  void Colour(uint8_t attribute);
  // DoorGotoCursor(at); nothing on a call without ANSI, as there.
  void Cursor(const DoorCursor& at);
  // DoorPrint(text).
  void Print(std::string_view text);
  // Where a DoorPrint of several of the pieces before would end: Colour, Print and the pieces
  // since the last end are one text handed to the caller's line. Cursor is one of its own.
  void EndPrint();

  std::string_view CallerBytes() const { return caller_; }

 private:
  friend void DoorPrintPrepared(const PreparedOutput& output);
  enum class Kind : uint8_t { kColour, kCursor, kPlain, kText };
  // Small, so that a frame's pieces take a cache line or two.
  struct Piece {
    Kind kind;
    uint8_t attribute = 0;
    bool endsPrint = false;
    uint32_t cursor = 0;  // a cursor move's place in cursors_
    // The piece's bytes in caller_.
    uint32_t callerAt = 0, callerSize = 0;
  };
  // A cursor move: where it goes on each screen, and its own bytes for the local screen in local_.
  struct CursorMove {
    DoorCursor at;
    uint32_t localAt = 0, localSize = 0;
  };
  // A frame's pieces as the animations make them, room for which is taken with the first piece so
  // that they lie in one block.
  static constexpr std::size_t kPiecesReserved = 8;
  void Add(Kind kind, std::string_view callerBytes);
  // One piece to one screen's writer, the local one or the caller's (each has its own cursor
  // move): one path for both, so that a frame runs its code once for the two.
  void Show(LocalAnsiWriter& screen, const Piece& piece, bool callerScreen) const;

  std::vector<Piece> pieces_;
  std::vector<CursorMove> cursors_;
  std::string caller_;
  std::string local_;
};

// Prints what was prepared: the same cells, colours and cursors on both screens, and the same
// bytes for the caller, as the calls it was made of. When the output gathered for the caller
// cannot outgrow its limit meanwhile, the line gets them as one text.
void DoorPrintPrepared(const PreparedOutput& output);

}  // namespace doorkit
